/*
 * Builds a table of command-line options and runs a command line against it. The registration
 * calls chain, and each adds an entry whose closure checks a text and writes the result to the
 * caller's variable. Parse splits the arguments into names and values and runs those closures from
 * left to right. The targets are raw pointers, so they must still be alive when Parse runs, and a
 * target keeps its earlier value when its option is absent. A bad argument throws out of Parse
 * after the options before it have already been stored.
 */
#include "options.h"

#include <charconv>
#include <cstdio>

namespace app {
namespace {

// A limit as a person writes it: "0.5", "600", not "6.000000e+02".
std::string Shortest(double value) {
  // Without a precision, to_chars writes the fewest digits that read back as the same double: 0.1
  // gives "0.1", where to_string would give "0.100000".
  char text[32];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return ec == std::errc() ? std::string(text, end) : std::to_string(value);
}

}  // namespace

OptionParser::OptionParser(std::string program, std::string summary)
    : program_(std::move(program)), summary_(std::move(summary)) {}

// The empty metavar is what marks the entry as a flag for Parse and Help; the closure ignores the
// view it is handed.
OptionParser& OptionParser::Flag(std::string name, std::string help, bool* target) {
  options_.push_back({std::move(name), "", std::move(help), [target](std::string_view) { *target = true; }});
  return *this;
}

OptionParser& OptionParser::Text(std::string name, std::string metavar, std::string help, std::string* target) {
  // Copied first because the braced list moves name into the entry before it builds the closure,
  // which needs the name for its messages.
  std::string optionName = name;
  // No option of a file or a folder means anything when empty; taking "" as "not given"
  // would silently skip what the user asked for.
  options_.push_back({std::move(name), std::move(metavar), std::move(help), [=](std::string_view v) {
                        if (v.empty()) throw OptionError("option '--" + optionName + "' needs a value, not an empty text");
                        *target = v;
                      }});
  return *this;
}

OptionParser& OptionParser::Integer(std::string name, std::string metavar, std::string help, long long min,
                                    long long max, long long* target) {
  std::string optionName = name;
  options_.push_back({std::move(name), std::move(metavar), std::move(help),
                      [=](std::string_view v) {
                        long long parsed = 0;
                        // from_chars accepts a minus sign but no plus sign or leading blank. It
                        // leaves parsed at 0 when it fails, so ec and end decide, not the value.
                        auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), parsed);
                        const bool whole = end == v.data() + v.size();
                        // A whole number too large for any counter is out of range, not malformed.
                        const bool huge = ec == std::errc::result_out_of_range && whole;
                        // "12x" stops early and is malformed. "99999999999999999999" is read to
                        // its end but does not fit, so it skips this message and gets the range
                        // message below.
                        if (!huge && (ec != std::errc() || !whole))
                          throw OptionError("option '--" + optionName + "' expects a whole number, not '" +
                                            std::string(v) + "'");
                        if (huge || parsed < min || parsed > max)
                          throw OptionError("option '--" + optionName + "' must lie between " +
                                            std::to_string(min) + " and " + std::to_string(max));
                        *target = parsed;
                      }});
  return *this;
}

OptionParser& OptionParser::Number(std::string name, std::string metavar, std::string help, double min, double max,
                                   double* target) {
  std::string optionName = name;
  options_.push_back({std::move(name), std::move(metavar), std::move(help), [=](std::string_view v) {
                        // Digits with an optional fraction: no signs, exponents or "nan", so that
                        // what the option says is what a person reads.
                        const std::size_t dot = v.find('.');
                        const std::string_view whole = v.substr(0, dot);
                        // For "0.5" the dot is at 1, giving "0" and "5". Without a dot, whole is
                        // the full text and fraction is empty.
                        const std::string_view fraction = dot == std::string_view::npos ? "" : v.substr(dot + 1);
                        auto digits = [](std::string_view d) {
                          return d.find_first_not_of("0123456789") == std::string_view::npos;
                        };
                        // digits accepts an empty text, so emptiness is tested separately: ".5"
                        // fails on its whole part and "5." on its fraction.
                        const bool wellFormed = !whole.empty() && digits(whole) && digits(fraction) &&
                                                (dot == std::string_view::npos || !fraction.empty());
                        double parsed = 0;
                        if (wellFormed) {
                          auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), parsed);
                          // A very long run of digits passes the form check yet may not fit a
                          // double. parsed would then stay 0, which can lie inside the range, so
                          // it is pushed past max to reach the range message.
                          if (ec != std::errc() || end != v.data() + v.size()) parsed = max + 1;
                        }
                        if (!wellFormed)
                          throw OptionError("option '--" + optionName + "' expects a number such as 0.5, not '" +
                                            std::string(v) + "'");
                        if (parsed < min || parsed > max)
                          throw OptionError("option '--" + optionName + "' must lie between " + Shortest(min) + " and " +
                                            Shortest(max));
                        *target = parsed;
                      }});
  return *this;
}

OptionParser& OptionParser::Choice(std::string name, std::string metavar, std::string help,
                                   std::vector<std::string> choices, std::string* target) {
  std::string optionName = name;
  options_.push_back({std::move(name), std::move(metavar), std::move(help), [=](std::string_view v) {
                        for (const std::string& c : choices) {
                          if (c == v) {
                            *target = c;
                            return;
                          }
                        }
                        // The choices a, b and c are joined as "a, b or c".
                        std::string list;
                        for (std::size_t i = 0; i < choices.size(); ++i)
                          list += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + choices[i];
                        throw OptionError("option '--" + optionName + "' expects " + list + ", not '" + std::string(v) +
                                          "'");
                      }});
  return *this;
}

OptionParser& OptionParser::OptionalText(std::string name, std::string metavar, std::string help, bool* given,
                                         std::string* target) {
  // Text supplies the entry and the check for an empty value. The brackets also keep metavar from
  // being empty, which Parse would read as a flag.
  Text(std::move(name), "[" + metavar + "]", std::move(help), target);
  Option& option = options_.back();
  option.optionalValue = true;
  option.applyWithoutValue = [given] { *given = true; };
  // The closure made by Text is wrapped rather than replaced. given is set before it runs, so it
  // is true even when an empty value then throws.
  auto setValue = std::move(option.apply);
  option.apply = [given, setValue](std::string_view v) {
    *given = true;
    setValue(v);
  };
  return *this;
}

// The first entry registered under a name wins. The pointer leads into options_, so registering
// another option may invalidate it.
const OptionParser::Option* OptionParser::Find(std::string_view name) const {
  for (const Option& o : options_)
    if (o.name == name) return &o;
  return nullptr;
}

bool OptionParser::Parse(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Help ends the parse at once: later arguments are not checked, and targets of earlier ones
    // stay written.
    if (arg == "--help" || arg == "-h") return false;
    if (arg.size() < 3 || arg.substr(0, 2) != "--")
      throw OptionError("unexpected argument '" + std::string(arg) + "' (see --help)");
    std::string_view name = arg.substr(2);
    std::optional<std::string_view> inlineValue;
    // The first '=' splits, so "--name=a=b" has the value "a=b". "--name=" has a value that is
    // present but empty, which the optional tells apart from none.
    if (auto eq = name.find('='); eq != std::string_view::npos) {
      inlineValue = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    const Option* option = Find(name);
    if (option == nullptr) throw OptionError("unknown option '--" + std::string(name) + "' (see --help)");
    if (option->metavar.empty()) {
      if (inlineValue) throw OptionError("option '--" + std::string(name) + "' takes no value");
      option->apply({});
      continue;
    }
    if (inlineValue) {
      option->apply(*inlineValue);
    } else if (option->optionalValue) {
      // A next argument starting with '-' is left for the following round, so such a value must be
      // joined on, as in "--name=-x".
      const bool next = i + 1 < argc && std::string_view(argv[i + 1]).substr(0, 1) != "-";
      if (next)
        option->apply(argv[++i]);
      else
        option->applyWithoutValue();
    } else {
      if (i + 1 >= argc) throw OptionError("option '--" + std::string(name) + "' needs a value");
      // Taken whatever it starts with, so a required value such as -5 can reach Integer.
      option->apply(argv[++i]);
    }
  }
  return true;
}

std::string OptionParser::Help() const {
  std::string text = "usage: " + program_ + " [options]\n\n" + summary_ + "\n\noptions:\n";
  for (const Option& o : options_) {
    std::string left = "  --" + o.name + (o.metavar.empty() ? "" : " " + o.metavar);
    // The help texts start at column 26: "  --seed N" has 10 characters and gets 16 blanks.
    if (left.size() < 26) left.resize(26, ' ');
    else left += "  ";
    text += left + o.help + "\n";
  }
  text += "  --help                  show this text\n";
  return text;
}

}  // namespace app

// Command-line options of the host program: a small declarative parser in the usual style
// (--name VALUE, --name=VALUE, --flag, --help), with clear errors for unknown options and
// missing or malformed values.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace app {

class OptionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class OptionParser {
 public:
  OptionParser(std::string program, std::string summary);

  // A flag without a value.
  OptionParser& Flag(std::string name, std::string help, bool* target);
  // An option with a value; `metavar` names the value in --help.
  OptionParser& Text(std::string name, std::string metavar, std::string help, std::string* target);
  OptionParser& Integer(std::string name, std::string metavar, std::string help, long long min, long long max,
                        long long* target);
  // A number in the invariant form (digits, an optional '.' and fraction), within [min, max].
  OptionParser& Number(std::string name, std::string metavar, std::string help, double min, double max, double* target);
  // One of `choices`, spelt exactly.
  OptionParser& Choice(std::string name, std::string metavar, std::string help, std::vector<std::string> choices,
                       std::string* target);
  // An option whose value may be left out: "--name" sets `given`; "--name VALUE" (a next
  // argument that is no option) and "--name=VALUE" also set `target`. `metavar` is shown
  // in brackets.
  OptionParser& OptionalText(std::string name, std::string metavar, std::string help, bool* given,
                             std::string* target);

  // Parses argv. Returns false when --help was given (the help text is in Help()); throws
  // OptionError on a bad command line.
  bool Parse(int argc, const char* const* argv);

  std::string Help() const;

 private:
  struct Option {
    std::string name;
    std::string metavar;  // empty for flags
    std::string help;
    std::function<void(std::string_view value)> apply;
    bool optionalValue = false;
    std::function<void()> applyWithoutValue;  // optional-value options given alone
  };
  const Option* Find(std::string_view name) const;

  std::string program_;
  std::string summary_;
  std::vector<Option> options_;
};

}  // namespace app

/*
 * Converts between a count of 100-nanosecond ticks and calendar dates, times and text.
 * DaysFromCivil and CivilFromDays carry the calendar arithmetic both ways, and the date getters,
 * formatting and parsing build on them. FromParts and FromTicks return nullopt for values out of
 * range, while FromTimePoint and Add clamp. Parse reads the text through a Cursor, lets FromParts
 * check the fields and FromTicks check the final count. ToString turns a one-letter form into a
 * pattern and then writes the pattern piece by piece.
 */
#include "base/date_time.h"

#include <algorithm>
#include <array>

#include "base/text.h"

namespace base {

namespace {

constexpr std::array<std::string_view, 7> kDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> kMonthNames = {"January", "February", "March",     "April",
                                                          "May",     "June",     "July",      "August",
                                                          "September", "October", "November", "December"};

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// month must lie in 1..12, since it indexes the table; FromParts tests it earlier in the same
// condition, so the short-circuit protects this call.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 0001-01-01 of a proleptic Gregorian date (civil-from-days arithmetic on
// 400-year eras).
std::int64_t DaysFromCivil(int year, int month, int day) {
  // The year is taken to start in March, so that a leap day comes last and does not shift the
  // other months. January and February count to the year before.
  const int y = month <= 2 ? year - 1 : year;
  // Division truncates toward zero, so a negative y is shifted first to round down: -1 gives -400
  // / 400 = -1, not 0.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int mp = (month + 9) % 12;
  // With months from March = 0 to February = 11, the formula gives the days before each one: 155 /
  // 5 = 31 for April and 308 / 5 = 61 for May.
  const int doy = (153 * mp + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 0000-03-01 is day 0 of era 0; 0001-01-01 lies 306 days later.
  return static_cast<std::int64_t>(era) * 146097 + doe - 306;
}

struct Civil {
  int year, month, day;
};

Civil CivilFromDays(std::int64_t days) {
  const std::int64_t z = days + 306;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<int>(z - era * 146097);
  // Take out the leap days before dividing, or the last day of a leap year would count to the next
  // year: day 1460 gives 1459 / 365 = 3, where 1460 / 365 would give 4.
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Inverse of the month formula: day 30 gives 152 / 153 = 0, which is March 31, and day 31 gives
  // 157 / 153 = 1, which is April 1.
  const int mp = (5 * doy + 2) / 153;
  const int day = doy - (153 * mp + 2) / 5 + 1;
  const int month = mp < 10 ? mp + 3 : mp - 9;
  const int year = static_cast<int>(yoe + era * 400) + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

constexpr std::int64_t kUnixEpochTicks = 719162 * DateTime::kTicksPerDay;  // 1970-01-01

// Pads but does not cut: 7 at width 2 becomes 07, and 2024 at width 3 stays 2024.
std::string Padded(std::int64_t value, int width) {
  std::string digits = ToText(value);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
  return digits;
}

}  // namespace

std::optional<DateTime> DateTime::FromTicks(std::int64_t ticks) {
  if (ticks < 0 || ticks > kMaxTicks) return std::nullopt;
  return DateTime(ticks);
}

std::optional<DateTime> DateTime::FromParts(int year, int month, int day, int hour, int minute, int second,
                                            int millisecond) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
    return std::nullopt;
  }
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
      millisecond > 999) {
    return std::nullopt;
  }
  const std::int64_t ticks = DaysFromCivil(year, month, day) * kTicksPerDay +
                             (static_cast<std::int64_t>(hour) * 3600 + minute * 60 + second) * kTicksPerSecond +
                             static_cast<std::int64_t>(millisecond) * kTicksPerMillisecond;
  return DateTime(ticks);
}

DateTime DateTime::FromTimePoint(std::chrono::system_clock::time_point time) {
  const auto sinceEpoch = std::chrono::duration_cast<Duration>(time.time_since_epoch()).count();
  // Clamping before the shift to year 1 keeps the sum within 0..kMaxTicks.
  const std::int64_t ticks = std::clamp<std::int64_t>(sinceEpoch, -kUnixEpochTicks, kMaxTicks - kUnixEpochTicks);
  return DateTime(ticks + kUnixEpochTicks);
}

DateTime DateTime::UnixEpoch() { return DateTime(kUnixEpochTicks); }

std::chrono::system_clock::time_point DateTime::ToTimePoint() const {
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(Duration(ticks_ - kUnixEpochTicks)));
}

int DateTime::Year() const { return CivilFromDays(ticks_ / kTicksPerDay).year; }
int DateTime::Month() const { return CivilFromDays(ticks_ / kTicksPerDay).month; }
int DateTime::Day() const { return CivilFromDays(ticks_ / kTicksPerDay).day; }
int DateTime::Hour() const { return static_cast<int>(ticks_ / (3600 * kTicksPerSecond) % 24); }
int DateTime::Minute() const { return static_cast<int>(ticks_ / (60 * kTicksPerSecond) % 60); }
int DateTime::Second() const { return static_cast<int>(ticks_ / kTicksPerSecond % 60); }
int DateTime::Millisecond() const { return static_cast<int>(ticks_ / kTicksPerMillisecond % 1000); }
// 0001-01-01 was a Monday.
int DateTime::DayOfWeek() const { return static_cast<int>((ticks_ / kTicksPerDay + 1) % 7); }

int DateTime::DayOfYear() const {
  const std::int64_t days = ticks_ / kTicksPerDay;
  return static_cast<int>(days - DaysFromCivil(CivilFromDays(days).year, 1, 1)) + 1;
}

DateTime DateTime::Date() const { return DateTime(ticks_ - ticks_ % kTicksPerDay); }

DateTime DateTime::Add(Duration delta) const {
  const std::int64_t d = delta.count();
  // Compared by subtraction, as ticks_ + d could overflow before the test.
  if (d > 0 && ticks_ > kMaxTicks - d) return DateTime(kMaxTicks);
  if (d < 0 && ticks_ < -d) return DateTime(0);
  return DateTime(ticks_ + d);
}

std::string DateTime::ToString() const { return ToString("G"); }

std::string DateTime::ToSortableString() const { return ToString("s"); }

std::string DateTime::ToString(std::string_view format) const {
  if (format.empty()) format = "G";
  if (format.size() == 1) {
    switch (format[0]) {
      case 'd': format = "MM/dd/yyyy"; break;
      case 'D': format = "dddd, dd MMMM yyyy"; break;
      case 'f': format = "dddd, dd MMMM yyyy HH:mm"; break;
      case 'F':
      case 'U': format = "dddd, dd MMMM yyyy HH:mm:ss"; break;
      case 'g': format = "MM/dd/yyyy HH:mm"; break;
      case 'G': format = "MM/dd/yyyy HH:mm:ss"; break;
      case 'm':
      case 'M': format = "MMMM dd"; break;
      case 'o':
      case 'O': format = "yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'fffffff"; break;
      case 'r':
      // GMT is quoted because a bare M would print the month number.
      case 'R': format = "ddd, dd MMM yyyy HH':'mm':'ss 'GMT'"; break;
      case 's': format = "yyyy'-'MM'-'dd'T'HH':'mm':'ss"; break;
      case 't': format = "HH:mm"; break;
      case 'T': format = "HH:mm:ss"; break;
      case 'u': format = "yyyy'-'MM'-'dd HH':'mm':'ss'Z'"; break;
      case 'y':
      case 'Y': format = "yyyy MMMM"; break;
      // A single letter is always taken as a standard form; "%d" is two characters long and so
      // skips this switch.
      default: throw FormatException();
    }
  }

  const Civil civil = CivilFromDays(ticks_ / kTicksPerDay);
  const int hour = Hour();
  const std::int64_t fraction = ticks_ % kTicksPerSecond;  // 7 digits
  std::string out;
  std::size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    // Counts equal letters in a row, as the length selects the form: d, dd, ddd and dddd all
    // differ. Cases that use up a different stretch of the format set run themselves.
    std::size_t run = 1;
    while (i + run < format.size() && format[i + run] == c) ++run;
    const int n = static_cast<int>(run);
    switch (c) {
      case 'y':
        if (n <= 2) {
          out += Padded(civil.year % 100, n);
        } else {
          out += Padded(civil.year, n);
        }
        break;
      case 'M':
        if (n >= 4) {
          out += kMonthNames[static_cast<std::size_t>(civil.month - 1)];
        } else if (n == 3) {
          out += kMonthNames[static_cast<std::size_t>(civil.month - 1)].substr(0, 3);
        } else {
          out += Padded(civil.month, n);
        }
        break;
      case 'd':
        if (n >= 4) {
          out += kDayNames[static_cast<std::size_t>(DayOfWeek())];
        } else if (n == 3) {
          out += kDayNames[static_cast<std::size_t>(DayOfWeek())].substr(0, 3);
        } else {
          out += Padded(civil.day, n);
        }
        break;
      case 'H':
        out += Padded(hour, std::min(n, 2));
        break;
      case 'h':
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        out += Padded(hour % 12 == 0 ? 12 : hour % 12, std::min(n, 2));
        break;
      case 'm':
        out += Padded(Minute(), std::min(n, 2));
        break;
      case 's':
        out += Padded(Second(), std::min(n, 2));
        break;
      case 't':
        out += n == 1 ? (hour < 12 ? "A" : "P") : (hour < 12 ? "AM" : "PM");
        break;
      case 'f':
      case 'F': {
        if (n > 7) throw FormatException();
        // Cut, not rounded: a fraction of 50000 ticks pads to 0050000, so fff gives 005. Without
        // the padding the leading zeros would be lost.
        std::string digits = Padded(fraction, 7).substr(0, static_cast<std::size_t>(n));
        if (c == 'F') {
          while (!digits.empty() && digits.back() == '0') digits.pop_back();
          // A point before an empty fraction goes too.
          if (digits.empty() && !out.empty() && out.back() == '.') out.pop_back();
        }
        out += digits;
        break;
      }
      case 'z':
        out += n == 1 ? "+0" : n == 2 ? "+00" : "+00:00";
        break;
      case 'K':
      case 'g':
        if (c == 'g') out += "A.D.";
        break;
      case '\'':
      case '"': {
        const std::size_t close = format.find(c, i + 1);
        if (close == std::string_view::npos) throw FormatException();
        out.append(format.substr(i + 1, close - i - 1));
        // Skip the text and both quotes: 'T' at index 0 closes at index 2, so run is 3.
        run = close - i + 1;
        break;
      }
      case '\\':
        if (i + 1 >= format.size()) throw FormatException();
        out += format[i + 1];
        run = 2;
        break;
      case '%':
        run = 1;  // "%d": a one-letter custom pattern
        break;
      default:
        out.append(run, c);
        break;
    }
    i += run;
  }
  return out;
}

namespace {

// Reads the text from left to right. Take moves on only when the character matches; Number does
// not go back when it fails, so callers give up then instead of trying another form.
struct Cursor {
  std::string_view text;
  std::size_t pos = 0;

  bool AtEnd() const { return pos >= text.size(); }
  bool Peek(char c) const { return pos < text.size() && text[pos] == c; }
  bool Take(char c) {
    if (!Peek(c)) return false;
    ++pos;
    return true;
  }
  // Between `minDigits` and `maxDigits` decimal digits.
  std::optional<int> Number(int minDigits, int maxDigits) {
    int value = 0;
    int count = 0;
    while (pos < text.size() && count < maxDigits && text[pos] >= '0' && text[pos] <= '9') {
      value = value * 10 + (text[pos] - '0');
      ++pos;
      ++count;
    }
    if (count < minDigits) return std::nullopt;
    return value;
  }
};

struct TimeOfDay {
  int hour = 0, minute = 0, second = 0;
  std::int64_t fraction = 0;  // ticks
};

// Reads H:mm with optional seconds and fraction, and checks only the digits: 25:61 passes here and
// is refused by FromParts in Parse.
std::optional<TimeOfDay> ParseTime(Cursor& c) {
  TimeOfDay t;
  auto hour = c.Number(1, 2);
  if (!hour || !c.Take(':')) return std::nullopt;
  auto minute = c.Number(2, 2);
  if (!minute) return std::nullopt;
  t.hour = *hour;
  t.minute = *minute;
  if (c.Take(':')) {
    auto second = c.Number(2, 2);
    if (!second) return std::nullopt;
    t.second = *second;
    if (c.Take('.')) {
      std::int64_t scale = DateTime::kTicksPerSecond;
      int count = 0;
      while (!c.AtEnd() && c.text[c.pos] >= '0' && c.text[c.pos] <= '9') {
        // Each digit is worth a tenth of the one before: .5 adds 5 * 1,000,000 ticks. Digits past
        // the seventh are consumed but dropped, being smaller than a tick.
        if (count < 7) {
          scale /= 10;
          t.fraction += (c.text[c.pos] - '0') * scale;
        }
        ++count;
        ++c.pos;
      }
      if (count == 0) return std::nullopt;
    }
  }
  return t;
}

}  // namespace

std::optional<DateTime> DateTime::Parse(std::string_view text) {
  Cursor c{Trim(text)};
  int year = 0, month = 0, day = 0;
  std::optional<TimeOfDay> time;
  std::int64_t offsetTicks = 0;
  // A dash at index 4 selects the year-first form; anything else is read as month first.
  const std::size_t dash = c.text.find('-');
  if (dash == 4) {
    // yyyy-MM-dd[(T| )HH:mm[:ss[.f]]][Z|+hh:mm|-hh:mm]
    auto y = c.Number(4, 4);
    if (!y || !c.Take('-')) return std::nullopt;
    auto m = c.Number(1, 2);
    if (!m || !c.Take('-')) return std::nullopt;
    auto d = c.Number(1, 2);
    if (!d) return std::nullopt;
    year = *y;
    month = *m;
    day = *d;
    if (c.Take('T') || c.Take(' ')) {
      time = ParseTime(c);
      if (!time) return std::nullopt;
      if (c.Take('Z')) {
        // UTC already.
      } else if (c.Peek('+') || c.Peek('-')) {
        const bool negative = c.text[c.pos] == '-';
        ++c.pos;
        auto oh = c.Number(2, 2);
        if (!oh) return std::nullopt;
        // The colon is optional, so +0130 equals +01:30, and both give 90 minutes or
        // 54,000,000,000 ticks.
        c.Take(':');
        auto om = c.Number(2, 2);
        if (!om || *oh > 14 || *om > 59) return std::nullopt;
        offsetTicks = (static_cast<std::int64_t>(*oh) * 60 + *om) * 60 * kTicksPerSecond;
        if (negative) offsetTicks = -offsetTicks;
      }
    }
  } else {
    // MM/dd/yyyy[ HH:mm[:ss[.f]][ AM| PM]]
    auto m = c.Number(1, 2);
    if (!m || !c.Take('/')) return std::nullopt;
    auto d = c.Number(1, 2);
    if (!d || !c.Take('/')) return std::nullopt;
    auto y = c.Number(4, 4);
    if (!y) return std::nullopt;
    year = *y;
    month = *m;
    day = *d;
    if (c.Take(' ')) {
      time = ParseTime(c);
      if (!time) return std::nullopt;
      if (c.Take(' ')) {
        const std::string_view rest = c.text.substr(c.pos);
        // AM and PM need an hour from 1 to 12, so 13:00 PM is refused.
        if (rest.size() < 2 || time->hour < 1 || time->hour > 12) return std::nullopt;
        const bool pm = EqualsIgnoreCase(rest.substr(0, 2), "PM");
        if (!pm && !EqualsIgnoreCase(rest.substr(0, 2), "AM")) return std::nullopt;
        // 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes 13.
        time->hour = time->hour % 12 + (pm ? 12 : 0);
        c.pos += 2;
      }
    }
  }
  // Leftover text refuses the whole input, such as the x in 2024-01-01x.
  if (!c.AtEnd()) return std::nullopt;
  const TimeOfDay t = time.value_or(TimeOfDay{});
  // The fraction is added below because FromParts takes nothing finer than milliseconds.
  auto date = FromParts(year, month, day, t.hour, t.minute, t.second);
  if (!date) return std::nullopt;
  // An offset ahead of UTC is subtracted: 2024-01-01T00:30+01:00 becomes 2023-12-31T23:30. This
  // can leave the range near either end, so FromTicks checks once more.
  const std::int64_t ticks = date->ticks_ + t.fraction - offsetTicks;
  return FromTicks(ticks);
}

}  // namespace base

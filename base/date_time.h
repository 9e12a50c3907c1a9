// DateTime: a calendar date and time of day, as the settings objects and the JSON layer
// carry it.
//
// The value counts 100-nanosecond ticks since 0001-01-01T00:00:00 in the proleptic
// Gregorian calendar, so it spans the years 1 to 9999 and reads and writes the invariant
// culture's forms. It carries no time zone: values that come from a clock or from text with
// an offset are converted to UTC. All members are plain value operations, safe from any
// thread.
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {

class DateTime {
 public:
  static constexpr std::int64_t kTicksPerMillisecond = 10'000;
  static constexpr std::int64_t kTicksPerSecond = 10'000'000;
  static constexpr std::int64_t kTicksPerDay = kTicksPerSecond * 86'400;
  // 9999-12-31T23:59:59.9999999.
  static constexpr std::int64_t kMaxTicks = 3'652'059 * kTicksPerDay - 1;

  using Duration = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

  // 0001-01-01T00:00:00.
  constexpr DateTime() = default;

  // nullopt when `ticks` lies outside 0..kMaxTicks.
  static std::optional<DateTime> FromTicks(std::int64_t ticks);
  // nullopt for a date or time that does not exist (month 13, February 30, hour 24...).
  static std::optional<DateTime> FromParts(int year, int month, int day, int hour = 0, int minute = 0,
                                           int second = 0, int millisecond = 0);
  // The UTC date and time of `time` (clamped to the representable range).
  static DateTime FromTimePoint(std::chrono::system_clock::time_point time);
  // The Unix epoch, 1970-01-01T00:00:00.
  static DateTime UnixEpoch();

  std::chrono::system_clock::time_point ToTimePoint() const;

  std::int64_t Ticks() const { return ticks_; }
  int Year() const;
  int Month() const;   // 1..12
  int Day() const;     // 1..31
  int Hour() const;    // 0..23
  int Minute() const;
  int Second() const;
  int Millisecond() const;
  int DayOfWeek() const;  // 0 = Sunday
  int DayOfYear() const;  // 1..366
  DateTime Date() const;  // midnight of the same day

  // Adds `delta`, clamped to the representable range.
  DateTime Add(Duration delta) const;
  friend Duration operator-(DateTime a, DateTime b) { return Duration(a.ticks_ - b.ticks_); }
  friend auto operator<=>(DateTime, DateTime) = default;
  friend bool operator==(DateTime, DateTime) = default;

  // The invariant general form "MM/dd/yyyy HH:mm:ss".
  std::string ToString() const;
  // Standard forms "d", "D", "f", "F", "g", "G", "m", "o", "r", "s", "t", "T", "u", "y"
  // and custom patterns of yyyy, MM, dd, HH, hh, mm, ss, f..., tt and quoted literals,
  // invariant culture. Throws FormatException (base/text.h) for an unknown one-letter form.
  std::string ToString(std::string_view format) const;
  // "yyyy-MM-ddTHH:mm:ss", the sortable form.
  std::string ToSortableString() const;

  // Invariant-culture parsing of the forms above: "yyyy-MM-dd", optionally followed by 'T'
  // or a space and "HH:mm", "HH:mm:ss" or "HH:mm:ss.fffffff", optionally followed by 'Z' or
  // an offset "+hh:mm" / "-hh:mm" (converted to UTC); and "MM/dd/yyyy" with the same time
  // parts, optionally followed by " AM"/" PM". Surrounding white space is allowed.
  static std::optional<DateTime> Parse(std::string_view text);

 private:
  explicit constexpr DateTime(std::int64_t ticks) : ticks_(ticks) {}
  std::int64_t ticks_ = 0;
};

}  // namespace base

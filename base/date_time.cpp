// Placeholder definitions; the implementation follows.
#include "base/date_time.h"

namespace base {
std::optional<DateTime> DateTime::FromTicks(std::int64_t ticks) { return DateTime(ticks); }
std::optional<DateTime> DateTime::FromParts(int, int, int, int, int, int, int) { return DateTime(); }
DateTime DateTime::FromTimePoint(std::chrono::system_clock::time_point) { return DateTime(); }
DateTime DateTime::UnixEpoch() { return DateTime(); }
std::chrono::system_clock::time_point DateTime::ToTimePoint() const { return {}; }
int DateTime::Year() const { return 1; }
int DateTime::Month() const { return 1; }
int DateTime::Day() const { return 1; }
int DateTime::Hour() const { return 0; }
int DateTime::Minute() const { return 0; }
int DateTime::Second() const { return 0; }
int DateTime::Millisecond() const { return 0; }
int DateTime::DayOfWeek() const { return 0; }
int DateTime::DayOfYear() const { return 1; }
DateTime DateTime::Date() const { return *this; }
DateTime DateTime::Add(Duration) const { return *this; }
std::string DateTime::ToString() const { return {}; }
std::string DateTime::ToString(std::string_view) const { return {}; }
std::string DateTime::ToSortableString() const { return {}; }
std::optional<DateTime> DateTime::Parse(std::string_view) { return {}; }
}  // namespace base

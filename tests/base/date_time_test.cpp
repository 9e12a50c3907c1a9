/*
 * Pins down the calendar arithmetic, the text forms and the parsing of base::DateTime. Values that
 * cannot exist, and text that cannot be read, come back as an empty optional from FromParts,
 * FromTicks and Parse, while an unknown format letter throws. Make builds the expected values from
 * parts known to be valid, so the other checks rest on FromParts being right.
 */
#include "base/date_time.h"

#include <gtest/gtest.h>

#include "base/text.h"

namespace {

using base::DateTime;

DateTime Make(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  auto value = DateTime::FromParts(y, mo, d, h, mi, s, ms);
  EXPECT_TRUE(value.has_value());
  // Falls back to a default value so that a failed build is reported and the test can go on.
  return value.value_or(DateTime());
}

TEST(DateTimeTest, PartsCalendarAndClock) {
  const DateTime leap = Make(2024, 2, 29, 13, 5, 9, 250);
  EXPECT_EQ(leap.Year(), 2024);
  EXPECT_EQ(leap.Month(), 2);
  EXPECT_EQ(leap.Day(), 29);
  EXPECT_EQ(leap.Hour(), 13);
  EXPECT_EQ(leap.Minute(), 5);
  EXPECT_EQ(leap.Second(), 9);
  EXPECT_EQ(leap.Millisecond(), 250);
  // 31 days of January and 29 of February make 60.
  EXPECT_EQ(leap.DayOfYear(), 60);
  EXPECT_EQ(Make(2024, 1, 1).DayOfWeek(), 1);  // a Monday
  EXPECT_EQ(Make(2000, 3, 1).DayOfWeek(), 3);  // a Wednesday, after a leap day of a century year
  EXPECT_EQ(leap.Date(), Make(2024, 2, 29));

  EXPECT_FALSE(DateTime::FromParts(2023, 2, 29));
  // A century year is a leap year only when 400 divides it, so 1900 has no 29 February and 2000
  // has.
  EXPECT_FALSE(DateTime::FromParts(1900, 2, 29));
  EXPECT_TRUE(DateTime::FromParts(2000, 2, 29));
  EXPECT_FALSE(DateTime::FromParts(2024, 13, 1));
  EXPECT_FALSE(DateTime::FromParts(2024, 1, 1, 24));
  EXPECT_FALSE(DateTime::FromParts(0, 1, 1));
  EXPECT_FALSE(DateTime::FromTicks(-1));
  EXPECT_FALSE(DateTime::FromTicks(DateTime::kMaxTicks + 1));
  // A tick is 100 nanoseconds, so the last valid one shows seven nines after the point.
  EXPECT_EQ(DateTime::FromTicks(DateTime::kMaxTicks)->ToString("o"), "9999-12-31T23:59:59.9999999");

  EXPECT_EQ(DateTime::UnixEpoch().ToTimePoint(), std::chrono::system_clock::time_point());
  const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
  EXPECT_EQ(DateTime::FromTimePoint(now).ToSortableString(), "2023-11-14T22:13:20");
  EXPECT_EQ(DateTime::FromTimePoint(now).ToTimePoint(), now);
  // Two days and not one, because 29 February 2024 lies between.
  EXPECT_EQ(Make(2024, 3, 1) - Make(2024, 2, 28), std::chrono::hours(48));
  EXPECT_EQ(Make(2024, 2, 28).Add(std::chrono::hours(25)), Make(2024, 2, 29, 1));
}

TEST(DateTimeTest, InvariantForms) {
  const DateTime t = Make(2024, 2, 9, 8, 5, 3, 70);
  EXPECT_EQ(t.ToString(), "02/09/2024 08:05:03");
  EXPECT_EQ(base::ToText(t), "02/09/2024 08:05:03");
  EXPECT_EQ(t.ToSortableString(), "2024-02-09T08:05:03");
  EXPECT_EQ(t.ToString("o"), "2024-02-09T08:05:03.0700000");
  EXPECT_EQ(t.ToString("u"), "2024-02-09 08:05:03Z");
  EXPECT_EQ(t.ToString("D"), "Friday, 09 February 2024");
  EXPECT_EQ(t.ToString("r"), "Fri, 09 Feb 2024 08:05:03 GMT");
  EXPECT_EQ(t.ToString("d/M/yy h:mm tt"), "9/2/24 8:05 AM");
  EXPECT_EQ(t.ToString("HH:mm:ss.fff"), "08:05:03.070");
  EXPECT_EQ(t.ToString("ss.FFF"), "03.07");
  // F drops trailing zeros, and when no digit of the fraction is left the point before it goes
  // too.
  EXPECT_EQ(Make(2024, 1, 1).ToString("ss.FFF"), "00");
  EXPECT_EQ(t.ToString("'Day' dd"), "Day 09");
  EXPECT_EQ(base::Format("{0:yyyy}-{0:MM}", t), "2024-02");
  // A format of one letter names a whole standard form, and there is none for Q.
  EXPECT_THROW(t.ToString("Q"), base::FormatException);
}

TEST(DateTimeTest, ParsesTheInvariantForms) {
  const DateTime expected = Make(2024, 2, 9, 8, 5, 3);
  EXPECT_EQ(DateTime::Parse("2024-02-09T08:05:03"), expected);
  EXPECT_EQ(DateTime::Parse("  2024-02-09 08:05:03  "), expected);
  EXPECT_EQ(DateTime::Parse("02/09/2024 08:05:03"), expected);
  EXPECT_EQ(DateTime::Parse("2/9/2024 8:05:03 AM"), expected);
  EXPECT_EQ(DateTime::Parse("12/31/1999 11:59 PM"), Make(1999, 12, 31, 23, 59));
  EXPECT_EQ(DateTime::Parse("2024-02-09"), Make(2024, 2, 9));
  EXPECT_EQ(DateTime::Parse("2024-02-09T08:05:03Z"), expected);
  // An offset is taken off to reach UTC: 01:00 at +02:00 is 23:00 on the day before, here also in
  // the year before.
  EXPECT_EQ(DateTime::Parse("2024-01-01T01:00:00+02:00"), Make(2023, 12, 31, 23));
  EXPECT_EQ(DateTime::Parse("2024-02-09T08:05:03.0700000")->ToString("o"), "2024-02-09T08:05:03.0700000");
  EXPECT_EQ(DateTime::Parse(expected.ToString()), expected);
  // With slashes the month comes first, so 13/01/2024 has no valid month. The last text is well
  // formed, but taking off its offset would lead to before the year 1.
  for (const char* bad : {"", "2024-02-30", "2024-02-09T25:00:00", "2024-02-09T08:05:03x", "13/01/2024",
                          "2024/02/09", "yesterday", "2024-02-09T08", "0001-01-01T00:00:00+01:00"}) {
    EXPECT_FALSE(DateTime::Parse(bad).has_value()) << bad;
  }
}

}  // namespace

/*
 * Tests the date arithmetic, the text helpers and the random draws against fixed tables and
 * ranges. The date cases build their readings by hand through Date, which leaves the time at
 * midnight, so they do not depend on the day of the run. The last test swaps the global clock
 * source and has to put it back.
 */
#include <gtest/gtest.h>

#include <set>

#include "gamedb/clock.h"
#include "gamedb/random.h"
#include "gamedb/text.h"

namespace starlane {
namespace {

ClockReading Date(int year, int month, int day) {
  ClockReading r;
  r.year = year;
  r.month = month;
  r.day = day;
  return r;
}

TEST(DayNumberTest, CountsFromTheStartYear) {
  // The last row spans two whole years: 365 days for 99, 366 for 100, then 31 + 28 + 1 = 60 days
  // up to 1 March, 791 in all.
  struct {
    ClockReading date;
    int startYear;
    int expected;
  } cases[] = {
      {Date(2026, 1, 1), 26, 1},
      {Date(2026, 12, 31), 26, 365},
      {Date(2027, 1, 1), 26, 366},
      {Date(2029, 1, 1), 28, 367},  // 2028 is a leap year
      {Date(2028, 3, 1), 28, 61},   // 31 + 29 + 1
      {Date(2028, 2, 29), 28, 60},
      {Date(2000, 1, 1), 99, 366},  // century roll-over: 99 -> 100
      {Date(2001, 3, 1), 99, 366 + 366 + 59 + 1 - 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DayNumber(c.date, c.startYear), c.expected)
        << c.date.year << "-" << c.date.month << "-" << c.date.day << " from " << c.startYear;
  }
}

TEST(DayNumberTest, MinuteAndSecondsOfDay) {
  ClockReading r = Date(2026, 5, 5);
  r.hour = 23;
  r.minute = 59;
  r.second = 58;
  EXPECT_EQ(MinuteOfDay(r), 1439);
  EXPECT_EQ(SecondsAfterMidnight(r), 86398);
  EXPECT_EQ(DateText(r), "05-05-2026");
  EXPECT_EQ(TimeText(r), "23:59:58");
}

TEST(TextTest, NumberTextHasASignBlank) {
  EXPECT_EQ(NumberText(5), " 5");
  EXPECT_EQ(NumberText(0), " 0");
  EXPECT_EQ(NumberText(-5), "-5");
  EXPECT_EQ("You have" + NumberText(3) + " turns", "You have 3 turns");
}

TEST(TextTest, NameCaseRule) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"jOHN SMITH", "John Smith"}, {"o'brien", "O'Brien"}, {"r2d2", "R2D2"}, {"", ""}, {"mc-DONALD x", "Mc-Donald X"}};
  for (const auto& c : cases) EXPECT_EQ(NameCase(c.in), c.out) << c.in;
}

TEST(TextTest, LeadingNumberOfAnAnswer) {
  // Oversized input must still give a finite number: 1e999 gives 1, a very long run of digits
  // gives 0.
  struct {
    const char* in;
    double out;
  } cases[] = {{"  42abc", 42},
               {"-7", -7},
               {"abc", 0},
               {"", 0},
               {"3.5", 3.5},
               {"1e999", 1},
               {"99999999999999999999999999999999999999999", 0}};
  for (const auto& c : cases) EXPECT_EQ(LeadingNumber(c.in), c.out) << c.in;
}

TEST(TextTest, WholeNumberIsAllOfTheText) {
  struct {
    const char* in;
    std::optional<long long> out;
  } cases[] = {{" 42\t", 42},
               {"+7", 7},
               {"-300", -300},
               {"", std::nullopt},
               {"-", std::nullopt},
               {"4 2", std::nullopt},
               {"42x", std::nullopt},
               {"3.5", std::nullopt},
               {"2147483648", 2147483648LL},
               {"99999999999999999999", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(ParseWholeNumber(c.in), c.out) << c.in;
}

// Values beyond 16 bits are refused or clamped, not wrapped: 70000 cut to 16 bits would be 4464.
TEST(TextTest, RangeChecksNeverWrap) {
  EXPECT_TRUE(FitsInt16(32767));
  EXPECT_FALSE(FitsInt16(32768));
  EXPECT_FALSE(FitsInt16(-32769));
  EXPECT_EQ(ClampInt16(70000), 32767);
  EXPECT_EQ(ClampInt16(-70000), -32768);
  EXPECT_EQ(WholeOrZero(1e12), 0);
  EXPECT_EQ(WholeOrZero(-3.9), -3);
}

TEST(RandomTest, DrawsStayInRangeAndCoverIt) {
  SeedRandom(1);
  std::set<int> seen;
  // With 2000 draws of six equally likely values, missing one of them is practically impossible.
  for (int i = 0; i < 2000; ++i) {
    int v = RandomNumber(6);
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 6);
    seen.insert(v);
    int b = RandomBetween(15, 20);
    ASSERT_GE(b, 15);
    ASSERT_LE(b, 20);
  }
  EXPECT_EQ(seen.size(), 6u);
}

TEST(RandomTest, ReseedingWithinOneClockSecondStillVaries) {
  ClockReading frozen = Date(2026, 1, 1);
  frozen.hour = 12;
  SetTestClock([frozen] { return frozen; });
  SeedRandom(7);
  std::set<int> draws;
  for (int i = 0; i < 20; ++i) {
    // The clock stands still here, so the reseeding has to take its variety from something besides
    // the time.
    ReseedFromClock();
    draws.insert(RandomNumber(10000));
  }
  // The clock source is shared by the whole process, so later tests would read the frozen date
  // without this.
  SetTestClock(nullptr);
  // Twenty draws from 10000 may repeat by chance, so a few duplicates are allowed.
  EXPECT_GT(draws.size(), 15u);
}

}  // namespace
}  // namespace starlane

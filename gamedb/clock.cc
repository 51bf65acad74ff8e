/*
 * Reads the local date and time, from the system or from a function set for tests, and derives day
 * numbers and seconds from a reading. The derived values use the reading passed in and nothing
 * else, so several taken from one reading agree.
 */
#include "gamedb/clock.h"

#include <sys/time.h>

#include <ctime>
#include <utility>

namespace starlane {
namespace {

std::function<ClockReading()>& TestClock() {
  static std::function<ClockReading()> source;
  return source;
}

bool IsLeap(int year) { return year % 4 == 0; }

}  // namespace

ClockReading ReadClock() {
  if (TestClock()) return TestClock()();
  timeval tv{};
  gettimeofday(&tv, nullptr);
  std::tm local{};
  localtime_r(&tv.tv_sec, &local);
  ClockReading r;
  r.year = local.tm_year + 1900;
  r.month = local.tm_mon + 1;
  r.day = local.tm_mday;
  r.hour = local.tm_hour;
  r.minute = local.tm_min;
  r.second = local.tm_sec;
  r.millisecond = static_cast<int>(tv.tv_usec / 1000);
  return r;
}

void SetTestClock(std::function<ClockReading()> source) { TestClock() = std::move(source); }

int DayNumber(const ClockReading& now, int startYear) {
  static constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  int year = TwoDigitYear(now);
  // A month outside 1 .. 12 is clamped so that the table index stays within 0 .. 11.
  int month = now.month < 1 ? 1 : now.month > 12 ? 12 : now.month;
  int dayOfYear = now.day + kDaysBefore[month - 1];
  if (IsLeap(year) && month > 2) dayOfYear += 1;
  // With start year 99 and 1 March 2001, year 1 gives day 60 and becomes 101; adding 365 for 99
  // and 366 for 100 makes 791.
  if (startYear > year) year += 100;
  int days = dayOfYear;
  for (int y = startYear; y < year; ++y) days += IsLeap(y) ? 366 : 365;
  return days;
}

int MinuteOfDay(const ClockReading& now) { return now.hour * 60 + now.minute; }

int SecondsAfterMidnight(const ClockReading& now) { return now.hour * 3600 + now.minute * 60 + now.second; }

double PreciseSecondsAfterMidnight(const ClockReading& now) {
  return SecondsAfterMidnight(now) + now.millisecond / 1000.0;
}

int TwoDigitYear(const ClockReading& now) { return now.year % 100; }

}  // namespace starlane

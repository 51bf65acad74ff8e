// The system clock as every program sees it, and the day number.
//
// Programs read the local date and time through ReadClock(). Unit tests
// replace it with SetTestClock(); whole-program tests run under faketime.
#pragma once

#include <functional>

namespace starlane {

struct ClockReading {
  int year = 2000;  // four digits
  int month = 1;    // 1 .. 12
  int day = 1;      // 1 .. 31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

ClockReading ReadClock();

// Makes ReadClock() return what `source` returns; an empty function restores
// the system clock.
void SetTestClock(std::function<ClockReading()> source);

// Days since 31 December of the year before the two-digit `startYear`, so
// that 1 January of the start year is day 1. A start year above the current
// two-digit year means the century rolled over.
int DayNumber(const ClockReading& now, int startYear);

// hours * 60 + minutes, 0 .. 1439.
int MinuteOfDay(const ClockReading& now);

// Whole seconds after midnight, 0 .. 86399.
int SecondsAfterMidnight(const ClockReading& now);

// Seconds after midnight with the fraction of the current second.
double PreciseSecondsAfterMidnight(const ClockReading& now);

// The current two-digit year.
int TwoDigitYear(const ClockReading& now);

}  // namespace starlane

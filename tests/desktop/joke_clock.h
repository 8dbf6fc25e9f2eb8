// Clock times at which the program draws a chosen joke of the day, for a faked clock
// (DesktopSession::FakeClock).
#pragma once

#include <string>

// The first second, after 9 September 2001 UTC, of a three-minute turn in which joke number is
// the joke of the day, as "YYYY-MM-DD HH:MM:SS" in UTC; run the program with TZ=UTC.
std::string TimeOfJoke(int number);

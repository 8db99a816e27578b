// The wall clock, as local calendar time. Saving stamps the Exif date with it;
// callers that need a fixed time (tests, reproducible output) pass their own
// clock function instead of this one.
#pragma once

namespace fnw::platform {

struct LocalTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

using Clock = LocalTime (*)();

// The current local time (thread-safe: no shared static buffer is used).
LocalTime localNow();

}  // namespace fnw::platform

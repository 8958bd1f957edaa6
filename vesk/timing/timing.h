#pragma once

// The timing component: wall-clock dates, monotonic clocks, media times and small measuring tools.
//
// Index (one header per class)
//   clock/clocks.h ............. get_milliseconds64 (intervals), get_milliseconds (32-bit, formats only),
//                                get_time_ms/_ms_double/_us, performance counter and frequency, uptime
//   clock/date_time.h .......... date_time: local calendar date and time, comparisons, texts, next/previous
//                                day, file times; write_date_time/read_date_time
//   frame_rate.h ............... the process-wide frame rate and the whole frame base of conversions
//   time.h ..................... time: media time in microseconds, frames, timecode text, <time> tagged text
//   timeout.h .................. timeout: expires once its duration has passed since restart()
//   high_precision_timer.h ..... high_precision_timer: start/stop stopwatch on the performance counter
//   rate_counter.h ............. rate_counter: events per second once per period
//   sample_statistics.h ........ sample_statistics: mean, deviation, rate, windowed minimum and maximum
//
// Libraries: clocks and date_time form vesk_clock (in clock/), which logs nothing and depends on nothing (the
// log call stamps its entries with date_time); the rest is vesk_timing, above vesk_core.

#include "vesk/timing/clock/clocks.h"
#include "vesk/timing/clock/date_time.h"
#include "vesk/timing/frame_rate.h"
#include "vesk/timing/high_precision_timer.h"
#include "vesk/timing/rate_counter.h"
#include "vesk/timing/sample_statistics.h"
#include "vesk/timing/time.h"
#include "vesk/timing/timeout.h"

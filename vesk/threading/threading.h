#pragma once

// Threads, timers and the hand-over of work between threads.
//
// threading::thread_base            what every engine thread offers: name, id, start, wait, join, before_run, run
// threading::thread                 a named operating-system thread; logs its start and end, catches what its body throws
// threading::thread_crash_services  what a failed thread does beyond logging (event log, restart), installed at start-up
// async                             runs one stored job on its own thread, with a busy flag
// timer                             a periodic callback on its own thread
// scoped_timer                      prints how long a scope took
// action_queue                      actions that must run on the main thread, run once per frame
// threading::get_current_thread_id  the calling thread's operating-system id
// threading::handle_wait            a loop's wait on readable handles that looks again briefly after a busy round

#include "vesk/threading/action_queue.h"
#include "vesk/threading/async.h"
#include "vesk/threading/scoped_timer.h"
#include "vesk/threading/thread.h"
#include "vesk/threading/thread_crash_services.h"
#include "vesk/threading/timer.h"

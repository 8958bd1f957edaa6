#pragma once

// Crash handling: the two paths that end in one place.
//
// - The main loop catches exceptions around the window messages and around each frame and hands each to
//   report_exception with can_continue set. Up to the allowed number ("-max_exception", set_max_exceptions;
//   negative: no limit) the loop goes on; past it the program writes the event log entry and restarts (when
//   the configuration's restart_on_thread_crash is on, set_crash_restart) or ends with exit_fatal.
// - A fault no handler catches (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, an exception that leaves a thread:
//   std::terminate) reaches crash_report_filter, which writes the crash report "qel_report_Sorvel 10.3.9639_"
//   + UTC year_month_day_hour_minute_second + ".dmp" into the working folder (the project folder), then
//   reports as the main loop does. A fault cannot continue, so that report always ends or restarts the
//   program. The report is text: the exception's name and design code, the signal, the faulting address and
//   a backtrace (symbol names of the executable need its exported symbols, which the build gives it).
//
// The signal handlers run on an alternate stack (a stack overflow still gets its report) and use only
// async-signal-safe calls: they write the report file and the standard-error line, then hand the text through
// a pipe to a reporter thread made at installation and wait. The reporter logs, writes the event log and ends
// or restarts the program in a normal context. A fault inside the log or the allocator could block it: after
// ten seconds an alarm ends the process with exit_fatal all the same, the report file being written already.
//
// Counters are atomics: two threads reporting at the same moment each get a count of their own, none is lost.
// crash_report_mutex (a lock of this file, re-entrant for its holder, safe in signal handlers) is held while a
// report file is written and by the terminating path: a second thread that faults meanwhile writes its report
// after the first one, and the process ends only once the report being written is finished, so no fault ends
// the program unreported and two reports never interleave.
//
// Threads: report_exception and crash_report_filter on any thread; install_crash_handlers and the setters on
// the main thread at start-up (the setters are atomic and may also be called later).

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

namespace sorvel {

// A fault as the handlers see it, in the design's terms. has_record false: no exception record (the design's
// filter called without one), then the code reads as 0 and the fault counts as continuable.
struct crash_record {
    bool has_record = true;
    uint32_t code = 0;        // the design's exception code (0xC0000005 access violation, ...)
    bool writing = false;     // access violations: a write (else a read)
    uint64_t address = 0;     // access violations: the faulting address
    bool continuable = false; // false for every fault a signal reports
    int signal_number = 0;    // the Linux signal, 0 when none (an uncaught exception)
    std::string detail;       // an uncaught exception's message; empty otherwise
};

// The design's exception name of a code: "Access violation writing 0x10", "Integer divide by zero",
// "Unknown (0xE06D7363)" for a code the table does not know. At most 511 characters.
std::string exception_name(uint32_t code, bool writing, uint64_t address);

// "\nException : " + the name + "\nException Code : 0x" + the code in lower-case hexadecimal; empty without a
// record (nullptr).
std::string crash_report_text(const crash_record* record);

// The report's file name for a UTC time: "qel_report_Sorvel 10.3.9639_2022_3_2_9_5_3.dmp" (no zero padding).
std::string crash_report_name(const std::tm& utc);

// The design's code of a Linux signal and its si_code; stack_overflow for a SIGSEGV in the guard area below a
// thread's stack.
uint32_t exception_code_of_signal(int signal_number, int signal_code, bool stack_overflow);

// Logs the text (ERROR), counts it and, when can_continue and the count is below the limit (or the limit is
// negative), logs "Exception left before quit : " with what is left and returns. Otherwise does not return:
// restarts through the restart launcher or ends the process with exit_fatal, after "unhandled exception
// during timer_update() ", the event log entry and the apology.
void report_exception(const std::string& text, bool can_continue);

// Writes the crash report of a fault (the file above, then a line on standard error), then report_exception
// with the report text. Returns only when the report allows going on (never for a fault a signal reports).
void crash_report_filter(const crash_record* record);

void set_max_exceptions(int maximum); // the number of exceptions allowed; 0 by default
int max_exceptions();
int exception_count();
// Restart instead of exiting past the limit (the configuration's restart_on_thread_crash).
void set_crash_restart(bool restart);

// After the shutdown has destroyed the log (and while static objects go), a fault still gets its report file
// and its line on standard error, then ends the process with exit_fatal without touching the log.
void set_crash_log_available(bool available);

// The signal handlers (on an alternate stack of the main thread) and the terminate handler. Also loads
// what the backtrace needs, so that the first report does not allocate. True when every handler is in place.
bool install_crash_handlers();

// Where the terminating path goes. Tests replace them to see what would happen without ending the test
// program; the defaults flush the log and end the process (exit_fatal) or run the restart launcher.
struct crash_endings {
    std::function<void()> restart;   // restart the program; should not return
    std::function<void(int)> finish; // end the process with this code; should not return
};
void set_crash_endings(crash_endings endings);
crash_endings default_crash_endings();

} // namespace sorvel

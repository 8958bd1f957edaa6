#include "products/sorvel/app/crash_handling.h"

#include "products/sorvel/app/exit_codes.h"

#include "vesk/core/log_manager.h"
#include "vesk/core/log_stream.h"
#include "vesk/system/event_log.h"
#include "vesk/system/process_restart.h"
#include "vesk/system/system_tools.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

namespace sorvel {

namespace {

constexpr const char* crash_apology = "We are very sorry but Sorvel just had an error that it could not recover "
                                      "from.\nPlease submit a bug report if possible so we can fix this issue in "
                                      "future releases.";
constexpr const char* crash_source = "Sorvel";
// The design's code of a C++ exception, and of abort().
constexpr uint32_t crash_code_cpp_exception = 0xE06D7363u;
constexpr uint32_t crash_code_abort = 0x40000015u;
// Formatted texts are bounded as the design's were.
constexpr size_t crash_text_size = 512;
// The time a report may take after its file is written (log, event log, restart launcher) before the process
// is ended anyway: a fault inside the log's lock must not leave a hung server behind.
constexpr unsigned crash_best_effort_seconds = 10;

std::atomic<int> crash_exception_count{0};
std::atomic<int> crash_max_exceptions{0};
std::atomic<bool> crash_restart{false};
std::atomic<bool> crash_restart_once{true};
std::atomic<bool> crash_log_available{true};

std::mutex crash_endings_mutex;
crash_endings crash_current_endings;

// The lowest address of the main thread's stack, read at installation: a SIGSEGV just below it is a stack
// overflow.
std::atomic<uintptr_t> crash_main_stack_low{0};
constexpr uintptr_t crash_guard_span = 1u << 20;

// A fixed-size text built with async-signal-safe steps only.
struct crash_text {
    char text[crash_text_size] = {};
    size_t length = 0;

    void add(const char* part)
    {
        while (*part != '\0' && length + 1 < sizeof text)
            text[length++] = *part++;
        text[length] = '\0';
    }
    void add_decimal(uint64_t value)
    {
        char digits[24];
        size_t count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (count > 0 && length + 1 < sizeof text)
            text[length++] = digits[--count];
        text[length] = '\0';
    }
    void add_hex(uint64_t value, bool upper, size_t minimum_digits)
    {
        const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
        char digits[20];
        size_t count = 0;
        do {
            digits[count++] = set[value & 0xF];
            value >>= 4;
        } while (value != 0 || count < minimum_digits);
        while (count > 0 && length + 1 < sizeof text)
            text[length++] = digits[--count];
        text[length] = '\0';
    }
};

// The design's table of exception names.
void crash_add_name(crash_text& out, uint32_t code, bool writing, uint64_t address)
{
    struct named_code {
        uint32_t code;
        const char* name;
    };
    static constexpr named_code names[] = {
        {0x80000001u, "Guard page"},           {0x80000002u, "Datatype misalignment"},
        {0x80000003u, "Breakpoint"},           {0x80000004u, "Single step"},
        {0xC0000006u, "In page error"},        {0xC0000008u, "Invalid handle"},
        {0xC000001Du, "Illegal instruction"},  {0xC0000025u, "Noncontinuable exception"},
        {0xC0000026u, "Invalid disposition"},  {0xC000008Cu, "Array bounds exceeded"},
        {0xC000008Du, "FPU denormal operand"}, {0xC000008Eu, "FPU divide by zero"},
        {0xC000008Fu, "FPU inexact result"},   {0xC0000090u, "FPU invalid operation"},
        {0xC0000091u, "FPU overflow"},         {0xC0000092u, "FPU stack check"},
        {0xC0000093u, "FPU underflow"},        {0xC0000094u, "Integer divide by zero"},
        {0xC0000095u, "Integer overflow"},     {0xC0000096u, "Privileged instruction"},
        {0xC00000FDu, "Stack overflow"},
    };
    if (code == 0xC0000005u) {
        out.add("Access violation ");
        out.add(writing ? "writing" : "reading");
        out.add(" 0x");
        out.add_hex(address, true, 1);
        return;
    }
    for (const auto& entry : names) {
        if (entry.code == code) {
            out.add(entry.name);
            return;
        }
    }
    out.add("Unknown (0x");
    out.add_hex(code, true, 8);
    out.add(")");
}

void crash_add_report_text(crash_text& out, bool has_record, uint32_t code, bool writing, uint64_t address)
{
    out.add("\nException : ");
    crash_add_name(out, has_record ? code : 0, writing, address);
    out.add("\nException Code : 0x");
    out.add_hex(has_record ? code : 0, false, 1);
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian): arithmetic only, safe in a signal handler.
void crash_civil_from_days(int64_t days, int64_t& year, unsigned& month, unsigned& day)
{
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto day_of_era = static_cast<unsigned>(days - era * 146097);
    const unsigned year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const unsigned day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const unsigned shifted_month = (5 * day_of_year + 2) / 153;
    day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
    month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
    year = static_cast<int64_t>(year_of_era) + era * 400 + (month <= 2 ? 1 : 0);
}

void crash_add_report_name(crash_text& out, int64_t year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                           unsigned second)
{
    out.add("qel_report_");
    out.add(vesk::log_manager::version_text);
    for (const uint64_t part : {static_cast<uint64_t>(year), uint64_t{month}, uint64_t{day}, uint64_t{hour},
                                uint64_t{minute}, uint64_t{second}}) {
        out.add("_");
        out.add_decimal(part);
    }
    out.add(".dmp");
}

void crash_write_all(int fd, const char* text, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written <= 0) {
            if (written < 0 && errno == EINTR)
                continue;
            return;
        }
        text += written;
        length -= static_cast<size_t>(written);
    }
}

void crash_write_text(int fd, const char* text)
{
    crash_write_all(fd, text, std::strlen(text));
}

// The lock that serialises crash reports and the terminating path: re-entrant for the thread that holds it
// (the filter reports while holding it, and the report's exit path takes it again), and made of an atomic
// and nanosleep only, so a signal handler may take it.
class crash_report_lock {
public:
    void lock()
    {
        const auto self = static_cast<long>(::syscall(SYS_gettid));
        if (owner_.load() == self) {
            ++depth_;
            return;
        }
        long expected = 0;
        while (!owner_.compare_exchange_weak(expected, self)) {
            expected = 0;
            const timespec pause{0, 1000000};
            ::nanosleep(&pause, nullptr);
        }
        depth_ = 1;
    }
    void unlock()
    {
        if (--depth_ == 0)
            owner_.store(0);
    }

private:
    std::atomic<long> owner_{0};
    int depth_ = 0; // touched only by the holder
};

crash_report_lock crash_report_mutex;

struct crash_report_hold {
    crash_report_hold() { crash_report_mutex.lock(); }
    ~crash_report_hold() { crash_report_mutex.unlock(); }
    crash_report_hold(const crash_report_hold&) = delete;
    crash_report_hold& operator=(const crash_report_hold&) = delete;
};

// Writes the report file for the text and says where on standard error. Async-signal-safe.
void crash_write_report(const char* text, int signal_number, int signal_code, const char* detail)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const int64_t seconds = now.tv_sec;
    int64_t days = seconds / 86400;
    int64_t second_of_day = seconds % 86400;
    if (second_of_day < 0) {
        second_of_day += 86400;
        --days;
    }
    int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    crash_civil_from_days(days, year, month, day);
    crash_text name;
    crash_add_report_name(name, year, month, day, static_cast<unsigned>(second_of_day / 3600),
                          static_cast<unsigned>(second_of_day / 60 % 60), static_cast<unsigned>(second_of_day % 60));

    const int fd = ::open(name.text, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        crash_text head;
        head.add(vesk::log_manager::version_text);
        head.add(" crash report\nProcess : ");
        head.add_decimal(static_cast<uint64_t>(::getpid()));
        head.add("\nThread : ");
        head.add_decimal(static_cast<uint64_t>(::syscall(SYS_gettid)));
        if (signal_number != 0) {
            head.add("\nSignal : ");
            head.add_decimal(static_cast<uint64_t>(signal_number));
            head.add(" (code ");
            if (signal_code < 0) {
                head.add("-");
                head.add_decimal(static_cast<uint64_t>(-static_cast<int64_t>(signal_code)));
            } else {
                head.add_decimal(static_cast<uint64_t>(signal_code));
            }
            head.add(")");
        }
        crash_write_all(fd, head.text, head.length);
        crash_write_text(fd, text);
        if (detail != nullptr && detail[0] != '\0') {
            crash_write_text(fd, "\nMessage : ");
            crash_write_text(fd, detail);
        }
        crash_write_text(fd, "\nBacktrace :\n");
        void* frames[64];
        const int count = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, count, fd);
        ::close(fd);
    }

    crash_text line;
    line.add("Sorvel had a fault it cannot recover from (");
    line.add(signal_number != 0 ? "signal " : "uncaught exception");
    if (signal_number != 0)
        line.add_decimal(static_cast<uint64_t>(signal_number));
    line.add("). ");
    if (fd >= 0) {
        line.add("Crash report: ");
        char folder[256];
        if (::getcwd(folder, sizeof folder) != nullptr) {
            line.add(folder);
            line.add("/");
        }
        line.add(name.text);
    } else {
        line.add("The crash report ");
        line.add(name.text);
        line.add(" could not be written in the working folder");
    }
    line.add("\n");
    crash_write_all(STDERR_FILENO, line.text, line.length);
}

extern "C" void crash_on_best_effort_timeout(int)
{
    ::_exit(exit_fatal);
}

// The reporter: a thread that waits for the text of a fault on a pipe and reports it in a normal context
// (the log and the event log allocate and lock, which a signal handler must not). The faulting thread writes
// the text and waits; the reporter ends the process. -1: no reporter (the handler then ends the process).
std::atomic<int> crash_reporter_pipe{-1};

void crash_reporter_main(int read_end)
{
    crash_text message;
    for (;;) {
        const ssize_t got = ::read(read_end, message.text, sizeof message.text);
        if (got > 0)
            break;
        if (got < 0 && errno == EINTR)
            continue;
        return; // the write end is gone: nothing to report any more
    }
    message.text[sizeof message.text - 1] = '\0';
    report_exception(message.text, false);
    ::_exit(exit_fatal);
}

// After the report file: the log, the event log and the ending, on the reporter thread and bounded in time;
// the faulting thread only writes the text to the reporter's pipe and waits, which is safe in a handler.
[[noreturn]] void crash_finish_after_fault(const crash_text& text)
{
    struct sigaction timeout {};
    timeout.sa_handler = crash_on_best_effort_timeout;
    sigemptyset(&timeout.sa_mask);
    ::sigaction(SIGALRM, &timeout, nullptr);
    ::alarm(crash_best_effort_seconds);
    const int reporter = crash_reporter_pipe.load();
    if (!crash_log_available.load() || reporter < 0 || ::write(reporter, text.text, text.length + 1) <= 0)
        ::_exit(exit_fatal);
    for (;;) {
        const timespec pause{1, 0};
        ::nanosleep(&pause, nullptr);
    }
}

extern "C" void crash_on_fault_signal(int signal_number, siginfo_t* info, void* context)
{
    crash_report_mutex.lock();
    // A signal sent by a process (kill, raise) carries no faulting address: the fields hold the sender.
    const bool sent = info == nullptr || info->si_code <= 0;
    const auto address = sent ? uintptr_t{0} : reinterpret_cast<uintptr_t>(info->si_addr);
    bool writing = false;
#if defined(__x86_64__)
    // The page-fault error code: bit 1 set for a write.
    if (!sent && context != nullptr && signal_number == SIGSEGV)
        writing = (static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_ERR] & 2) != 0;
#else
    static_cast<void>(context);
#endif
    const uintptr_t stack_low = crash_main_stack_low.load();
    const bool overflow =
        signal_number == SIGSEGV && stack_low != 0 && address < stack_low && address + crash_guard_span >= stack_low;
    const int signal_code = info != nullptr ? info->si_code : 0;
    const uint32_t code = exception_code_of_signal(signal_number, signal_code, overflow);
    crash_text text;
    crash_add_report_text(text, true, code, writing, address);
    crash_text sender;
    if (sent && info != nullptr) {
        sender.add("sent by process ");
        sender.add_decimal(static_cast<uint64_t>(info->si_pid));
    }
    crash_write_report(text.text, signal_number, signal_code, sender.length > 0 ? sender.text : nullptr);
    // The report file is written: the lock goes to the reporter, whose ending takes it (a second thread that
    // faults meanwhile writes its own report file first, then waits like this one).
    crash_report_mutex.unlock();
    crash_finish_after_fault(text);
}

void crash_on_terminate()
{
    std::string message = "an exception of unknown type";
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& error) {
            message = error.what();
        } catch (...) {
        }
    } else {
        message = "std::terminate without an exception";
    }
    crash_record record;
    record.code = crash_code_cpp_exception;
    record.detail = message;
    crash_report_filter(&record);
    ::_exit(exit_fatal);
}

// Restores the default handling of the fault signals: after a restart has begun, a second fault in the dying
// process is not reported again.
void crash_remove_handlers()
{
    for (const int number : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        std::signal(number, SIG_DFL);
}

crash_endings crash_endings_now()
{
    std::lock_guard<std::mutex> lock(crash_endings_mutex);
    return crash_current_endings.finish ? crash_current_endings : default_crash_endings();
}

} // namespace

std::string exception_name(uint32_t code, bool writing, uint64_t address)
{
    crash_text text;
    crash_add_name(text, code, writing, address);
    return text.text;
}

std::string crash_report_text(const crash_record* record)
{
    if (record == nullptr)
        return {};
    crash_text text;
    crash_add_report_text(text, record->has_record, record->code, record->writing, record->address);
    return text.text;
}

std::string crash_report_name(const std::tm& utc)
{
    crash_text name;
    crash_add_report_name(name, utc.tm_year + 1900, static_cast<unsigned>(utc.tm_mon + 1),
                          static_cast<unsigned>(utc.tm_mday), static_cast<unsigned>(utc.tm_hour),
                          static_cast<unsigned>(utc.tm_min), static_cast<unsigned>(utc.tm_sec));
    return name.text;
}

uint32_t exception_code_of_signal(int signal_number, int signal_code, bool stack_overflow)
{
    switch (signal_number) {
    case SIGSEGV: return stack_overflow ? 0xC00000FDu : 0xC0000005u;
    case SIGBUS: return signal_code == BUS_ADRALN ? 0x80000002u : 0xC0000006u;
    case SIGILL: return signal_code == ILL_PRVOPC || signal_code == ILL_PRVREG ? 0xC0000096u : 0xC000001Du;
    case SIGFPE:
        switch (signal_code) {
        case FPE_INTDIV: return 0xC0000094u;
        case FPE_INTOVF: return 0xC0000095u;
        case FPE_FLTDIV: return 0xC000008Eu;
        case FPE_FLTOVF: return 0xC0000091u;
        case FPE_FLTUND: return 0xC0000093u;
        case FPE_FLTRES: return 0xC000008Fu;
        case FPE_FLTINV: return 0xC0000090u;
        case FPE_FLTSUB: return 0xC000008Cu;
        default: return 0xC0000090u;
        }
    case SIGTRAP: return signal_code == TRAP_TRACE ? 0x80000004u : 0x80000003u;
    case SIGABRT: return crash_code_abort;
    default: return 0;
    }
}

void report_exception(const std::string& text, bool can_continue)
{
    vesk::log_error << text << vesk::log_end();
    const int count = crash_exception_count.fetch_add(1) + 1;
    const int maximum = crash_max_exceptions.load();
    if (can_continue && (count < maximum || maximum < 0)) {
        vesk::log_error << "Exception left before quit : " << (maximum - count) << vesk::log_end();
        return;
    }
    vesk::log_error << "unhandled exception during timer_update() " << vesk::log_end();
    vesk::win32::write_to_event_log(
        crash_source, std::string(vesk::log_manager::version_text) + "had an unhandled exception, exiting...",
        vesk::system::event_log_information);
    const crash_endings endings = crash_endings_now();
    if (crash_restart.load()) {
        vesk::log_error << "Now Restarting" << vesk::log_end();
        if (crash_restart_once.exchange(false)) {
            crash_remove_handlers();
            vesk::log_error << crash_apology << vesk::log_end();
            endings.restart();
        }
        return;
    }
    vesk::log_error << "Now Exiting" << vesk::log_end();
    crash_report_hold hold;
    vesk::log_error << crash_apology << vesk::log_end();
    // The taskbar the design shows again here does not exist on Linux.
    endings.finish(exit_fatal);
}

void crash_report_filter(const crash_record* record)
{
    crash_report_hold hold;
    const std::string text = crash_report_text(record);
    crash_write_report(text.c_str(), record != nullptr ? record->signal_number : 0, 0,
                       record != nullptr ? record->detail.c_str() : nullptr);
    if (!crash_log_available.load())
        ::_exit(exit_fatal);
    const bool can_continue = record == nullptr || !record->has_record || record->continuable;
    report_exception(record != nullptr && !record->detail.empty() ? text + "\nMessage : " + record->detail : text,
                     can_continue);
}

void set_max_exceptions(int maximum)
{
    crash_max_exceptions.store(maximum);
}

int max_exceptions()
{
    return crash_max_exceptions.load();
}

int exception_count()
{
    return crash_exception_count.load();
}

void set_crash_log_available(bool available)
{
    crash_log_available.store(available);
}

void set_crash_restart(bool restart)
{
    crash_restart.store(restart);
}

bool install_crash_handlers()
{
    // backtrace loads its unwinder on first use, which allocates: do that now, not inside a fault.
    void* frame[1];
    static_cast<void>(::backtrace(frame, 1));

    pthread_attr_t attributes;
    if (::pthread_getattr_np(::pthread_self(), &attributes) == 0) {
        void* low = nullptr;
        size_t size = 0;
        if (::pthread_attr_getstack(&attributes, &low, &size) == 0)
            crash_main_stack_low.store(reinterpret_cast<uintptr_t>(low));
        ::pthread_attr_destroy(&attributes);
    }

    // The alternate stack lives for the rest of the process.
    static std::array<char, 256 * 1024> alternate_stack;
    stack_t stack{};
    stack.ss_sp = alternate_stack.data();
    stack.ss_size = alternate_stack.size();
    bool installed = ::sigaltstack(&stack, nullptr) == 0;

    struct sigaction action {};
    action.sa_sigaction = crash_on_fault_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int number : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        installed = ::sigaction(number, &action, nullptr) == 0 && installed;
    std::set_terminate(crash_on_terminate);

    int ends[2] = {-1, -1};
    if (crash_reporter_pipe.load() < 0 && ::pipe2(ends, O_CLOEXEC) == 0) {
        crash_reporter_pipe.store(ends[1]);
        std::thread(crash_reporter_main, ends[0]).detach();
    }
    return installed && crash_reporter_pipe.load() >= 0;
}

void set_crash_endings(crash_endings endings)
{
    std::lock_guard<std::mutex> lock(crash_endings_mutex);
    crash_current_endings = std::move(endings);
}

crash_endings default_crash_endings()
{
    crash_endings endings;
    endings.finish = [](int code) {
        vesk::system::system_tools::flush_log_before_exit();
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(code);
    };
    endings.restart = [] {
        namespace tools = vesk::system::system_tools;
        tools::spawn_restart_launcher(tools::default_restart_launcher(), static_cast<int>(::getpid()),
                                      tools::get_executable_path(), tools::own_arguments());
        tools::flush_log_before_exit();
        std::fflush(stdout);
        ::_exit(exit_fatal);
    };
    return endings;
}

} // namespace sorvel

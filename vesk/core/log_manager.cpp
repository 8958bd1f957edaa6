#include "vesk/core/log_manager.h"

#include "vesk/core/assert.h"
#include "vesk/core/config_singleton.h"
#include "vesk/core/string_utils.h"
#include "vesk/timing/clock/clocks.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <istream>
#include <limits>
#include <ostream>
#include <system_error>

#include <fcntl.h>
#if defined(__x86_64__)
#include <x86intrin.h>
#endif
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk {

namespace log_manager_detail {

// Lines that could not be appended are kept for the next round up to this size; past it the oldest go, so
// a log folder that stays unwritable cannot eat the memory of a running show.
constexpr size_t max_unwritten_bytes = 16u * 1024u * 1024u;
// More days than this mean "never": the threshold would fall before the calendar starts.
constexpr uint64_t max_expiration_days = 36600;

std::mutex& statics_mutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& log_folder()
{
    static std::string folder = ".";
    return folder;
}

log_file_options& next_options()
{
    static log_file_options options;
    return options;
}

log_file_options current_options()
{
    std::lock_guard<std::mutex> lock(statics_mutex());
    return next_options();
}

void append_two_digits(std::string& out, int value)
{
    if (value < 0 || value > 99) {
        out += std::to_string(value);
        return;
    }
    out += static_cast<char>('0' + value / 10);
    out += static_cast<char>('0' + value % 10);
}

// The file name without its extension: "log.txt" gives "log".
std::string file_stem(const std::string& file_name)
{
    const auto dot = file_name.rfind('.');
    return dot == std::string::npos ? file_name : file_name.substr(0, dot);
}

// "_2022-05-31_14h05m09s"
std::string date_suffix(const timing::date_time& t)
{
    std::string suffix = "_";
    suffix += std::to_string(t.year);
    suffix += '-';
    append_two_digits(suffix, t.month);
    suffix += '-';
    append_two_digits(suffix, t.day);
    suffix += '_';
    append_two_digits(suffix, t.hour);
    suffix += 'h';
    append_two_digits(suffix, t.minute);
    suffix += 'm';
    append_two_digits(suffix, t.second);
    suffix += 's';
    return suffix;
}

std::string join_path(const std::string& folder, const std::string& name)
{
    std::string path = folder;
    while (!path.empty() && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    if (path.empty())
        return folder.empty() ? name : "/" + name;
    return path + "/" + name;
}

bool all_digits(const std::string& text, size_t from, size_t count)
{
    if (from + count > text.size())
        return false;
    for (size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

// True for the names this system gives its log files: the stem, a date suffix and ".txt"
// (log_2022-05-31_14h05m09s.txt), and the batch file "__tmp_" + file name that earlier versions left.
bool is_own_log_file(const std::string& name, const std::string& file_name)
{
    if (name == "__tmp_" + file_name)
        return true;
    const std::string stem = file_stem(file_name) + "_";
    if (name.compare(0, stem.size(), stem) != 0)
        return false;
    // YYYY (four digits or more), then "-MM-DD_HHhMMmSSs.txt".
    const auto dash = name.find('-', stem.size());
    if (dash == std::string::npos || dash < stem.size() + 4 || !all_digits(name, stem.size(), dash - stem.size()))
        return false;
    const std::string rest = name.substr(dash);
    return rest.size() == 20 && rest[0] == '-' && all_digits(rest, 1, 2) && rest[3] == '-' && all_digits(rest, 4, 2) &&
           rest[6] == '_' && all_digits(rest, 7, 2) && rest[9] == 'h' && all_digits(rest, 10, 2) && rest[12] == 'm' &&
           all_digits(rest, 13, 2) && rest[15] == 's' && rest.compare(16, 4, ".txt") == 0;
}

struct own_log_file {
    std::string path;
    int64_t modified = 0; // last write, seconds since the epoch
    uint64_t size = 0;
};

// The system's own log files in the folder, regular files only: a link under a log name is never followed
// nor deleted.
std::vector<own_log_file> own_log_files(const std::string& folder, const std::string& file_name)
{
    std::vector<own_log_file> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!is_own_log_file(name, file_name))
            continue;
        std::string path = join_path(folder, name);
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        files.push_back({std::move(path), static_cast<int64_t>(info.st_mtime), static_cast<uint64_t>(info.st_size)});
    }
    return files;
}

const char* level_text(int32_t level)
{
    switch (level) {
    case log_level::info: return "INFO";
    case log_level::warning: return "WARNING";
    case log_level::error: return "ERROR";
    case log_level::debug: return "DEBUG";
    case log_level::android: return "ANDROID";
    default: return "";
    }
}

// Where the parts of a line lie, from the line's start.
struct line_layout {
    size_t module_length = 0;
    size_t text_offset = 0;
};

// Writes value as two digits (more when it needs them) at out; returns the end.
char* put_two_digits(char* out, int value)
{
    if (value < 0 || value > 99)
        return std::to_chars(out, out + 8, value).ptr;
    out[0] = static_cast<char>('0' + value / 10);
    out[1] = static_cast<char>('0' + value % 10);
    return out + 2;
}

char* put_text(char* out, std::string_view text)
{
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// Appends a line (without line break) to out: the module is module_prefix followed by module. The part
// between the module and the text is put together on the stack and appended at once.
line_layout append_line(std::string& out, std::string_view module_prefix, std::string_view module, int32_t level,
                        const timing::date_time& time, std::string_view text)
{
    // "] - " + the longest level text + " - " + date and time of 16-bit fields + " : "
    char middle[96];
    char* p = put_text(middle, "] - ");
    p = put_text(p, level_text(level));
    p = put_text(p, " - ");
    p = std::to_chars(p, p + 8, time.year).ptr;
    *p++ = '/';
    p = put_two_digits(p, time.month);
    *p++ = '/';
    p = put_two_digits(p, time.day);
    p = put_text(p, " - ");
    p = put_two_digits(p, time.hour);
    *p++ = ':';
    p = put_two_digits(p, time.minute);
    *p++ = ':';
    p = put_two_digits(p, time.second);
    p = put_text(p, " : ");

    const auto middle_length = static_cast<size_t>(p - middle);
    const size_t start = out.size();
    out.reserve(start + 1 + module_prefix.size() + module.size() + middle_length + text.size() + 1);
    out += '[';
    out += module_prefix;
    out += module;
    line_layout layout;
    layout.module_length = out.size() - start - 1;
    out.append(middle, middle_length);
    layout.text_offset = out.size() - start;
    out += text;
    return layout;
}

// A count that only moves forward, read cheaply, that orders lines of different threads: the processor's
// time-stamp counter on x86-64 (invariant on current processors; where the kernel keeps its own clock on
// it, as it does when the counters of all cores agree, a line logged after another thread's line, as seen
// through any synchronisation, gets the larger count), the monotonic clock elsewhere. The fence keeps the
// read after what the thread did before. A thread's own lines keep their order whatever it reads.
uint64_t order_stamp()
{
#if defined(__x86_64__)
    _mm_lfence();
    return __rdtsc();
#else
    return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

void print_standard_output(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// The length of the first bytes of text[0, size) that fit in max_bytes without cutting a UTF-8 sequence.
size_t utf8_prefix_length(std::string_view text, size_t size, size_t max_bytes)
{
    if (size <= max_bytes)
        return size;
    size_t length = max_bytes;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0u) == 0x80u)
        --length;
    return length;
}

// A name written on a line of its own must not break that line.
std::string single_line(std::string text)
{
    for (char& c : text) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return text;
}

std::string trimmed_thread_name(const std::string& name)
{
    // The kernel keeps 15 characters of a thread's name.
    return name.substr(0, 15);
}

} // namespace log_manager_detail

log_manager::log_manager()
    : options_(log_manager_detail::current_options()),
      max_num_messages_per_log_level_(options_.max_num_messages_per_log_level),
      thread_name_("log_file: " + options_.file_name)
{
    {
        std::lock_guard<std::recursive_mutex> lock(file_mutex_);
        open_log_file();
    }
    // No assertion here: a report would log, and logging from the constructor creates the manager anew.
    try {
        writer_ = std::thread([this] { run(); });
        // Its id is known once the constructor returns, so start-up can register it with the profiler.
        std::unique_lock<std::mutex> lock(wake_mutex_);
        wake_.wait_for(lock, std::chrono::seconds(5), [this] { return writer_thread_id_.load() != 0; });
    } catch (const std::system_error& error) {
        log_manager_detail::print_standard_output(std::string("Error: \nthe log writer thread could not be started (") +
                                                  error.what() + "); lines are written only by flush\n");
    }
}

log_manager::~log_manager()
{
    stop();
}

uint64_t log_manager::now_ms() const
{
    return options_.milliseconds ? options_.milliseconds() : timing::get_milliseconds64();
}

void log_manager::set_log_directory(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(log_manager_detail::statics_mutex());
    log_manager_detail::log_folder() = folder;
}

std::string log_manager::log_directory()
{
    std::lock_guard<std::mutex> lock(log_manager_detail::statics_mutex());
    return log_manager_detail::log_folder();
}

void log_manager::set_options(const log_file_options& options)
{
    std::lock_guard<std::mutex> lock(log_manager_detail::statics_mutex());
    log_manager_detail::next_options() = options;
}

log_file_options log_manager::options()
{
    return log_manager_detail::current_options();
}

std::string log_manager::level_name(int32_t level)
{
    return log_manager_detail::level_text(level);
}

std::string log_manager::format_line(const log_entry& entry)
{
    std::string line;
    line.reserve(entry.module.size() + entry.text.size() + 48);
    log_manager_detail::append_line(line, {}, entry.module, entry.level, entry.time, entry.text);
    return line;
}

log_entry log_manager::parse_line(const std::string& line)
{
    log_entry entry;
    entry.id = next_entry_id_.fetch_add(1);
    const auto size = static_cast<int64_t>(line.size());

    const auto level_start = line.find("] - ");
    const int64_t p = level_start == std::string::npos ? -1 : static_cast<int64_t>(level_start);
    if (p + 4 >= size) {
        entry.level = -1;
    } else {
        const auto from = static_cast<size_t>(p + 4);
        const auto dash = line.find('-', from);
        std::string word;
        if (dash == std::string::npos)
            word = line.substr(from);
        else if (dash > from)
            word = line.substr(from, dash - 1 - from);
        if (word == "INFO")
            entry.level = log_level::info;
        else if (word == "WARNING")
            entry.level = log_level::warning;
        else if (word == "ERROR")
            entry.level = log_level::error;
        else if (word == "DEBUG")
            entry.level = log_level::debug;
        else
            entry.level = log_level::android;
    }

    const auto colon_pieces = string_utils::split(line, ':');
    if (colon_pieces.size() >= 3) {
        const size_t text_start = colon_pieces[0].size() + colon_pieces[1].size() + colon_pieces[2].size() + 4;
        if (text_start < line.size())
            entry.text = line.substr(text_start);
    }

    const auto open = line.find('[');
    const auto close = line.find(']');
    const int64_t b = open == std::string::npos ? -1 : static_cast<int64_t>(open);
    if (close != std::string::npos && static_cast<int64_t>(close) != b + 1 && b + 1 < size) {
        const auto c = static_cast<int64_t>(close);
        if (c > b)
            entry.module = line.substr(static_cast<size_t>(b + 1), static_cast<size_t>(c - b - 1));
        else
            entry.module = line.substr(static_cast<size_t>(b + 1));
    }

    const auto dash_pieces = string_utils::split(line, '-');
    if (dash_pieces.size() >= 4) {
        const auto date = string_utils::split(dash_pieces[2], '/');
        if (date.size() >= 3) {
            entry.time.year = static_cast<int16_t>(string_utils::to_int(date[0]));
            entry.time.month = static_cast<int16_t>(string_utils::to_int(date[1]));
            entry.time.day = static_cast<int16_t>(string_utils::to_int(date[2]));
        }
        const auto time = string_utils::split(dash_pieces[3], ':');
        if (time.size() >= 3) {
            entry.time.hour = static_cast<int16_t>(string_utils::to_int(time[0]));
            entry.time.minute = static_cast<int16_t>(string_utils::to_int(time[1]));
            entry.time.second = static_cast<int16_t>(string_utils::to_int(time[2]));
        }
    }
    return entry;
}

void log_manager::log(const std::string& text, int32_t& level, const std::string& module, const timing::date_time& time)
{
    // The level and the enable flag come first, so a dropped message costs nothing more.
    if (is_dropped_level(level) || disabled_.load(std::memory_order_relaxed))
        return;

    // Rooted module: none is the root; a name that does not begin like the root goes under it.
    std::string_view prefix;
    std::string_view name = module;
    if (module.empty()) {
        name = root_module_;
    } else if (module.compare(0, root_module_.size(), root_module_) != 0) {
        prefix = rooted_prefix_;
    }

    // The line is formatted on the caller's thread straight into the thread's own queue.
    const uint64_t stamp = log_manager_detail::order_stamp();
    log_thread_queue& queue = queues_.local();
    bool wake = false;
    std::string forwarded;
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        // Checked again under the queue's lock: stop() sets the flag before its last round takes this lock,
        // so nothing enters a queue after the last round has emptied it.
        if (disabled_.load())
            return;
        if (queue.text.size() >= options_.max_queued_bytes_per_thread) {
            ++queue.refused;
            return;
        }
        const size_t start = queue.text.size();
        const auto layout = log_manager_detail::append_line(queue.text, prefix, name, level, time, text);
        queue.text += '\n';
        queue.lines.push_back({stamp, time, queue.text.size(), layout.module_length, layout.text_offset, level});
        wake = queue.text.size() >= options_.max_queued_bytes_per_thread / 4;
        if (forward_enabled_.load(std::memory_order_relaxed)) {
            const std::string_view line = std::string_view(queue.text).substr(start);
            forwarded =
                line.substr(0, log_manager_detail::utf8_prefix_length(line, line.size() - 1, max_forwarded_line_bytes));
        }
    }
    if (wake && !early_wake_.load(std::memory_order_relaxed))
        wake_writer_early();

    if (!forwarded.empty()) {
        std::lock_guard<std::mutex> lock(network_mutex_);
        if (outgoing_lines_.size() < max_outgoing_lines)
            outgoing_lines_.push_back(std::move(forwarded));
        else
            dropped_outgoing_lines_.fetch_add(1, std::memory_order_relaxed);
    }
}

void log_manager::wake_writer_early()
{
    if (early_wake_.exchange(true))
        return;
    {
        std::lock_guard<std::mutex> lock(wake_mutex_);
    }
    wake_.notify_all();
}

void log_manager::collect_queued_lines()
{
    const auto& taken = queues_.take();
    if (taken.empty())
        return;
    const int32_t cap = max_num_messages_per_log_level_;
    // Only the newest lines of each level can stay on screen: older ones of this collection are counted
    // and their modules noted, but no entry is built for them.
    std::array<int64_t, log_level_all> later_of_level{};
    for (const auto& queue : taken) {
        for (const auto& line : queue->taken_lines)
            ++later_of_level[static_cast<size_t>(line.level)];
    }
    std::array<int32_t, log_level_all> shown_counts{};
    for (const auto& entry : messages_) {
        if (entry.level >= 0 && entry.level < log_level_all)
            ++shown_counts[static_cast<size_t>(entry.level)];
    }
    queues_.for_each_merged([&](std::string_view line, const queued_log_line& queued) {
        writer_queue_.append(line);
        const bool shown = later_of_level[static_cast<size_t>(queued.level)]-- <= cap;
        accept_line(line, queued, shown, shown_counts);
    });

    for (const auto& queue : taken) {
        if (queue->taken_refused == 0)
            continue;
        refused_lines_ += queue->taken_refused;
        const std::string text = std::to_string(queue->taken_refused) + " log lines of thread " +
                                 std::to_string(queue->thread_id) +
                                 " were dropped: it logged faster than the log writer could write them. Log "
                                 "less often there (log_every or log_once).";
        queued_log_line queued;
        queued.time = timing::date_time::now();
        queued.level = log_level::warning;
        const size_t start = writer_queue_.size();
        const auto layout =
            log_manager_detail::append_line(writer_queue_, rooted_prefix_, "log", queued.level, queued.time, text);
        writer_queue_ += '\n';
        queued.module_length = layout.module_length;
        queued.text_offset = layout.text_offset;
        accept_line(std::string_view(writer_queue_).substr(start), queued, true, shown_counts);
    }
    queues_.release();
    VESK_ASSERT(messages_.size() <= static_cast<size_t>(log_level_all * max_num_messages_per_log_level_));
}

void log_manager::accept_line(std::string_view line, const queued_log_line& queued, bool shown,
                              std::array<int32_t, log_level_all>& shown_counts)
{
    // Ids are taken in the order of the display list, so a refresh that shows everything after the last
    // id it saw misses nothing.
    const int64_t id = next_entry_id_.fetch_add(1, std::memory_order_relaxed);
    const std::string_view module = line.substr(1, queued.module_length);
    if (module != last_known_module_) {
        const auto known = std::lower_bound(known_modules_.begin(), known_modules_.end(), module);
        if (known == known_modules_.end() || *known != module) {
            known_modules_.insert(known, std::string(module));
            std::string name(module);
            for (auto dot = name.rfind('.'); dot != std::string::npos; dot = name.rfind('.')) {
                name.erase(dot);
                const auto parent = std::lower_bound(known_modules_.begin(), known_modules_.end(), name);
                if (parent != known_modules_.end() && *parent == name)
                    break;
                known_modules_.insert(parent, name);
            }
        }
        last_known_module_ = module;
    }
    const auto level_index = static_cast<size_t>(queued.level);
    ++level_counts_[level_index];
    if (!shown)
        return;
    log_entry entry;
    entry.id = id;
    entry.time = queued.time;
    entry.module = module;
    entry.level = queued.level;
    entry.text = line.substr(queued.text_offset, line.size() - 1 - queued.text_offset);
    messages_.push_back(std::move(entry));
    if (++shown_counts[level_index] > max_num_messages_per_log_level_) {
        auto oldest = std::find_if(messages_.begin(), messages_.end(),
                                   [&](const log_entry& e) { return e.level == queued.level; });
        if (oldest != messages_.end()) {
            messages_.erase(oldest);
            --shown_counts[level_index];
        }
    }
}

void log_manager::stop()
{
    std::lock_guard<std::mutex> stop_lock(stop_mutex_);
    {
        std::lock_guard<std::mutex> lock(manager_mutex_);
        disabled_.store(true);
    }
    {
        std::lock_guard<std::mutex> lock(wake_mutex_);
        running_.store(false);
    }
    wake_.notify_all();
    if (writer_.joinable() && writer_.get_id() != std::this_thread::get_id())
        writer_.join();
    // Nothing is queued after the writer's last round; this round matters only when the writer never ran.
    write_round();
}

bool log_manager::flush()
{
    return write_round();
}

void log_manager::run()
{
    {
        std::lock_guard<std::mutex> lock(wake_mutex_);
        writer_thread_id_.store(current_thread_id());
    }
    wake_.notify_all();
    ::pthread_setname_np(::pthread_self(), log_manager_detail::trimmed_thread_name(thread_name_).c_str());
    for (;;) {
        // Read before the round's swap: when stop() has already cleared it, every accepted entry is in the
        // queue by now and this round is the last one.
        const bool last_round = !running_.load();
        write_round();
        if (last_round)
            break;
        std::unique_lock<std::mutex> lock(wake_mutex_);
        wake_.wait_for(lock, std::chrono::milliseconds(std::max(options_.writer_period_ms, 1)),
                       [this] { return !running_.load() || early_wake_.load(); });
        early_wake_.store(false);
    }
}

bool log_manager::write_round()
{
    std::lock_guard<std::recursive_mutex> file_lock(file_mutex_);
    batch_text_.clear();
    {
        std::lock_guard<std::mutex> lock(manager_mutex_);
        collect_queued_lines();
        batch_text_.swap(writer_queue_);
    }
    bool written = true;
    if (!batch_text_.empty() || !unwritten_.empty())
        written = write_batch();
    // A burst leaves big buffers behind; let them go once it is over.
    constexpr size_t keep_capacity = 4u * 1024u * 1024u;
    if (batch_text_.capacity() > keep_capacity && batch_text_.size() < keep_capacity / 4)
        std::string().swap(batch_text_);
    remove_expired_files();
    return written;
}

void log_manager::open_log_file()
{
    std::lock_guard<std::recursive_mutex> lock(file_mutex_);
    log_folder_ = log_directory();
    log_start_ = options_.wall_clock ? options_.wall_clock() : timing::date_time::now();
    {
        std::lock_guard<std::mutex> manager_lock(manager_mutex_);
        log_start_copy_ = log_start_;
    }
    const std::string path =
        log_manager_detail::join_path(log_folder_, log_manager_detail::file_stem(options_.file_name)) +
        log_manager_detail::date_suffix(log_start_) + ".txt";
    if (options_.write_standard_output)
        log_manager_detail::print_standard_output("Initializing Log File : " + path + "\n");

    // Opened for appending, never truncated: a file of the same name (a restart within the same second)
    // keeps its lines.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        const int error = errno;
        log_file_error_ = "unable to open log file : " + path + " (" +
                          (error == ELOOP ? std::string("it is a symbolic link, which a log file never follows")
                                          : std::string(std::strerror(error))) +
                          ")";
        log_manager_detail::print_standard_output("Error: \n" + log_file_error_ + "\n");
        return;
    }
    ::close(fd);
    log_file_path_ = path;
    log_file_error_.clear();
    for (const char* text : {version_text, "Beginning of log file."}) {
        int32_t level = log_level::info;
        log(text, level, std::string(), timing::date_time::now());
    }
    remove_oldest_over_bound(log_folder_.empty() ? std::string(".") : log_folder_);
}

std::string log_manager::log_file_path()
{
    std::lock_guard<std::recursive_mutex> lock(file_mutex_);
    return log_file_path_;
}

std::string log_manager::log_file_error()
{
    std::lock_guard<std::recursive_mutex> lock(file_mutex_);
    return log_file_error_;
}

bool log_manager::write_batch()
{
    if (options_.write_standard_output && !batch_text_.empty()) {
        std::fwrite(batch_text_.data(), 1, batch_text_.size(), stdout);
        std::fflush(stdout);
    }
    const std::string* text = &batch_text_;
    if (!unwritten_.empty()) {
        unwritten_ += batch_text_;
        text = &unwritten_;
    }
    if (!append_to_log_file(*text)) {
        if (text == &batch_text_)
            unwritten_ = batch_text_;
        keep_unwritten();
        return false;
    }
    unwritten_.clear();
    check_file_size();
    return true;
}

bool log_manager::append_to_log_file(const std::string& text)
{
    if (text.empty())
        return true;
    if (log_file_path_.empty()) {
        // The file could not be created at start or rotation: try again with a fresh name.
        open_log_file();
        if (log_file_path_.empty())
            return false;
    }
    const auto report = [&](const std::string& what) {
        const int error = errno;
        log_file_error_ = "unable to " + what + " log file : " + log_file_path_ + " (" +
                          (error == ELOOP ? std::string("it is a symbolic link, which a log file never follows")
                                          : std::string(std::strerror(error))) +
                          ")";
        if (!write_failing_) {
            log_manager_detail::print_standard_output("Error: \n" + log_file_error_ +
                                                      "; its lines are kept and written when it works again\n");
        }
        write_failing_ = true;
        return false;
    };
    const int fd = ::open(log_file_path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return report("open");
    struct stat before {};
    const bool have_size = ::fstat(fd, &before) == 0;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = errno;
            // Take back a partial batch so the file never ends in half a line; the whole batch is retried.
            bool taken_back = !have_size || done == 0 || ::ftruncate(fd, before.st_size) == 0;
            static_cast<void>(taken_back);
            ::close(fd);
            errno = error != 0 ? error : EIO;
            return report("write");
        }
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0)
        return report("close");
    if (write_failing_ && options_.write_standard_output)
        log_manager_detail::print_standard_output("Log file writable again : " + log_file_path_ + "\n");
    write_failing_ = false;
    log_file_error_.clear();
    return true;
}

void log_manager::keep_unwritten()
{
    if (unwritten_.size() <= log_manager_detail::max_unwritten_bytes)
        return;
    // Drop the oldest whole lines.
    size_t cut = unwritten_.size() - log_manager_detail::max_unwritten_bytes;
    const auto newline = unwritten_.find('\n', cut);
    cut = newline == std::string::npos ? unwritten_.size() : newline + 1;
    const auto dropped = std::count(unwritten_.begin(), unwritten_.begin() + static_cast<std::ptrdiff_t>(cut), '\n');
    unwritten_.erase(0, cut);
    log_manager_detail::print_standard_output("Error: \n" + std::to_string(dropped) +
                                              " log lines could not be written to the log folder " + log_folder_ +
                                              " and were dropped\n");
}

void log_manager::check_file_size()
{
    const uint64_t now = now_ms();
    if (now - last_size_check_ms_ <= options_.size_check_period_ms)
        return;
    last_size_check_ms_ = now;
    struct stat info {};
    if (::stat(log_file_path_.c_str(), &info) != 0)
        return;
    if (static_cast<uint64_t>(info.st_size) > options_.max_file_size)
        open_log_file();
}

void log_manager::remove_expired_files()
{
    const uint64_t now = now_ms();
    if (now < last_expiry_pass_ms_ + options_.expiry_period_ms)
        return;
    last_expiry_pass_ms_ = now;
    const std::string folder = log_folder_.empty() ? std::string(".") : log_folder_;
    remove_files_past_age(folder);
    // The size bound holds also when files never expire by age.
    remove_oldest_over_bound(folder);
}

void log_manager::remove_files_past_age(const std::string& folder)
{
    // The configured age is read at each pass (it arrives with the project, after the log has started).
    const uint64_t days = config_singleton::instance()->get_log_file_expiration();
    if (days > log_manager_detail::max_expiration_days)
        return;
    timing::date_time threshold = log_start_;
    for (uint64_t i = 0; i < days; ++i)
        threshold = threshold.previous_day();

    for (const auto& file : log_manager_detail::own_log_files(folder, options_.file_name)) {
        if (file.path != log_file_path_ && timing::date_time::from_file_time(file.modified) < threshold)
            ::unlink(file.path.c_str());
    }
}

void log_manager::remove_oldest_over_bound(const std::string& folder)
{
    if (options_.max_folder_bytes == 0)
        return;
    using log_manager_detail::own_log_file;
    std::vector<own_log_file> files = log_manager_detail::own_log_files(folder, options_.file_name);
    uint64_t total = 0;
    for (const auto& file : files)
        total += file.size;
    if (total <= options_.max_folder_bytes)
        return;
    // The current file counts towards the total but is never a candidate.
    std::erase_if(files, [&](const own_log_file& file) { return file.path == log_file_path_; });
    // Oldest first: the last write, then the dated name.
    std::sort(files.begin(), files.end(), [](const own_log_file& a, const own_log_file& b) {
        return a.modified != b.modified ? a.modified < b.modified : a.path < b.path;
    });
    size_t removed = 0;
    for (const auto& file : files) {
        if (total <= options_.max_folder_bytes)
            break;
        if (::unlink(file.path.c_str()) == 0) {
            total -= file.size;
            ++removed;
        }
    }
    if (removed > 0) {
        int32_t level = log_level::info;
        log("The log folder " + folder + " held more than " + std::to_string(options_.max_folder_bytes) +
                " bytes of log files: the " + std::to_string(removed) + " oldest were deleted",
            level, std::string(), timing::date_time::now());
    }
}

uint64_t log_manager::refused_lines()
{
    std::lock_guard<std::mutex> lock(manager_mutex_);
    collect_queued_lines();
    return refused_lines_;
}

bool log_manager::is_known_module(const std::string& name)
{
    std::lock_guard<std::mutex> lock(manager_mutex_);
    collect_queued_lines();
    return std::binary_search(known_modules_.begin(), known_modules_.end(), name);
}

std::vector<std::string> log_manager::known_modules()
{
    std::lock_guard<std::mutex> lock(manager_mutex_);
    collect_queued_lines();
    return known_modules_;
}

std::vector<log_entry> log_manager::messages()
{
    std::lock_guard<std::mutex> lock(manager_mutex_);
    collect_queued_lines();
    return {messages_.begin(), messages_.end()};
}

std::array<int32_t, log_level_all> log_manager::level_counts()
{
    std::lock_guard<std::mutex> lock(manager_mutex_);
    collect_queued_lines();
    return level_counts_;
}

void log_manager::set_local_server(const std::string& name)
{
    std::lock_guard<std::mutex> lock(manager_mutex_);
    local_server_ = name;
}

std::string log_manager::local_server()
{
    std::lock_guard<std::mutex> lock(manager_mutex_);
    return local_server_;
}

std::vector<std::string> log_manager::take_outgoing_lines()
{
    std::vector<std::string> lines;
    std::lock_guard<std::mutex> lock(network_mutex_);
    lines.swap(outgoing_lines_);
    return lines;
}

timing::date_time log_manager::log_start()
{
    std::lock_guard<std::mutex> lock(manager_mutex_);
    return log_start_copy_;
}

void log_manager::update_active_clients(const active_client_map& clients)
{
    std::lock_guard<std::mutex> lock(manager_mutex_);
    if (active_clients_.empty()) {
        active_clients_ = clients;
        clients_changed_ = true;
        return;
    }
    active_client_map remaining = clients;
    for (auto it = active_clients_.begin(); it != active_clients_.end();) {
        const auto found = remaining.find(it->first);
        if (found == remaining.end()) {
            it = active_clients_.erase(it);
            clients_changed_ = true;
            continue;
        }
        active_client& existing = it->second;
        const active_client& update = found->second;
        if (update.display_name == existing.display_name && update.address == existing.address) {
            if (update.inactive != existing.inactive) {
                existing.inactive = update.inactive;
                if (existing.inactive)
                    existing.logs_requested = false;
                clients_changed_ = true;
            }
        } else {
            if (!update.display_name.empty() && !update.address.empty()) {
                existing.display_name = update.display_name;
                existing.address = update.address;
                existing.port = update.port;
            }
            clients_changed_ = true;
        }
        remaining.erase(found);
        ++it;
    }
    for (auto& [name, client] : remaining) {
        active_clients_.emplace(name, client);
        clients_changed_ = true;
    }
}

active_client_map log_manager::active_clients()
{
    std::lock_guard<std::mutex> lock(manager_mutex_);
    return active_clients_;
}

bool log_manager::take_clients_changed()
{
    std::lock_guard<std::mutex> lock(manager_mutex_);
    const bool changed = clients_changed_;
    clients_changed_ = false;
    return changed;
}

void log_manager::set_visibility_request_sender(visibility_request_sender sender)
{
    std::lock_guard<std::mutex> lock(manager_mutex_);
    visibility_request_sender_ = std::move(sender);
}

void log_manager::set_server_visibility(const std::string& id_name, bool visible)
{
    if (visible)
        receive_enabled_.store(true);
    visibility_request_sender sender;
    std::string requester;
    {
        std::lock_guard<std::mutex> lock(manager_mutex_);
        sender = visibility_request_sender_;
        requester = local_server_;
    }
    // Called outside the lock: the sender hands a UI event on, which may log.
    if (sender)
        sender(requester, id_name, visible);
}

void log_manager::apply_visibility_request(const std::string& requester, const std::string& target, bool visible)
{
    std::lock_guard<std::mutex> lock(manager_mutex_);
    if (target != local_server_)
        return;
    if (visible)
        forward_enabled_.store(true);
    const auto client = active_clients_.find(requester);
    if (client != active_clients_.end())
        client->second.logs_requested = visible;
}

std::ostream& log_manager::write_logs_module(std::ostream& out)
{
    std::lock_guard<std::mutex> lock(manager_mutex_);
    out << "<logs_module>\n";
    out << "<active_clients_list_size>\n" << active_clients_.size() << "\n</active_clients_list_size>\n";
    for (const auto& [name, client] : active_clients_) {
        out << "<l_iter>\n<active_client>\n<id_name>\n"
            << log_manager_detail::single_line(name) << "\n</id_name>\n<visible>\n"
            << (client.visible ? 1 : 0) << "\n</visible>\n</active_client>\n</l_iter>\n";
    }
    out << "</logs_module>";
    return out;
}

std::istream& log_manager::read_logs_module(std::istream& in)
{
    if (!in)
        return in;
    const auto start = in.tellg();
    std::string token;
    in >> token;
    if (token != "<logs_module>") {
        in.clear();
        in.seekg(start);
        return in;
    }

    // A line of a file written on Windows ends in "\r\n".
    const auto read_line = [&in](std::string& line) {
        if (!std::getline(in, line))
            return false;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return true;
    };

    int32_t active_servers_size = 0;
    int32_t iter = 0;
    while (in && token != "</logs_module>") {
        if (!(in >> token))
            break;
        if (token == "<active_clients_list_size>") {
            in >> active_servers_size;
            in >> token;
            VESK_ASSERT(token == std::string("</active_clients_list_size>"));
        } else if (token == "<active_client>") {
            std::string id_name;
            int32_t visible = 1;
            while (in && token != "</active_client>") {
                if (!(in >> token))
                    break;
                if (token == "<id_name>") {
                    std::string line;
                    while (read_line(line) && line.empty()) {
                    }
                    if (line == "</id_name>") {
                        id_name = "name_not_found";
                    } else {
                        id_name = line;
                        in >> token;
                        VESK_ASSERT(token == std::string("</id_name>"));
                    }
                } else if (token == "<visible>") {
                    in >> visible;
                    in >> token;
                    VESK_ASSERT(token == std::string("</visible>"));
                }
            }
            VESK_ASSERT(token == std::string("</active_client>"));
            if (!in)
                break;
            std::lock_guard<std::mutex> lock(manager_mutex_);
            auto existing = active_clients_.find(id_name);
            if (existing != active_clients_.end()) {
                if (existing->second.visible != (visible != 0))
                    clients_changed_ = true;
                existing->second.visible = visible != 0;
            } else {
                active_client client;
                client.id_name = id_name;
                client.display_name = id_name;
                client.visible = visible != 0;
                active_clients_.emplace(id_name, std::move(client));
                clients_changed_ = true;
            }
            ++iter;
        }
    }
    VESK_ASSERT(iter == active_servers_size);
    return in;
}

// --- Display-list queries of the Logs window and the media views ---------------------------------------------

std::vector<log_entry> log_manager::entries(const std::string& module_prefix, const bit_field<uint32_t>& level_mask)
{
    return entries_since(module_prefix, level_mask, std::numeric_limits<int64_t>::min());
}

std::vector<log_entry> log_manager::entries_since(const std::string& module_prefix,
                                                  const bit_field<uint32_t>& level_mask, int64_t first_id)
{
    int64_t newest_id = -1;
    return entries_since(module_prefix, level_mask, first_id, newest_id);
}

std::vector<log_entry> log_manager::entries_since(const std::string& module_prefix,
                                                  const bit_field<uint32_t>& level_mask, int64_t first_id,
                                                  int64_t& newest_id)
{
    std::deque<log_entry> passing;
    visit_since(module_prefix, level_mask, first_id, newest_id, [&](const log_entry& entry) {
        passing.push_front(entry);
        return true;
    });
    return {passing.begin(), passing.end()};
}

bool log_manager::any_entry_since(const bit_field<uint32_t>& level_mask, int64_t first_id, int64_t& newest_id)
{
    bool found = false;
    visit_since("", level_mask, first_id, newest_id, [&](const log_entry&) {
        found = true;
        return false;
    });
    return found;
}

void log_manager::visit_since(const std::string& module_prefix, const bit_field<uint32_t>& level_mask, int64_t first_id,
                              int64_t& newest_id, const std::function<bool(const log_entry&)>& visit)
{
    const bool every_level = level_mask.get_bit_value(all_levels_bit);
    std::lock_guard<std::mutex> lock(manager_mutex_);
    collect_queued_lines();
    newest_id = messages_.empty() ? -1 : messages_.back().id;
    for (auto it = messages_.rbegin(); it != messages_.rend(); ++it) {
        if (it->id < first_id)
            break;
        if (it->module.compare(0, module_prefix.size(), module_prefix) != 0)
            continue;
        if (!every_level && (it->level < 0 || it->level >= 32 || !level_mask.get_bit_value(uint8_t(it->level))))
            continue;
        if (!visit(*it))
            break;
    }
}

std::vector<std::string> log_manager::module_names()
{
    return known_modules();
}

void log_manager::clear_messages()
{
    std::lock_guard lock(manager_mutex_);
    // Lines logged before the clear are cleared too, also those still waiting in their threads' queues.
    collect_queued_lines();
    messages_.clear();
    level_counts_.fill(0);
}

bool log_manager::set_client_visible(const std::string& id_name, bool visible)
{
    std::lock_guard lock(manager_mutex_);
    const auto found = active_clients_.find(id_name);
    if (found == active_clients_.end() || id_name == local_server_ || found->second.inactive)
        return false;
    found->second.visible = visible;
    return true;
}

void log_manager::set_logs_requested(const std::string& id_name, bool requested)
{
    std::lock_guard lock(manager_mutex_);
    const auto found = active_clients_.find(id_name);
    if (found != active_clients_.end())
        found->second.logs_requested = requested;
}

} // namespace vesk

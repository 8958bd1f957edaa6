#include "vesk/monitoring/profiler_recorder.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/monitoring/monitoring_folder.h"
#include "vesk/monitoring/profile_json.h"
#include "vesk/timing/clock/clocks.h"
#include "vesk/timing/clock/date_time.h"
#include "vesk/timing/time.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vesk::monitoring {

namespace profiler_recorder_detail {

// "profiler_session_" and the high-resolution millisecond clock read as a time value, in the engine's time
// text with '_' for ':'.
std::string session_base_name()
{
    std::string clock_text = timing::time(static_cast<double>(timing::get_time_ms())).to_string();
    std::replace(clock_text.begin(), clock_text.end(), ':', '_');
    return "profiler_session_" + clock_text;
}

std::string folder_join(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + '/' + name;
}

// The data file's path: the header's file name cut at its last '.', then ".pmrd".
std::string data_path_of(const std::string& header_path)
{
    const size_t slash = header_path.find_last_of('/');
    const size_t dot = header_path.find_last_of('.');
    const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (has_extension ? header_path.substr(0, dot) : header_path) + ".pmrd";
}

// A line's number by the stream's number reading; a line without one gives 0.
template <class T>
T number_of(const std::string& line)
{
    std::istringstream stream(line);
    T value{};
    if (!(stream >> value))
        return T{};
    return value;
}

bool read_line(std::istream& stream, std::string& line)
{
    return static_cast<bool>(std::getline(stream, line));
}

} // namespace profiler_recorder_detail

profiler_recorder::~profiler_recorder()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (data_file_)
        data_file_->close();
}

bool profiler_recorder::start()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (recording_.load())
        return false;
    const std::string folder = get_monitoring_folder();
    if (folder.empty())
        return false;
    const std::string base = profiler_recorder_detail::session_base_name();
    auto file = std::make_unique<exclusive_file>();
    std::string name;
    bool created = false;
    for (int attempt = 1; attempt <= 1000 && !created; ++attempt) {
        name = attempt == 1 ? base : base + "_" + std::to_string(attempt);
        std::error_code error;
        // A header of that name belongs to an earlier recording even when its data file is gone.
        if (std::filesystem::exists(profiler_recorder_detail::folder_join(folder, name + ".pmr"), error))
            continue;
        switch (file->create(profiler_recorder_detail::folder_join(folder, name + ".pmrd"))) {
        case exclusive_file::create_result::created: created = true; break;
        case exclusive_file::create_result::exists: break;
        case exclusive_file::create_result::failed:
            log_error << log_module("monitoring") << "profiler_recorder::start() - " << file->error()
                      << ". The recording was not started: check that the monitoring folder is writable." << log_end();
            return false;
        }
    }
    if (!created) {
        log_error << log_module("monitoring") << "profiler_recorder::start() - no free recording name for \"" << base
                  << "\" in \"" << folder << "\". The recording was not started: move old recordings away."
                  << log_end();
        return false;
    }
    if (data_file_)
        data_file_->close();
    data_file_ = std::move(file);
    data_path_ = profiler_recorder_detail::folder_join(folder, name + ".pmrd");
    header_path_ = profiler_recorder_detail::folder_join(folder, name + ".pmr");
    session_ = std::make_unique<session>();
    session_->header.start = timing::date_time::now().time_to_string();
    recording_.store(true);
    return true;
}

std::shared_ptr<profiler_data_header> profiler_recorder::register_section(const section_item& item)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return register_section_locked(item, 0);
}

std::shared_ptr<profiler_data_header> profiler_recorder::register_section_locked(const section_item& item, int depth)
{
    const section_item* parent = item.parent_item();
    // The view's items nest as deep as the hierarchies it received, which the message reader bounds.
    if (parent == nullptr || !session_ || depth > profile_json::max_depth)
        return nullptr;
    auto found = session_->nodes.find(item.item_signature());
    if (found != session_->nodes.end())
        return found->second;
    auto node = std::make_shared<profiler_data_header>();
    node->name = item.item_name();
    if (parent->parent_item() == nullptr) {
        session_->header.root.children.push_back(node);
    } else {
        std::shared_ptr<profiler_data_header> parent_node = register_section_locked(*parent, depth + 1);
        if (!parent_node)
            return nullptr;
        parent_node->children.push_back(node);
    }
    session_->nodes[item.item_signature()] = node;
    return node;
}

void profiler_recorder::record(const section_item& item, const profiler_data& data)
{
    if (!recording_.load())
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!recording_.load() || !session_ || !data_file_)
        return;
    register_section_locked(item, 0);
    std::ostringstream lines;
    lines << session_->header.frame_count_ << '\n'
          << data.signature << '\n'
          << data.min << '\n'
          << data.max << '\n'
          << data.total << '\n'
          << data.count << '\n';
    if (!data_file_->write(lines.str())) {
        VESK_LOG_EVERY(5000, 2, "monitoring",
                       "profiler_recorder::record() - the recording \"" + data_path_ + "\" " + data_file_->error() +
                           ". Free disk space or stop the recording.");
    }
}

void profiler_recorder::end_frame()
{
    if (!recording_.load())
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (VESK_ASSERT((session_ != nullptr)))
        ++session_->header.frame_count_;
}

bool profiler_recorder::stop()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!recording_.load())
        return false;
    recording_.store(false);
    if (data_file_ && !data_file_->close()) {
        log_error << log_module("monitoring") << "profiler_recorder::stop() - \"" << data_path_ << "\" "
                  << data_file_->error() << ". The recording's data may be incomplete." << log_end();
    }
    data_file_.reset();
    if (!session_)
        return false;
    session_->header.stop = timing::date_time::now().time_to_string();
    const std::string text = profile_json::write_recording_header(session_->header);
    std::string error;
    if (text.empty() || !write_file_replacing(header_path_, text, error)) {
        log_error << log_module("monitoring") << "profiler_recorder::stop() - cannot write the recording header \""
                  << header_path_ << "\": " << (text.empty() ? std::string("the header could not be formatted") : error)
                  << ". The recording cannot be opened without it." << log_end();
        return false;
    }
    return true;
}

std::string profiler_recorder::header_path() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return header_path_;
}

std::string profiler_recorder::data_path() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return data_path_;
}

bool profiler_recorder::load(const std::string& header_path, recording_header& header, recording_frames& frames)
{
    std::string text;
    {
        std::ifstream file(header_path, std::ios::binary);
        if (!file)
            return false;
        std::ostringstream contents;
        contents << file.rdbuf();
        if (file.bad())
            return false;
        text = contents.str();
    }
    if (!profile_json::parse_recording_header(text, header))
        return false;
    if (header.frame_count_ <= 0)
        return false;
    if (header.frame_count_ > max_loaded_frames) {
        log_error << log_module("monitoring") << "profiler_recorder::load() - \"" << header_path << "\" claims "
                  << static_cast<long long>(header.frame_count_) << " frames, more than the "
                  << static_cast<long long>(max_loaded_frames) << " a recording can hold: the file is damaged."
                  << log_end();
        return false;
    }
    frames.clear();
    frames.resize(static_cast<size_t>(header.frame_count_));

    std::ifstream data(profiler_recorder_detail::data_path_of(header_path), std::ios::binary);
    std::string line;
    while (profiler_recorder_detail::read_line(data, line)) {
        const int64_t frame_index = profiler_recorder_detail::number_of<int64_t>(line);
        std::string fields[5];
        for (std::string& field : fields) {
            if (!profiler_recorder_detail::read_line(data, field))
                return false;
        }
        // A record outside the header's frames is reported and skipped.
        if (!VESK_ASSERT(frame_index >= 0) || !VESK_ASSERT(frame_index < header.frame_count_))
            continue;
        recorded_values values;
        values.min = profiler_recorder_detail::number_of<float>(fields[1]);
        values.max = profiler_recorder_detail::number_of<float>(fields[2]);
        values.total = profiler_recorder_detail::number_of<float>(fields[3]);
        values.count = profiler_recorder_detail::number_of<int32_t>(fields[4]);
        frames[static_cast<size_t>(frame_index)].emplace(profiler_recorder_detail::number_of<uint32_t>(fields[0]),
                                                         values);
    }
    return true;
}

} // namespace vesk::monitoring

#pragma once

#include "vesk/core/noncopyable.h"
#include "vesk/monitoring/linux/monitoring_file.h"
#include "vesk/monitoring/profiler_data.h"
#include "vesk/monitoring/recording_header.h"
#include "vesk/monitoring/section_item.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace vesk::monitoring {

// Records the statistics a monitoring view receives: each statistics message is one frame. A recording is
// two files in the monitoring folder named "profiler_session_" and a clock text: the data file ".pmrd"
// (six lines per record: frame index, signature, min, max, total, count), written as it goes, and the
// header file ".pmr" (JSON, see profile_json), written when the recording stops.
//
// Every session gets names of its own: when the clock text repeats (it changes about every 33 seconds) a
// suffix "_2", "_3", ... is added, and the data file is created only when no file of that name exists, so
// a recording never writes into an earlier one.
//
// Threads: record and end_frame on the profile client's thread (with the view's mutex held); start, stop
// and load on the UI thread; stop also from whichever thread switches the publication off. Lock order: the
// view's mutex, then the recorder's.
class profiler_recorder : private noncopyable {
public:
    profiler_recorder() = default;
    ~profiler_recorder();

    // Opens a new session; false when one is open or the data file cannot be created (reported).
    bool start();
    // Writes one record of the current frame; nothing when not recording.
    void record(const section_item& item, const profiler_data& data);
    // Counts the frame (after all records of one statistics message); nothing when not recording.
    void end_frame();
    // The section's node in the session header, made with its ancestors on first use; null for the view's
    // root item or without a session.
    std::shared_ptr<profiler_data_header> register_section(const section_item& item);
    // Ends the recording and writes the header file; false when none was open or the header could not be
    // written (reported).
    bool stop();

    bool is_recording() const { return recording_.load(); }
    // Paths of the current (or last) session's files; empty before the first start.
    std::string header_path() const;
    std::string data_path() const;

    // Reads a recording from its header file and the data file beside it (same name, extension "pmrd").
    // False for an unreadable or malformed header, a header with no frames, or a record cut short.
    static bool load(const std::string& header_path, recording_header& header, recording_frames& frames);

    // Loading refuses a header that claims more frames than this (about four months of one frame a second).
    static constexpr int64_t max_loaded_frames = 10'000'000;

private:
    struct session {
        recording_header header;
        std::map<uint32_t, std::shared_ptr<profiler_data_header>> nodes; // by signature
    };

    std::shared_ptr<profiler_data_header> register_section_locked(const section_item& item, int depth);

    std::atomic<bool> recording_{false};
    mutable std::mutex mutex_;
    std::unique_ptr<session> session_;
    std::string header_path_;
    std::string data_path_;
    std::unique_ptr<exclusive_file> data_file_;
};

} // namespace vesk::monitoring

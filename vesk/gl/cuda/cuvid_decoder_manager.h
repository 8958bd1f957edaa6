#pragma once

#include "platform/nvidia/cuvid_decoder.h"
#include "vesk/core/singleton.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>

namespace vesk::gl::cuda {

// The pool of video decoders. Making a decoder is slow and it holds much memory, while clips of one
// format open and close all the time: a closed clip gives its decoder back, and the next clip asking for
// the same six creation parameters gets it without making one. Idle decoders are bounded by memory: the
// per-frame trim destroys the oldest while they hold more than the configuration's h264_max_size
// gigabytes. After destroy_all (shutdown) released decoders are destroyed instead of pooled.
//
// Log lines ("Cuvid Manager - ...") are written only while menu setting 71 "Cuvid Cache Verbose" is on.
//
// Threads: acquire and release from the clips' loading and decoding threads and the main thread; trim
// from the main thread once per frame; all under one recursive mutex, which is also held while a decoder
// is destroyed.
class cuvid_decoder_manager : public singleton<cuvid_decoder_manager> {
    friend class singleton<cuvid_decoder_manager>;

public:
    using decoder = platform::nvidia::cuvid_decoder;
    using decoder_ptr = std::unique_ptr<decoder>;
    using parameters = platform::nvidia::cuvid_decoder_parameters;

    static constexpr uint64_t bytes_per_gb = 1073741824ull;
    static constexpr int verbose_setting = 71;

    // An idle decoder with equal parameters (the one released longest ago), else a new one. A decoder
    // that could not be made is still returned and counted (is_valid() tells).
    decoder_ptr acquire(const parameters& wanted);
    // Gives a decoder back: pooled, cleared of its pictures, or destroyed after destroy_all. Null is
    // ignored.
    void release(decoder_ptr released);
    // Destroys the oldest idle decoders while the idle ones hold more than the memory bound.
    void trim();
    // Destroys every idle decoder; from now on released decoders are destroyed. Returns the previous state.
    bool destroy_all();

    // Memory held by the idle decoders.
    uint64_t free_bytes();
    size_t free_count();
    // Decoders made by the pool and not yet destroyed by it, idle or in use.
    int32_t total_count();
    bool is_destroyed() const { return destroyed_.load(); }

    // message + " - Size : " + idle memory in GB (3 decimals) + " GB - Count : " + idle count +
    // " Total Count : " + total count, at INFO, only while "Cuvid Cache Verbose" is on.
    void log_statistics(const std::string& message);

private:
    cuvid_decoder_manager() = default;
    ~cuvid_decoder_manager();

    // The memory bound in bytes from the configuration (a value below 0 or not a number counts as 0).
    static uint64_t memory_limit();

    // Recursive: acquire, release, trim and destroy_all hold it around log_statistics and free_bytes, which
    // take it too.
    std::recursive_mutex mutex_;
    std::list<decoder_ptr> free_list_; // oldest first
    int32_t total_count_ = 0;
    std::atomic<bool> destroyed_{false};
};

} // namespace vesk::gl::cuda

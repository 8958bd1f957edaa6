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
// Entries are any cuvid_pool_entry: the bare FFmpeg decoders (acquire/release) and the H.264 clip decoders
// that drive one each (get_decoder<h264_hw_decoder>/release_decoder, with their threads and textures,
// counted in memory_size). A parked entry goes only to a request of the same parameters and kind.
// Parking calls the entry's reset_position outside the lock, so an entry that still works for its previous
// owner finishes first without holding up the pool.
//
// Threads: acquire and release from the clips' loading and decoding threads and the main thread; trim
// from the main thread once per frame; all under one recursive mutex, which is also held while a decoder
// is destroyed. Destroying an entry that owns GL objects needs the main thread's context current.
class cuvid_decoder_manager : public singleton<cuvid_decoder_manager> {
    friend class singleton<cuvid_decoder_manager>;

public:
    using decoder = platform::nvidia::cuvid_decoder;
    using decoder_ptr = std::unique_ptr<decoder>;
    using entry = platform::nvidia::cuvid_pool_entry;
    using entry_ptr = std::unique_ptr<entry>;
    using parameters = platform::nvidia::cuvid_decoder_parameters;

    static constexpr uint64_t bytes_per_gb = 1073741824ull;
    static constexpr int verbose_setting = 71;

    // An idle decoder with equal parameters (the one released longest ago), else a new one. A decoder
    // that could not be made is still returned and counted (is_valid() tells).
    decoder_ptr acquire(const parameters& wanted) { return get_decoder<decoder>(wanted); }
    // Gives a decoder back: pooled, cleared of its pictures, or destroyed after destroy_all. Null is
    // ignored.
    void release(decoder_ptr released) { release_decoder(std::move(released)); }

    // The same for any kind of entry: D is constructed from the parameters when none is parked.
    template <class D>
    std::unique_ptr<D> get_decoder(const parameters& wanted);
    void release_decoder(entry_ptr released);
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

    // The oldest parked entry with these parameters that is_kind accepts, taken out of the list; null when
    // none.
    entry_ptr take_parked(const parameters& wanted, bool (*is_kind)(const entry*));
    void count_created();
    ~cuvid_decoder_manager();

    // The memory bound in bytes from the configuration (a value below 0 or not a number counts as 0).
    static uint64_t memory_limit();

    // Recursive: acquire, release, trim and destroy_all hold it around log_statistics and free_bytes, which
    // take it too.
    std::recursive_mutex mutex_;
    std::list<entry_ptr> free_list_; // oldest first
    int32_t total_count_ = 0;
    std::atomic<bool> destroyed_{false};
};

template <class D>
std::unique_ptr<D> cuvid_decoder_manager::get_decoder(const parameters& wanted)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    entry_ptr parked = take_parked(wanted, [](const entry* e) { return dynamic_cast<const D*>(e) != nullptr; });
    if (parked)
        return std::unique_ptr<D>(static_cast<D*>(parked.release()));
    auto made = std::make_unique<D>(wanted);
    count_created();
    return made;
}

} // namespace vesk::gl::cuda

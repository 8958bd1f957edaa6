#pragma once

// preload_container: a layer's preload thread ("preload_container"). It opens the media of the layer's next
// clip in the layer's preloaded player ahead of the clip's start, so the cut itself only exchanges two
// players. One run per request: the thread opens the file (frame-accurate mode on) and ends.
//
// Rules:
// - The layer never waits for it while drawing: request refuses while a run is going (the layer asks again
//   next frame), and the layer touches the preloaded player only after is_idle answered true.
// - The preloaded clip is known by its id and name (a renamed or replaced clip is not the preloaded one).
// - wait_idle blocks; only the destructor and tests use it.
//
// Threads: request, holds, reset, is_idle from the layer's thread (the thread that updates the show); run
// on the preload thread, touching only the record below and the player it was given.

#include "vesk/threading/thread.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace vesk::show {

class player;

class preload_container : public threading::thread {
public:
    preload_container();
    // Waits until an unfinished open has ended.
    ~preload_container() override;

    // True when no open is requested or running: the preloaded player may be used. Never blocks.
    bool is_idle() const;
    // Starts opening file_name into target for the clip (id, name); false, and nothing started, while the
    // previous open is still running.
    bool request(int32_t container_id, const std::string& container_name, player* target, std::string file_name);
    // Whether the clip (id, name) is the one requested last (and not reset since).
    bool holds(int32_t container_id, const std::string& container_name) const;
    // The file of the last request ("" after reset).
    std::string file_name() const;
    // Forgets the preloaded clip (its player is the caller's to close).
    void reset();
    // Blocks until idle.
    void wait_idle();

    void before_run() override {}
    void run(void* parameter) override;

private:
    // Guards the record below against the run body.
    mutable std::mutex mutex_;
    int32_t container_id_ = -1;
    std::string container_name_;
    player* player_ = nullptr;
    std::string file_name_;
    // A request has been made and its open has not finished.
    std::atomic<bool> busy_{false};
};

} // namespace vesk::show

#pragma once

// The show inside the product model: the model owns one show_interface (its own clock, time_engine(30000,
// true), is the cluster's show time) and the network time synchronisation of that clock. This file holds the
// wiring: how the show is set up, what it is given each frame and each drawn frame, and the time sync that
// the model's 5 ms timer steps.
//
// Threads: the main thread (and the drawing thread while the main thread waits), except the time-sync
// operations, which run on the 5 ms timer's thread (network_time_sync guards itself).

#include <cstdint>
#include <memory>

namespace vesk {
namespace media {
class media_system;
}
namespace show {
class show_interface;
class show_edit_undo;
class network_time_sync;
} // namespace show
namespace socket {
class network_communication;
}
} // namespace vesk

namespace sorvel {

class show_wiring {
public:
    // The show with the model's settings: no scene yet, render parameter 7, editing on, the media system,
    // the show's UI ids from show_base_item_id, its edits recorded for undo, the UI's widgets asked whether
    // they are shown; the time sync on the port and adapter given (trusting the cluster directory's hosts),
    // started.
    show_wiring(vesk::media::media_system& media, vesk::socket::network_communication& cluster, int sync_port,
                uint32_t network_id);
    ~show_wiring();
    show_wiring(const show_wiring&) = delete;
    show_wiring& operator=(const show_wiring&) = delete;

    vesk::show::show_interface& show() { return *show_; }
    vesk::show::network_time_sync& time_sync() { return *sync_; }

    // A new project: every module of the show refreshes at the next frame.
    void new_project();
    // Start of every frame: the show time to the time line and time-code outputs.
    void frame_start();
    // The show's frame, per drawn frame on the drawing thread with its GL context current (show_interface::
    // render), then the modules' UI refresh.
    void render(bool low_res);
    // The show's picture moves: the show clock runs, a cross fade mixes, or a screen's own clock runs.
    bool picture_changing();

private:
    std::unique_ptr<vesk::show::show_interface> show_;
    std::unique_ptr<vesk::show::show_edit_undo> undo_;
    std::unique_ptr<vesk::show::network_time_sync> sync_;
};

} // namespace sorvel

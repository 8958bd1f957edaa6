#pragma once

// media_system_callbacks: what the product tells the media system about itself: its operating role and
// three queries about the scene objects that can split a video during a conversion. A copyable record: the
// media system keeps one under its mutex and hands out copies.
//
// Threads: a plain value; the functions run on the thread of the caller that holds the copy.

#include "vesk/math/quad.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vesk::media {

struct media_system_callbacks {
    // The server's role: 1 Controller, 2 Corvax (its library takes no part in library synchronisation
    // while the "FM Corvax Non Sync" setting is on), 0 the display roles.
    enum mode_type : int32_t { mode_display = 0, mode_controller = 1, mode_corvax = 2 };
    static constexpr const char* no_splitting_name = "No Splitting";
    static constexpr int32_t no_splitting_id = -1;

    int32_t mode = mode_display;
    std::function<std::vector<std::string>()> object_names; // scene objects that can split a video
    std::function<std::vector<int32_t>()> object_ids;       // their ids, in the same order
    std::function<math::quad(int32_t)> object_quad;         // an object's quad by id

    bool is_controller() const { return mode == mode_controller; }
    // "No Splitting" followed by the object names; only it without a callback.
    std::vector<std::string> get_object_names() const;
    // -1 followed by the object ids; only it without a callback.
    std::vector<int32_t> get_object_ids() const;
    // The object's quad; the unit quad without a callback.
    math::quad get_object_quad(int32_t id) const;
};

} // namespace vesk::media

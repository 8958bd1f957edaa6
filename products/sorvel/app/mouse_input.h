#pragma once

// Mouse input of the application's UI window and the model's dispatch of mouse records.
//
// A mouse message of the window becomes one call of the UI toolkit (a press, release, double click, wheel
// turn or drag to its mouse dispatcher, a move with no button held to its plain mouse update). Mouse records
// (a drop or a click on an item that the item's owner handles) are redirected to the scene editor's 3D view
// where the canvas layout or the show's media list says so, then dispatched by item identifier to the owner
// of the block: the show's controllers (20,000,000 to 119,999,999), the scene editor (120,000,000 to
// 120,000,999), the I/O manager's panels (10,147,000 to 10,246,999). Owners that do not exist in this
// version have no handler: their records are logged as unhandled (at most once per period) and dropped.
//
// Threads: the main thread only.

#include "vesk/gl/gl_window_messages.h"
#include "vesk/gl/ui/vglui/mouse_data.h"

#include <cstdint>
#include <functional>
#include <string>

namespace sorvel {

// What one mouse message asks of the UI toolkit.
struct mouse_call {
    enum class kind { none, dispatch, move };
    kind what = kind::none;
    int32_t x = 0;
    int32_t y = 0;
    int32_t button = -1; // 0 left, 1 middle and the wheel, 2 right, -1 with a drag
    int32_t state = -1;  // 0 press, 1 release, 4 double click, 5 wheel away, 6 wheel towards the user, -1 drag
};
// The wheel's position is on the screen: window_left and window_top make it a window position.
mouse_call translate_mouse_message(uint32_t message, vesk::gl::wparam_t wparam, vesk::gl::lparam_t lparam,
                                   int32_t window_left, int32_t window_top);

// Item identifiers of the mouse records.
namespace mouse_items {
inline constexpr int32_t canvas_view = -999999998; // the toolkit's "no item"
inline constexpr int32_t show_media_list = 20000127;
inline constexpr int32_t scene_view = 120000032;
inline constexpr int32_t show_relayed_item = 20030127;
inline constexpr int32_t show_first = 20000000;
inline constexpr int32_t show_last = 119999999;
inline constexpr int32_t scene_editor_first = 120000000;
inline constexpr int32_t scene_editor_last = 120000999;
inline constexpr int32_t io_panels_first = 10147000;
inline constexpr int32_t io_panels_last = 10246999;
inline constexpr int32_t show_double_click_first = 70531500;
inline constexpr int32_t show_double_click_last = 70541499;
} // namespace mouse_items

// The controller's redirection: a record on the canvas view goes to the 3D view in the canvas layouts 3
// (3D only) and 5 (canvas left, 3D right: x and width halved); a drop on the show's media list goes there when
// the entry it names has media type 2. media_type_of answers -1 for an index outside the list. A
// redirected record carries the Ctrl flag.
void redirect_mouse_data(vesk::vglui::mouse_data& record, int32_t canvas_layout,
                         const std::function<int32_t(int32_t index)>& media_type_of);

// The model's mouse-data dispatch by block. A handler answers whether its owner accepted the record.
class mouse_data_dispatch {
public:
    using handler = std::function<bool(const vesk::vglui::mouse_data&)>;
    // What the dispatch sends to the other servers: the record's "<mouse_data>" text (cluster kind 12), or
    // the whole show (kind 9, throttled by its sender).
    struct senders {
        std::function<void(const std::string& mouse_record)> mouse;
        std::function<void()> show;
    };
    static constexpr uint64_t unhandled_log_period_ms = 10000;

    void set_show_handler(handler h) { show_ = std::move(h); }
    void set_scene_editor_handler(handler h) { scene_editor_ = std::move(h); }
    void set_io_panels_handler(handler h) { io_panels_ = std::move(h); }
    void set_senders(senders s) { senders_ = std::move(s); }
    void set_clock(std::function<uint64_t()> clock) { clock_ = std::move(clock); }

    // Local input only: relayed records enter the owners directly, never here.
    void dispatch(const vesk::vglui::mouse_data& record);
    uint64_t unhandled_count() const { return unhandled_count_; }

private:
    void unhandled(const char* owner, const vesk::vglui::mouse_data& record);

    handler show_;
    handler scene_editor_;
    handler io_panels_;
    senders senders_;
    std::function<uint64_t()> clock_;
    uint64_t unhandled_count_ = 0;
    uint64_t last_unhandled_log_ms_ = 0;
    bool unhandled_logged_ = false;
    uint64_t unhandled_since_log_ = 0;
};

} // namespace sorvel

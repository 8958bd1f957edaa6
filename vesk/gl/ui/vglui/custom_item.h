#pragma once

// vglui::custom_item: a leaf item (type 42) whose drawing and mouse handling the caller supplies as two
// callbacks, so that application code can place its own OpenGL drawing inside a layout. The draw callback
// receives the item's id, string id, absolute origin, width, height and alpha; the mouse callback the id,
// string id and the mouse record, and answers whether it handled the input. Its text form is the item block.
//
// Threads: the thread that runs the UI.

#include "vesk/gl/ui/vglui/item.h"

#include <functional>
#include <string>

namespace vesk::vglui {

class custom_item : public item {
public:
    using draw_callback = std::function<void(int32_t id, const std::string& string_id, int32_t x, int32_t y,
                                             int32_t width, int32_t height, float alpha)>;
    using mouse_callback =
        std::function<bool(int32_t id, const std::string& string_id, const vglui::mouse_event& mouse)>;

    custom_item(std::string name, int32_t id) : item(std::move(name), id) {}
    ~custom_item() override;

    int32_t type() const override { return type_custom_item; }
    void on_draw(point origin, float alpha) override;
    bool mouse_event(const vglui::mouse_event& mouse) override;

    void set_draw_callback(draw_callback callback) { draw_callback_ = std::move(callback); }
    void set_mouse_callback(mouse_callback callback) { mouse_callback_ = std::move(callback); }

private:
    draw_callback draw_callback_;
    mouse_callback mouse_callback_;
};

} // namespace vesk::vglui

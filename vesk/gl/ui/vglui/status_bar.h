#pragma once

// vglui::status_bar: the thin bar at the bottom of the application window: three text sections side by
// side (weights 0.2, 0.6, 0.2 of the usable width, 12 pixels high), two short vertical separators, drawn at
// 30 % of its opacity while the mouse is elsewhere. A double click on a section raises a button-pressed
// event (kind 0) from the bar with the section's index (0 left, 1 middle, 2 right, -1 none) as its
// integer value.
//
// The application creates one (empty name, id 316), writes "Ready" into the left section, a blank into the
// middle one and its running status into the right one, and hands it to the interface.
//
// The sections and separators are owned by the bar as its children (custom items that draw the section's
// display label and the separator line); the member pointers are views on them.
//
// Threads: the thread that runs the UI.

#include "vesk/gl/ui/vglui/container.h"

#include <array>
#include <cstdint>
#include <string>

namespace vesk::vglui {

class status_bar : public container {
public:
    static constexpr int32_t bar_height = 16;
    static constexpr int32_t section_height = 12;
    static constexpr float idle_fade = 0.3f;

    status_bar(std::string name, int32_t id);
    ~status_bar() override;

    int32_t type() const override { return type_status_bar; }
    // The size as for any item, then the sections are laid out.
    void set_size(int32_t width, int32_t height) override;
    void set_size(point value) override;
    // Left-button double click: the event of the section under the press; anything else is not handled.
    bool mouse_event(const vglui::mouse_event& mouse) override;
    void mouse_enter(point local) override;
    void mouse_leave() override;
    // The container's drawing with the opacity multiplied by the fade.
    void container_draw(point origin, float alpha) override;

    void set_left_text(const std::string& text);
    void set_middle_text(const std::string& text);
    void set_right_text(const std::string& text);
    // Sections: width = trunc(weight / sum of weights x (bar width - 20)), height 12; the left one at the
    // margin, each next section and separator at the previous section's x + width + spacing; y kept.
    void relayout();

    float fade() const { return fade_; }
    void set_fade_when_idle(bool value) { fade_when_idle_ = value; }
    bool fade_when_idle() const { return fade_when_idle_; }
    // Relative widths of the three sections; the bar is laid out again.
    void set_weights(float left, float middle, float right);
    // The section (0 left, 1 middle, 2 right) or separator (0, 1); null outside.
    item* section(int32_t index) const;
    item* separator(int32_t index) const;

private:
    void set_section_text(int32_t index, const std::string& text);

    float fade_ = idle_fade;
    bool fade_when_idle_ = true;
    std::array<item*, 2> separators_{};
    std::array<item*, 3> sections_{};
    std::array<float, 3> weights_{0.2f, 0.6f, 0.2f};
};

} // namespace vesk::vglui

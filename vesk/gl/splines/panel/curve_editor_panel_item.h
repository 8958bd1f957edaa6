#pragma once

// curve_editor_panel_item: the curve editor as an item of the UI toolkit (type 33), the piece of the
// "Curve Editor - " panel that holds the editing surface. It owns the editor model (curve_editor_widget),
// keeps the model's size and position with its own, hands it the toolkit's drawing and mouse input, and
// turns the model's events (points changed, scroll, zoom) into toolkit events carrying the item's id.
//
// The curve_editor_interface that the panel belongs to points at the model; when the item goes (the toolkit
// owns the panel) it detaches the model from that interface, and when the interface goes first the shared
// link tells the item.
//
// Threads: the UI thread, with the UI's GL context current while drawing.

#include "vesk/gl/splines/curve_editor_interface.h"
#include "vesk/gl/splines/curve_editor_widget.h"
#include "vesk/gl/ui/vglui/item.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vesk::gl::splines {

class curve_editor_panel_item : public vglui::item {
public:
    curve_editor_panel_item(const std::string& name, int32_t id, std::shared_ptr<curve_editor_panel_link> link);
    ~curve_editor_panel_item() override;

    int32_t type() const override { return curve_editor_item_type; }
    void set_size(int32_t width, int32_t height) override;
    using vglui::item::set_size;
    void on_draw(vglui::point origin, float alpha) override;
    bool mouse_event(const vglui::mouse_event& mouse) override;
    void mouse_enter(vglui::point local) override;
    void mouse_leave() override;

    curve_editor_widget& model() { return model_; }

private:
    void forward(const curve_editor_event& value);

    curve_editor_widget model_;
    std::shared_ptr<curve_editor_panel_link> link_;
};

} // namespace vesk::gl::splines

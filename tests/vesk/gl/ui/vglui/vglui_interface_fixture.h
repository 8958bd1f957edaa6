#pragma once

// Fixture of the interface singleton's tests: a fresh interface per test on the shared GL context, a test
// clock and test modifier keys, a 200 x 150 surface drawn into an off-screen target, and panels made of
// custom items that paint their rectangle (blue, green while hovered, red while focused) and count the mouse
// records they receive.

#include "tests/support/gl_test_support.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/ui/vglui/vglui.h"

#include <GL/glew.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace vesk::vglui::test {

struct probe {
    custom_item* it = nullptr;
    std::vector<vglui::mouse_event> records;
    bool answer = true;
    std::function<void(const vglui::mouse_event&)> on_mouse;
};

class interface_fixture : public ::vesk::test::gl_test {
protected:
    static constexpr int32_t surface_width = 200;
    static constexpr int32_t surface_height = 150;

    void SetUp() override
    {
        ::vesk::test::gl_test::SetUp();
        if (IsSkipped())
            return;
        ui_ = vglui_interface::instance();
        item_host::install(ui_);
        ui_->set_clock([this]() { return now_; });
        ui_->set_key_modifiers_reader([this]() { return modifiers_; });
        ui_->resize(surface_width, surface_height);
        ui_->set_event_handler([this](const event& value) { delivered_.push_back(value); });
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            vglui_interface::destroy();
            item_host::install(nullptr);
            probes_.clear();
            ::vesk::test::gl_test::TearDown();
        }
    }

    // A top-level panel at (x, y) holding one painting item of the given size at (4, 4).
    widget* panel(int32_t id, point at, point item_size, int32_t item_id, probe*& made)
    {
        auto* w = new widget("panel " + std::to_string(id), id, true, false, true, at);
        w->set_size(item_size.x + 8, item_size.y + 8);
        auto owned = std::make_unique<probe>();
        probe* p = owned.get();
        auto* it = new custom_item("item " + std::to_string(item_id), item_id);
        it->set_draw_callback([it](int32_t, const std::string&, int32_t x, int32_t y, int32_t w_, int32_t h_, float) {
            vglui_interface* ui = vglui_interface::instance();
            rgba colour = {0, 0, 1, 1};
            if (it->is_mouse_over())
                colour = {0, 1, 0, 1};
            if (it->is_focused())
                colour = {1, 0, 0, 1};
            ui->set_color(colour, 4, 1.0f, 1.0f, false);
            gl::engine::instance()->draw_filled_rectangle(float(x), float(y), float(w_), float(h_));
        });
        it->set_mouse_callback([p](int32_t, const std::string&, const vglui::mouse_event& mouse) {
            // The handler may destroy the item, and with it this closure: only locals are used after it.
            probe* self = p;
            self->records.push_back(mouse);
            const bool answer = self->answer;
            if (self->on_mouse) {
                auto handler = self->on_mouse;
                handler(mouse);
            }
            return answer;
        });
        w->insert_item(it);
        it->set_size(item_size.x, item_size.y);
        it->set_position(4, 4);
        p->it = it;
        made = p;
        probes_.push_back(std::move(owned));
        ui_->add_container(w);
        w->set_alpha(1.0f);
        return w;
    }

    // Draws one frame into the target and returns the pixel at interface point (x, y) (no zoom).
    ::vesk::test::rgba8 frame_pixel(::vesk::test::gl_test_target& target, int32_t x, int32_t y)
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ui_->draw();
        return target.pixel(x, surface_height - 1 - y);
    }

    vglui_interface* ui_ = nullptr;
    uint64_t now_ = 1000000;
    system::key_modifiers_state modifiers_;
    std::vector<event> delivered_;
    std::vector<std::unique_ptr<probe>> probes_;
};

} // namespace vesk::vglui::test

#pragma once

// The fixture of the toolkit's tests: a GL context (fonts need one), a basic_item_host installed with a
// test clock and test modifier keys, and helpers to build mouse records and draw into an off-screen target.

#include "tests/support/gl_test_support.h"
#include "vesk/font/font_manager.h"
#include "vesk/gl/ui/vglui/vglui.h"

#include <GL/glew.h>

#include <cstdint>

namespace vesk::vglui::test {

class vglui_fixture : public ::vesk::test::gl_test {
protected:
    void SetUp() override
    {
        ::vesk::test::gl_test::SetUp();
        if (IsSkipped())
            return;
        host_.use_modifiers_ = true;
        host_.clock = [this]() { return now_; };
        item_host::install(&host_);
    }
    void TearDown() override
    {
        item_host::install(nullptr);
        if (!IsSkipped())
            ::vesk::test::gl_test::TearDown();
    }

    int32_t font_height() { return font::font_manager::instance()->get_font_height(host_.default_font_); }
    int32_t text_width(const std::string& text)
    {
        return font::font_manager::instance()->get_text_width(text, host_.default_font_);
    }

    static vglui::mouse_event mouse(mouse_state state, point position, point local,
                                    mouse_button button = mouse_button::left)
    {
        vglui::mouse_event record;
        record.state = state;
        record.button = button;
        record.position = position;
        record.local_position = local;
        return record;
    }

    // Orthographic UI projection over a target of the given size, blending on.
    void begin_ui_drawing(int32_t width, int32_t height)
    {
        host_.surface_ = {width, height};
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0, width, height, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_TEXTURE_2D);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void end_ui_drawing()
    {
        glDisable(GL_BLEND);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }

    basic_item_host host_;
    uint64_t now_ = 100000;
};

// A child that paints its whole rectangle in one colour.
inline custom_item* make_painted_item(const std::string& name, int32_t id, int32_t width, int32_t height, rgba colour)
{
    auto* it = new custom_item(name, id);
    it->set_size(width, height);
    it->set_draw_callback([colour](int32_t, const std::string&, int32_t x, int32_t y, int32_t w, int32_t h, float) {
        glColor4d(colour[0], colour[1], colour[2], colour[3]);
        glBegin(GL_QUADS);
        glVertex2i(x, y);
        glVertex2i(x + w, y);
        glVertex2i(x + w, y + h);
        glVertex2i(x, y + h);
        glEnd();
    });
    return it;
}

} // namespace vesk::vglui::test

#include "vesk/gl/ui/vglui/static_data.h"

#include "tests/support/gl_test_support.h"

#include <GL/glew.h>

#include "vesk/gl/engine.h"
#include "vesk/gl/shaders/cg_fragment_program.h"
#include "vesk/gl/texture_rectangle.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace vesk::vglui {
namespace {

struct placement {
    int x = 0;
    int y = 0;
    int shown = -1;
    int minimised = -1;
};

// Reads a workspace text the way the interface does: tokens, three element kinds, closing tags checked.
std::map<int, placement> parse_workspace(const std::string& text, bool& well_formed)
{
    std::map<int, placement> found;
    std::istringstream in(text);
    std::string token;
    well_formed = (in >> token) && token == "<vglui_workspace>";
    while (well_formed && in >> token && token != "</vglui_workspace>") {
        int id = 0;
        std::string close;
        if (token == "<widget_pos>") {
            in >> id >> found[id].x >> found[id].y >> close;
            well_formed = close == "</widget_pos>";
        } else if (token == "<widget_visibility>") {
            in >> id >> found[id].shown >> close;
            well_formed = close == "</widget_visibility>";
        } else if (token == "<widget_mini>") {
            in >> id >> found[id].minimised >> close;
            well_formed = close == "</widget_mini>";
        } else {
            well_formed = false;
        }
    }
    well_formed = well_formed && token == "</vglui_workspace>";
    return found;
}

std::set<int> shown_in(const std::map<int, placement>& placements)
{
    std::set<int> shown;
    for (const auto& [id, place] : placements)
        if (place.shown == 1)
            shown.insert(id);
    return shown;
}

TEST(static_data, default_workspaces)
{
    const auto& texts = default_workspaces();
    EXPECT_EQ(texts[0], "<vglui_workspace> </vglui_workspace>");
    bool well_formed = false;
    EXPECT_TRUE(parse_workspace(texts[0], well_formed).empty());
    EXPECT_TRUE(well_formed);

    const std::set<int> shown[] = {
        {15, 20000050, 20003000},
        {10100275, 15, 70001, 8},
        {10147000, 10003078, 15, 70001, 8},
        {15, 70001, 8, 20000050},
    };
    for (int slot = 1; slot < workspace_slot_count; ++slot) {
        const auto placements = parse_workspace(texts[slot], well_formed);
        EXPECT_TRUE(well_formed) << slot;
        EXPECT_EQ(placements.size(), 25u) << slot;
        EXPECT_EQ(shown_in(placements), shown[slot - 1]) << slot;
        EXPECT_EQ(texts[slot].find("<widget_size>"), std::string::npos);
        for (const auto& [id, place] : placements) {
            EXPECT_EQ(place.minimised, 0) << slot << " " << id;
            EXPECT_NE(place.shown, -1) << slot << " " << id;
        }
    }
    const auto slot3 = parse_workspace(texts[3], well_formed);
    EXPECT_EQ(slot3.at(10147000).x, 794);
    EXPECT_EQ(slot3.at(10147000).y, 611);
    EXPECT_EQ(parse_workspace(texts[4], well_formed).at(70001).x, 1745);
    EXPECT_EQ(parse_workspace(texts[2], well_formed).at(8).y, 767);
    EXPECT_EQ(parse_workspace(texts[1], well_formed).at(20003000).x, 1322);
}

TEST(static_data, file_dialog_state_and_label_colours)
{
    EXPECT_STREQ(file_dialog_computer_label, "Computer");
    EXPECT_TRUE(file_dialog_bookmarks().empty());
    EXPECT_EQ(file_dialog_last_position(), (point{-1, -1}));
    file_dialog_bookmarks().push_back({"Media", "/srv/media"});
    EXPECT_EQ(file_dialog_bookmarks().size(), 1u);
    file_dialog_bookmarks().clear();
    EXPECT_DOUBLE_EQ(label_color_dark[0], 0.1176);
    EXPECT_DOUBLE_EQ(label_color_light[2], 0.1764);
    EXPECT_DOUBLE_EQ(label_color_light[3], 1.0);
}

// The UI program on a real context, over the fixed-function vertex stage, drawing one 2x2 texture.
class ui_program_test : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        if (test::gl_core_profile())
            GTEST_SKIP() << "the UI program runs over the fixed-function vertex stage: compatibility profile only";
        target_ = std::make_unique<test::gl_test_target>(4, 4);
        gl::engine::instance()->push_ortho(0, 4, 0, 4, -1, 1);
        program_.load(ui_fragment_program_text(), ui_fragment_program_entry);
    }
    void TearDown() override
    {
        if (target_) {
            program_.disable();
            gl::engine::instance()->pop_ortho();
            glBindProgramPipeline(0);
            target_.reset();
            EXPECT_EQ(test::take_gl_errors(), "");
        }
        test::gl_test::TearDown();
    }

    // Draws the texel over the target with the vertex colour and returns the pixel (blending off).
    test::rgba8 draw(const uint8_t texel[4], const float colour[4], float colorize, float global_brightness,
                     float color_brightness, float intensity, float ignore_global)
    {
        gl::texture_rectangle texture(false);
        const uint8_t pixels[16] = {texel[0], texel[1], texel[2], texel[3], texel[0], texel[1], texel[2], texel[3],
                                    texel[0], texel[1], texel[2], texel[3], texel[0], texel[1], texel[2], texel[3]};
        texture.put_data(2, 2, pixels, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE);
        program_.set_parameter1f(1, colorize);
        program_.set_parameter1f(2, global_brightness);
        program_.set_parameter1f(3, color_brightness);
        program_.set_parameter1f(4, intensity);
        program_.set_parameter1f(5, ignore_global);
        program_.set_texture_parameter(0, texture.get_id());
        program_.bind();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4f(colour[0], colour[1], colour[2], colour[3]);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(0, 0);
        glTexCoord2f(2, 0);
        glVertex2f(4, 0);
        glTexCoord2f(2, 2);
        glVertex2f(4, 4);
        glTexCoord2f(0, 2);
        glVertex2f(0, 4);
        glEnd();
        program_.disable();
        return target_->pixel(1, 1);
    }

    std::unique_ptr<test::gl_test_target> target_;
    gl::cg::fragment_program program_;
};

TEST_F(ui_program_test, compiles_with_its_parameters_in_declaration_order)
{
    ASSERT_TRUE(program_.is_loaded());
    const char* names[] = {"texture",          "colorize",  "global_brightness",
                           "color_brightness", "intensity", "ignore_global_brightness"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(program_.parameter_id(names[i]), i) << names[i];
}

TEST_F(ui_program_test, colour_modes)
{
    ASSERT_TRUE(program_.is_loaded());
    const uint8_t grey[4] = {128, 128, 128, 255};
    const uint8_t clear[4] = {200, 100, 50, 0};
    const uint8_t light[4] = {255, 255, 255, 255};
    const float red[4] = {1, 0, 0, 1};
    const float green[4] = {0, 1, 0, 0.6f};

    // 5: the vertex colour's RGB, the texel's alpha: a transparent texel stays transparent.
    EXPECT_EQ(draw(clear, red, 5, 1, 1, 1, 0).a, 0);
    EXPECT_EQ(draw(grey, red, 5, 1, 1, 1, 0), (test::rgba8{255, 0, 0, 255}));
    // 4: the vertex colour alone.
    EXPECT_EQ(draw(clear, green, 4, 1, 1, 1, 0), (test::rgba8{0, 255, 0, 153}));
    // 2: texel x vertex colour, RGB x colour brightness.
    EXPECT_EQ(draw(grey, red, 2, 1, 0.5f, 1, 0), (test::rgba8{64, 0, 0, 255}));
    // 1: dark texels take the vertex colour, light ones stay.
    const uint8_t dark[4] = {40, 40, 40, 255};
    EXPECT_EQ(draw(dark, red, 1, 1, 1, 0.4f, 1), (test::rgba8{16, 0, 0, 255}));
    EXPECT_EQ(draw(light, red, 1, 1, 1, 1, 1), (test::rgba8{255, 255, 255, 255}));
    // 0: the texel; global brightness unless ignored, then intensity.
    EXPECT_EQ(draw(grey, red, 0, 0.5f, 1, 1, 0), (test::rgba8{64, 64, 64, 255}));
    EXPECT_EQ(draw(grey, red, 0, 0.5f, 1, 1, 1), (test::rgba8{128, 128, 128, 255}));
    EXPECT_EQ(draw(grey, red, 0, 1, 1, 0.5f, 1), (test::rgba8{64, 64, 64, 255}));
}

} // namespace
} // namespace vesk::vglui

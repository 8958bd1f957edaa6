// An LED processor's output drawn through sg_ui::render_output on a compatibility-profile context and read back
// against the numpy reference (led_output.py): quads cutting their source rectangle out of a linked object's
// picture, turned, mirrored, shifted by the output offset, with brightness, contrast, the output level and the
// source's opacity; the calibration filter and the quad outlines of the display grid.

#include "vesk/sg/animation_key.h"
#include "vesk/sg/led_processor.h"
#include "vesk/sg/object.h"
#include "vesk/sg/scene_graph.h"
#include "vesk/sg/sg_ui.h"

#include "tests/support/gl_test_support.h"
#include "tests/vesk/sg/drawing/programs_support.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

namespace vesk::sg {
namespace {

constexpr int width = 80;
constexpr int height = 40;
constexpr int texels_wide = 4;
constexpr int texels_high = 4;
constexpr uint8_t untouched = 64;

class led_output : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        if (test::gl_core_profile())
            GTEST_SKIP() << "the scene's outputs draw with fixed-function state: compatibility profile";
        // Every texel its own colour, so a misplaced or turned cut shows.
        for (int y = 0; y < texels_high; ++y)
            for (int x = 0; x < texels_wide; ++x)
                texels.insert(texels.end(), {uint8_t(30 + 60 * x), uint8_t(30 + 60 * y), uint8_t(200 - 40 * x), 255});
        picture.put_data(texels_wide, texels_high, texels.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
        glBindTexture(GL_TEXTURE_RECTANGLE, picture.get_id());
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        surface = std::make_shared<object>("LED surface");
        ASSERT_TRUE(surface->set_model_name("Plane", false));
        ASSERT_TRUE(scene.add_primitive(surface, false));
        surface->texture = picture.get_id();
        processor = std::make_shared<led_processor>("Wall");
        ASSERT_TRUE(scene.add_primitive(processor, false));
        key = dynamic_cast<led_processor_animation_key*>(processor->get_keys().get_current_key());
        ASSERT_NE(key, nullptr);
    }

    std::vector<uint8_t> draw(const output_settings& settings)
    {
        return test_support::draw_output_pixels(scene.get_editor(), settings, width, height, untouched);
    }

    output_settings settings_for(double intensity)
    {
        return scene.get_editor().output_settings_for(processor->id, intensity, {1, 1, 1}, "LED", width, height);
    }

    // The reference's bytes for the processor's present quads (-1 where a pixel is not checked).
    std::vector<double> reference(double intensity, double opacity)
    {
        std::ostringstream args;
        args << width << " " << height << " " << texels_wide << " " << texels_high << " " << int(untouched) << " "
             << processor->brightness << " " << processor->contrast << " " << intensity << " " << processor->w_off
             << " " << processor->h_off;
        for (size_t i = 0; i < texels.size(); i += 4)
            args << " " << int(texels[i]) << " " << int(texels[i + 1]) << " " << int(texels[i + 2]);
        for (const led_quad& q : key->quads)
            args << " " << q.src_pos[0] << " " << q.src_pos[1] << " " << q.src_size[0] << " " << q.src_size[1] << " "
                 << q.dst_pos[0] << " " << q.dst_pos[1] << " " << q.dst_size[0] << " " << q.dst_size[1] << " "
                 << q.orientation << " " << q.flip << " " << q.flap << " " << opacity << " "
                 << (q.prim == surface->id ? 1 : 0);
        return test_support::run_reference("led_output.py", args.str());
    }

    // Compares a read-back with the reference; returns how many pixels were checked.
    int compare(const std::vector<uint8_t>& pixels, const std::vector<double>& expected)
    {
        EXPECT_EQ(expected.size(), size_t(width * height * 3));
        if (expected.size() != size_t(width * height * 3))
            return 0;
        int checked = 0;
        int wrong = 0;
        for (int i = 0; i < width * height; ++i) {
            if (expected[size_t(i) * 3] < 0)
                continue;
            ++checked;
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(pixels[size_t(i) * 4 + size_t(c)]) - int(expected[size_t(i) * 3 + size_t(c)])) > 2) {
                    if (++wrong <= 5)
                        ADD_FAILURE() << "pixel " << i % width << "," << i / width << " channel " << c << ": "
                                      << int(pixels[size_t(i) * 4 + size_t(c)]) << " expected "
                                      << expected[size_t(i) * 3 + size_t(c)];
                }
        }
        EXPECT_EQ(wrong, 0);
        return checked;
    }

    scene_graph scene;
    gl::texture_rectangle picture;
    std::vector<uint8_t> texels;
    std::shared_ptr<object> surface;
    std::shared_ptr<led_processor> processor;
    led_processor_animation_key* key = nullptr;
};

TEST_F(led_output, quads_place_their_cut_of_the_linked_picture_as_the_reference)
{
    VESK_REQUIRE_TOOL(test::missing_program("/usr/bin/python3", "python3-numpy"));
    struct quad_values {
        bool linked;
        vector2 src_pos, src_size, dst_pos, dst_size;
        int orientation;
        bool flip, flap;
    };
    struct led_case {
        const char* name;
        std::vector<quad_values> quads;
        double brightness, contrast, w_off, h_off, intensity, opacity;
    };
    const led_case cases[] = {
        {"whole picture on the left half",
         {{true, {{0, 0}}, {{1, 1}}, {{0, 0}}, {{0.5, 1}}, 0, false, false}},
         0.0,
         1.0,
         0.0,
         0.0,
         1.0,
         1.0},
        {"a cut turned once, mirrored across, shifted by the offset",
         {{true, {{0.25, 0.5}}, {{0.5, 0.5}}, {{0.2, 0.1}}, {{0.4, 0.6}}, 1, false, true}},
         0.0,
         1.0,
         0.1,
         -0.1,
         1.0,
         1.0},
        {"two quads, one turned back and flipped, with brightness, contrast, level and opacity",
         {{true, {{0, 0}}, {{0.5, 1}}, {{0, 0}}, {{0.5, 0.5}}, -1, true, false},
          {true, {{0.5, 0.25}}, {{0.5, 0.75}}, {{0.5, 0.25}}, {{0.5, 0.75}}, 2, false, false}},
         0.1,
         0.8,
         0.0,
         0.0,
         0.75,
         0.5},
        {"a quad whose primitive is gone draws nothing",
         {{false, {{0, 0}}, {{1, 1}}, {{0, 0}}, {{1, 1}}, 0, false, false}},
         0.0,
         1.0,
         0.0,
         0.0,
         1.0,
         1.0},
        {"level 0 is black",
         {{true, {{0, 0}}, {{1, 1}}, {{0, 0}}, {{1, 1}}, 3, false, false}},
         0.0,
         1.0,
         0.0,
         0.0,
         0.0,
         1.0},
    };
    for (const led_case& c : cases) {
        SCOPED_TRACE(c.name);
        key->quads.clear();
        for (const quad_values& v : c.quads) {
            led_quad* q = key->add_quad(nullptr);
            q->prim = v.linked ? surface->id : 9999;
            q->src_pos = v.src_pos;
            q->src_size = v.src_size;
            q->dst_pos = v.dst_pos;
            q->dst_size = v.dst_size;
            q->orientation = v.orientation;
            q->flip = v.flip;
            q->flap = v.flap;
        }
        processor->brightness = c.brightness;
        processor->contrast = c.contrast;
        processor->w_off = c.w_off;
        processor->h_off = c.h_off;
        surface->set_opacity(c.opacity, false);
        const std::vector<uint8_t> pixels = draw(settings_for(c.intensity));
        EXPECT_GT(compare(pixels, reference(c.intensity, c.opacity)), width * height / 3);
    }
}

TEST_F(led_output, calibration_shows_only_the_chosen_processor_and_the_grid_outlines_its_quads)
{
    led_quad* q = key->add_quad(nullptr);
    q->prim = surface->id;
    q->dst_pos = vector2{{0.25, 0.25}};
    q->dst_size = vector2{{0.5, 0.5}};
    // The picture's bottom-left texel lands at the quad's bottom-left (y downwards on the output).
    const auto inside = [](const std::vector<uint8_t>& p) { return &p[(size_t(12) * width + 22) * 4]; };
    const auto white_pixels = [](const std::vector<uint8_t>& p) {
        int n = 0;
        for (size_t i = 0; i < p.size(); i += 4)
            n += p[i] == 255 && p[i + 1] == 255 && p[i + 2] == 255;
        return n;
    };

    struct filter_case {
        const char* name;
        bool enable;
        int solo;
        bool calib_view;
        bool display_grid;
        bool drawn;
        bool outlined;
    };
    const filter_case cases[] = {
        {"outside calibration", false, 12345, false, false, true, false},
        {"another display chosen", true, 12345, true, false, false, false},
        {"none chosen, calibration view on", true, -1, true, false, true, false},
        {"none chosen, calibration view off", true, -1, false, false, false, false},
        {"chosen, with the display grid", true, -2, false, true, false, true},
    };
    for (const filter_case& c : cases) {
        SCOPED_TRACE(c.name);
        output_settings s = settings_for(1.0);
        s.task_mode = 1;
        s.display_options.enable = c.enable;
        s.display_options.display_grid = c.display_grid;
        s.solo_display_id = c.solo == -2 ? processor->id : c.solo;
        processor->calib_view = c.calib_view;
        const std::vector<uint8_t> pixels = draw(s);
        const uint8_t* in = inside(pixels);
        if (c.drawn) {
            EXPECT_EQ(in[0], texels[0]);
            EXPECT_EQ(in[1], texels[1]);
            EXPECT_EQ(in[2], texels[2]);
        } else {
            EXPECT_EQ(in[0], untouched);
            EXPECT_EQ(in[1], untouched);
        }
        // The outline runs round the quad (no texel of the picture is white).
        EXPECT_EQ(white_pixels(pixels) > 2 * (40 + 20), c.outlined) << white_pixels(pixels);
    }
}

} // namespace
} // namespace vesk::sg

#include "tests/support/gl_test_support.h"
#include "tests/support/test_support.h"

#include <GL/glew.h>

#include "vesk/gl/framebuffer.h"
#include "vesk/gl/shaders/cg_prelude.h"
#include "vesk/media/fx/cdl_fx.h"
#include "vesk/media/fx/color_transform_programs.h"
#include "vesk/media/fx/colorspace_fx.h"
#include "vesk/media/fx/fx_support.h"
#include "vesk/media/fx/light_fx_factory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vesk::media::fx {
namespace {

constexpr int size = 16;

// Colours across 0..1 in every channel, alpha varying too; bottom row first.
std::vector<float> input_pixels()
{
    std::vector<float> pixels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            for (float v : {x / 15.0f, y / 15.0f, static_cast<float>((7 * x + 3 * y) % 16) / 15.0f, 0.5f + x / 30.0f})
                pixels.push_back(v);
    return pixels;
}

gl::texture_rectangle upload_float(int w, int h, const std::vector<float>& pixels)
{
    gl::texture_rectangle texture;
    texture.put_data(w, h, pixels.data(), GL_RGBA, GL_RGBA32F, GL_FLOAT);
    texture.bind();
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    texture.unbind();
    return texture;
}

std::string reference_script()
{
    if (const char* source = std::getenv("VESK_SOURCE_DIR"))
        return std::string(source) + "/tests/vesk/media/fx/cdl_reference.py";
    return (std::filesystem::path(__FILE__).parent_path() / "cdl_reference.py").string();
}

// A float RGBA target of the engine's framebuffer class, so the passes' precision shows.
class float_target {
public:
    float_target(int w, int h) : width_(w), height_(h)
    {
        std::vector<float> zero(static_cast<size_t>(w * h * 4), 0.0f);
        colour_.put_data(w, h, zero.data(), GL_RGBA, GL_RGBA32F, GL_FLOAT);
    }
    // Clears to `clear`, runs draw with the target bound and its viewport set, reads the pixels back.
    std::vector<float> render(const std::function<void()>& draw, float clear = 0.0f)
    {
        framebuffer_.bind();
        framebuffer_.push_viewport(0, 0, width_, height_);
        framebuffer_.attach(colour_, 0);
        glClearColor(clear, clear, clear, clear);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4f(1, 1, 1, 1);
        draw();
        std::vector<float> pixels(static_cast<size_t>(width_ * height_ * 4));
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_FLOAT, pixels.data());
        framebuffer_.detach(0);
        framebuffer_.pop_viewport();
        framebuffer_.unbind();
        return pixels;
    }

private:
    int width_;
    int height_;
    gl::texture_rectangle colour_;
    gl::framebuffer framebuffer_{0, true};
};

class colour_fx_test : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        if (test::gl_core_profile())
            GTEST_SKIP() << "the colour programs run after the fixed-function vertex stage: compatibility only";
        VESK_REQUIRE_TOOL(test::missing_python_module("numpy", "python3-numpy"));
        asc_cdl_fx::register_fx();
        color_transform_fx::register_fx();
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        input_ = upload_float(size, size, input_pixels());
        target_ = std::make_unique<float_target>(size, size);
    }
    void TearDown() override
    {
        if (target_) {
            glBindProgramPipeline(0);
            target_.reset();
            input_.reset();
            EXPECT_EQ(test::take_gl_errors(), "");
        }
        test::gl_test::TearDown();
    }

    std::unique_ptr<light_fx> create(const std::string& name)
    {
        std::unique_ptr<light_fx> fx = light_fx_factory::instance().create_fx(name);
        if (fx)
            fx->set_input(0, input_);
        return fx;
    }

    std::vector<float> process(light_fx& fx)
    {
        return target_->render([&fx] { fx.process(size, size); });
    }

    // Every channel of every pixel within `tolerance` (relative above 1) of the numpy reference.
    void expect_reference(const std::vector<float>& actual, const std::string& json, float tolerance = 2e-4f)
    {
        test::temp_dir folder;
        test::write_file(folder.file("case.json"), json);
        const std::vector<float> in = input_pixels();
        test::write_file(folder.file("in.bin"), std::string(reinterpret_cast<const char*>(in.data()), in.size() * 4));
        ASSERT_EQ(test::run_command("/usr/bin/python3 " + reference_script() + " " + folder.file("case.json") + " " +
                                    folder.file("in.bin") + " " + folder.file("out.bin")),
                  0)
            << json;
        const std::string bytes = test::read_file(folder.file("out.bin"));
        ASSERT_EQ(bytes.size(), actual.size() * 4) << json;
        std::vector<float> expected(actual.size());
        std::memcpy(expected.data(), bytes.data(), bytes.size());
        int bad = 0;
        for (size_t i = 0; i < actual.size(); ++i) {
            const float allowed = tolerance * std::max(1.0f, std::abs(expected[i]));
            if (!(std::abs(actual[i] - expected[i]) <= allowed) && ++bad <= 5)
                ADD_FAILURE() << "pixel " << i / 4 << " channel " << i % 4 << ": " << actual[i] << " expected "
                              << expected[i] << " in " << json;
        }
        EXPECT_EQ(bad, 0) << json;
    }

    gl::texture_rectangle input_;
    std::unique_ptr<float_target> target_;
};

TEST_F(colour_fx_test, both_effects_are_registered_with_their_parameters)
{
    const auto cdl = create("asc_cdl_fx");
    const auto transform = create("color_transform_fx");
    ASSERT_NE(dynamic_cast<asc_cdl_fx*>(cdl.get()), nullptr);
    ASSERT_NE(dynamic_cast<color_transform_fx*>(transform.get()), nullptr);
    EXPECT_EQ(cdl->class_id, "asc_cdl_fx");
    EXPECT_EQ(transform->class_id, "color_transform_fx");
    EXPECT_EQ(cdl->category, 1);
    EXPECT_EQ(transform->category, 1);

    std::vector<int32_t> ids;
    for (const fx_parameter& p : cdl->get_parameters())
        ids.push_back(p.id);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    EXPECT_EQ(cdl->get_parameter(3).name, "G");
    EXPECT_EQ(cdl->get_parameter(3).max_value, 5.0);
    EXPECT_EQ(cdl->get_parameter(12).tooltip, "Adjust the blue component's power");
    EXPECT_EQ(cdl->get_parameter(14).value, 1.0);

    ids.clear();
    for (const fx_parameter& p : transform->get_parameters())
        ids.push_back(p.id);
    EXPECT_EQ(ids, (std::vector<int32_t>{5, 1, 3, 7, 6, 2, 4}));
    EXPECT_EQ(transform->get_parameter(2).name, "dst_clrspc");
    EXPECT_EQ(transform->get_parameter(2).max_value, 6.0);
    for (int32_t id : {1, 2}) {
        const std::vector<fx_combo_item> spaces = transform->get_parameter(id).combo_items;
        ASSERT_EQ(spaces.size(), 7u) << id;
        EXPECT_EQ(spaces[0], (fx_combo_item{"sRGB", 0}));
        EXPECT_EQ(spaces[6], (fx_combo_item{"CIE XYZ", 6}));
    }
    EXPECT_EQ(transform->get_parameter(3).value, 1.0);
    EXPECT_EQ(transform->get_parameter(4).tooltip.back(), '\n');
}

TEST_F(colour_fx_test, colour_decision_list_matches_numpy)
{
    struct cdl_case {
        float slopes[3], offsets[3], powers[3], saturation;
    };
    const cdl_case cases[] = {
        {{1, 1, 1}, {0, 0, 0}, {1, 1, 1}, 1},                             // defaults: unchanged
        {{1, 1, 1}, {0, 0, 0}, {1, 1, 1}, 0},                             // Rec. 709 luma in all three
        {{1.5f, 0.8f, 2.0f}, {0.1f, 0, 0.05f}, {0.8f, 1.2f, 2.5f}, 0.6f}, // channels kept apart
        {{0.5f, 4.0f, 1.0f}, {0.7f, 0.2f, 0.0f}, {3.5f, 0.4f, 1.0f}, 1.0f},
    };
    for (const auto& c : cases) {
        const auto fx = create("asc_cdl_fx");
        for (int k = 0; k < 3; ++k) {
            fx->set_parameter(asc_cdl_fx::slope_r + k, c.slopes[k], false);
            fx->set_parameter(asc_cdl_fx::offset_r + k, c.offsets[k], false);
            fx->set_parameter(asc_cdl_fx::power_r + k, c.powers[k], false);
        }
        fx->set_parameter(asc_cdl_fx::saturation_id, c.saturation, true);
        std::ostringstream json;
        json << "{\"effect\": \"cdl\", \"slopes\": [" << c.slopes[0] << ", " << c.slopes[1] << ", " << c.slopes[2]
             << "], \"offsets\": [" << c.offsets[0] << ", " << c.offsets[1] << ", " << c.offsets[2]
             << "], \"powers\": [" << c.powers[0] << ", " << c.powers[1] << ", " << c.powers[2]
             << "], \"saturation\": " << c.saturation << "}";
        expect_reference(process(*fx), json.str());
    }
}

TEST_F(colour_fx_test, colour_space_transform_matches_numpy_with_its_passes)
{
    struct transform_case {
        int src, dst;
        bool linearize, encode;
        int passes;
    };
    const transform_case cases[] = {
        {0, 0, false, false, 1}, // identity matrix: unchanged
        {0, 0, true, true, 3},   // decode and re-encode sRGB: unchanged within rounding
        {0, 1, true, true, 3},   {1, 5, true, true, 3}, {5, 0, true, false, 2},  {2, 3, false, true, 2},
        {3, 2, true, true, 3},   {4, 6, true, true, 3}, {6, 1, false, false, 1}, {1, 4, true, false, 2},
    };
    for (const auto& c : cases) {
        const auto fx = create("color_transform_fx");
        fx->set_parameter(color_transform_fx::source_space_id, c.src, false);
        fx->set_parameter(color_transform_fx::destination_space_id, c.dst, false);
        fx->set_parameter(color_transform_fx::linearize_id, c.linearize ? 1 : 0, false);
        fx->set_parameter(color_transform_fx::gamma_correct_id, c.encode ? 1 : 0, true);
        const std::vector<float> out = process(*fx);
        EXPECT_EQ(static_cast<color_transform_fx*>(fx.get())->last_pass_count(), c.passes) << c.src << "->" << c.dst;
        std::ostringstream json;
        json << "{\"effect\": \"transform\", \"src\": " << c.src << ", \"dst\": " << c.dst
             << ", \"linearize\": " << (c.linearize ? "true" : "false")
             << ", \"encode\": " << (c.encode ? "true" : "false") << "}";
        expect_reference(out, json.str());
    }
}

// The test thread draws while an editor thread changes every parameter and applies each edit whole. Every
// frame must show one of the pictures the edits give on their own (drawn first, one thread), never a mix
// of two. Under ThreadSanitizer the draws must not read what the editor writes.
TEST_F(colour_fx_test, frames_drawn_while_another_thread_edits_use_whole_edits)
{
    const std::vector<float> grey(static_cast<size_t>(size * size * 4), 0.5f);
    const gl::texture_rectangle grey_input = upload_float(size, size, grey);
    for (const char* name : {"asc_cdl_fx", "color_transform_fx"}) {
        std::unique_ptr<light_fx> fx = light_fx_factory::instance().create_fx(name);
        fx->set_input(0, grey_input);
        const bool cdl = std::string(name) == "asc_cdl_fx";
        // Edit i: the CDL keeps its three channels equal; the transform goes between its seven spaces with
        // decoding and encoding both on or both off.
        const int edit_count = cdl ? 16 : 14;
        const auto edit = [&](int i) {
            if (cdl) {
                const double v = i / 16.0;
                for (int k = 0; k < 3; ++k) {
                    fx->set_parameter(asc_cdl_fx::slope_r + k, 0.5 + 2 * v, false);
                    fx->set_parameter(asc_cdl_fx::offset_r + k, v / 4, false);
                    fx->set_parameter(asc_cdl_fx::power_r + k, 1 + v, false);
                }
                fx->set_parameter(asc_cdl_fx::saturation_id, v, true);
            } else {
                fx->set_parameter(color_transform_fx::source_space_id, i % 7, false);
                fx->set_parameter(color_transform_fx::destination_space_id, (i + 3) % 7, false);
                fx->set_parameter(color_transform_fx::linearize_id, i % 2, false);
                fx->set_parameter(color_transform_fx::gamma_correct_id, i % 2, true);
            }
        };
        std::vector<std::vector<float>> whole;
        for (int i = 0; i < edit_count; ++i) {
            edit(i);
            whole.push_back(target_->render([&fx] { fx->process(size, size); }));
        }
        const auto is_whole = [&](const std::vector<float>& out) {
            for (const std::vector<float>& picture : whole) {
                bool same = true;
                for (size_t i = 0; i < out.size() && same; ++i)
                    same = std::abs(out[i] - picture[i]) <= 1e-5f * std::max(1.0f, std::abs(picture[i]));
                if (same)
                    return true;
            }
            return false;
        };

        std::atomic<bool> done{false};
        std::atomic<int> edits{0};
        std::thread editor([&] {
            for (int i = 0; !done.load(); ++i) {
                edit(i % edit_count);
                ++edits;
            }
        });
        int torn = 0;
        for (int frame = 0; frame < 60 || edits.load() < 20; ++frame)
            if (!is_whole(target_->render([&fx] { fx->process(size, size); })))
                ++torn;
        done = true;
        editor.join();
        EXPECT_EQ(torn, 0) << name;
    }
}

TEST_F(colour_fx_test, without_a_valid_input_nothing_is_drawn)
{
    for (const char* name : {"asc_cdl_fx", "color_transform_fx"}) {
        std::unique_ptr<light_fx> fx = light_fx_factory::instance().create_fx(name);
        const std::vector<float> none = target_->render([&fx] { fx->process(size, size); }, 0.25f);
        fx->set_input(0, gl::texture_rectangle());
        const std::vector<float> empty = target_->render([&fx] { fx->process(size, size); }, 0.25f);
        for (size_t i = 0; i < none.size(); ++i) {
            ASSERT_EQ(none[i], 0.25f) << name;
            ASSERT_EQ(empty[i], 0.25f) << name;
        }
    }
}

TEST_F(colour_fx_test, transfer_table_shares_programs_and_falls_back_to_the_identity)
{
    using color::colorspace;
    const auto identity = get_transform_program(static_cast<colorspace>(-1), transform_direction::to_linear);
    ASSERT_NE(identity, nullptr);
    EXPECT_EQ(get_transform_program(colorspace::aces, transform_direction::to_linear), identity);
    EXPECT_EQ(get_transform_program(static_cast<colorspace>(99), transform_direction::to_linear), identity);
    EXPECT_EQ(get_transform_program(colorspace::cie_xyz, transform_direction::from_linear),
              get_transform_program(static_cast<colorspace>(-1), transform_direction::from_linear));
    EXPECT_EQ(get_transform_program(colorspace::rec_601_pal, transform_direction::to_linear),
              get_transform_program(colorspace::rec_709, transform_direction::to_linear));
    for (int s = 0; s < 7; ++s)
        for (auto d : {transform_direction::to_linear, transform_direction::from_linear})
            EXPECT_TRUE(get_transform_program(static_cast<colorspace>(s), d)->is_loaded()) << s;

    // Where the segments of the curves meet, and the ACEScct ceiling.
    struct point_case {
        colorspace space;
        transform_direction direction;
        float in, out, tolerance;
    };
    const point_case points[] = {
        {colorspace::srgb, transform_direction::from_linear, 0.0031308f, 0.04045f, 2e-4f},
        {colorspace::srgb, transform_direction::from_linear, 1.0f, 1.0f, 2e-4f},
        // The published Rec-709 constants meet at 0.018 only to 3e-4 (0.081 against 0.08128).
        {colorspace::rec_709, transform_direction::from_linear, 0.018f, 0.081f, 5e-4f},
        {colorspace::rec_709, transform_direction::from_linear, 1.0f, 1.0f, 2e-4f},
        // 1.0 lies below the ceiling's threshold (log2(65504) + 9.72) / 17.52 = 1.468: 2^7.8.
        {colorspace::acescct, transform_direction::to_linear, 1.0f, 222.86098f, 2e-4f},
        {colorspace::acescct, transform_direction::to_linear, 1.5f, 65504.0f, 0},
        {colorspace::srgb, transform_direction::to_linear, 0.04045f, 0.0031308f, 2e-4f},
    };
    for (const auto& p : points) {
        gl::texture_rectangle one = upload_float(1, 1, {p.in, p.in, p.in, 0.5f});
        const auto program = get_transform_program(p.space, p.direction);
        const std::vector<float> out = target_->render([&] {
            program->set_texture_parameter(0, one.get_id());
            program->bind();
            draw_over_viewport(one);
            program->disable();
            glActiveTexture(GL_TEXTURE0);
        });
        EXPECT_NEAR(out[0], p.out, p.tolerance * std::max(1.0f, p.out)) << static_cast<int>(p.space) << " " << p.in;
        EXPECT_EQ(out[3], 0.5f);
    }
}

TEST_F(colour_fx_test, library_compiles_with_the_reference_glsl_compiler)
{
    VESK_REQUIRE_TOOL(test::missing_program("glslangValidator", "glslang-tools"));
    test::temp_dir folder;
    for (const char* entry : {"color_identity_fp", "show_out_of_range_fp", "linear_to_bt_1886_fp",
                              "linear_to_rec_709_fp", "rec_709_to_linear_fp", "linear_to_sRGB_fp", "sRGB_to_linear_fp",
                              "linear_to_ACEScct_fp", "ACEScct_to_linear_fp", "matrixing_fp", "ASC_CDL_fp"}) {
        EXPECT_FALSE(color_transform_parameters(entry).empty()) << entry;
        const std::string path = folder.file(std::string(entry) + ".frag");
        test::write_file(
            path, gl::cg::with_prelude({color_transforms_source(), "void main() { " + std::string(entry) + "(); }"}));
        EXPECT_EQ(test::run_command("glslangValidator " + path + " > " + folder.file("log.txt") + " 2>&1"), 0)
            << entry << ": " << test::read_file(folder.file("log.txt"));
    }
}

TEST_F(colour_fx_test, base_form_brings_each_same_named_parameter_back_to_its_own_record)
{
    const auto saved = create("asc_cdl_fx");
    for (int32_t id = 2; id <= 14; ++id)
        saved->set_parameter(id, 0.05 * id, false);
    std::ostringstream out;
    saved->save_xml(out);
    const auto loaded = create("asc_cdl_fx");
    std::istringstream in(out.str());
    loaded->load_xml(in);
    for (int32_t id = 2; id <= 14; ++id)
        if (loaded->get_parameter(id).type == fx_parameter_slider) { // the headings save their texts
            EXPECT_DOUBLE_EQ(loaded->get_parameter(id).value, 0.05 * id) << id << "\n" << out.str();
        }
}

} // namespace
} // namespace vesk::media::fx

#include "tests/support/gl_test_support.h"
#include "tests/support/test_support.h"

#include <GL/glew.h>

#include "vesk/media/fx/light_fx_factory.h"
#include "vesk/media/fx/transform_fx.h"
#include "vesk/media/fx/transform_programs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vesk::media::fx {
namespace {

constexpr int out_size = 64;

// The same pictures as the reference script's.
std::vector<uint8_t> picture_pixels(int w, int h)
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int v : {(16 * x + 8) % 256, (16 * y + 8) % 256, 128, 255 - 8 * x})
                pixels.push_back(static_cast<uint8_t>(v));
    return pixels;
}

std::vector<uint8_t> alpha_pixels(int w, int h)
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int v : {32 * x + 16, 32 * x + 16, 32 * x + 16, 32 * y + 16})
                pixels.push_back(static_cast<uint8_t>(v));
    return pixels;
}

std::vector<uint8_t> background_pixels(int w, int h)
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int v : {4 * x, 4 * y, 252 - 4 * x, 255})
                pixels.push_back(static_cast<uint8_t>(v));
    return pixels;
}

// Nearest sampling, so that the reference needs no filter model.
gl::texture_rectangle upload(int w, int h, const std::vector<uint8_t>& pixels)
{
    gl::texture_rectangle texture;
    texture.put_data(w, h, pixels.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    texture.bind();
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    texture.unbind();
    return texture;
}

std::string reference_script()
{
    if (const char* source = std::getenv("VESK_SOURCE_DIR"))
        return std::string(source) + "/tests/vesk/media/fx/transform_reference.py";
    return (std::filesystem::path(__FILE__).parent_path() / "transform_reference.py").string();
}

struct reference {
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> certain;
};

reference run_reference(const std::string& json)
{
    test::temp_dir folder;
    test::write_file(folder.file("case.json"), json);
    const int status = test::run_command("/usr/bin/python3 " + reference_script() + " " + folder.file("case.json") +
                                         " " + folder.file("out.bin"));
    reference result;
    if (status != 0)
        return result;
    const std::string bytes = test::read_file(folder.file("out.bin"));
    const size_t count = out_size * out_size;
    if (bytes.size() != count * 5)
        return result;
    result.pixels.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count * 4));
    result.certain.assign(bytes.begin() + static_cast<std::ptrdiff_t>(count * 4), bytes.end());
    return result;
}

class transform_fx_test : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        if (test::gl_core_profile())
            GTEST_SKIP() << "the transform programs run after the fixed-function vertex stage: compatibility only";
        if (std::string why = test::missing_python_module("numpy", "python3-numpy"); !why.empty())
            GTEST_SKIP() << why;
        transform_fx::register_fx();
        target_ = std::make_unique<test::gl_test_target>(out_size, out_size);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        picture_ = upload(16, 16, picture_pixels(16, 16));
        alpha_source_ = upload(8, 8, alpha_pixels(8, 8));
        background_ = upload(out_size, out_size, background_pixels(out_size, out_size));
        std::unique_ptr<light_fx> created = light_fx_factory::instance().create_fx("transform_3D");
        ASSERT_NE(dynamic_cast<transform_fx*>(created.get()), nullptr);
        fx_.reset(static_cast<transform_fx*>(created.release()));
        fx_->set_input(0, picture_);
    }
    void TearDown() override
    {
        if (target_) {
            glBindProgramPipeline(0);
            fx_.reset();
            target_.reset();
            EXPECT_EQ(test::take_gl_errors(), "");
        }
        test::gl_test::TearDown();
    }
    void clear()
    {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4f(1, 1, 1, 1);
    }
    // The renderer driven directly, as the layers drive it.
    void draw_placed(float x, float y, float pivot_x, float pivot_y, float sx, float sy)
    {
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0, out_size, 0, out_size, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        fx_->render_transformed(out_size, out_size, x, y, 0, pivot_x, pivot_y, sx, sy);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    }
    // Every certain pixel within 2/255 of the reference; the count of pixels compared must be large.
    void expect_matches(const std::string& json)
    {
        const reference expected = run_reference(json);
        ASSERT_FALSE(expected.pixels.empty()) << "reference script failed for " << json;
        const std::vector<uint8_t> actual = target_->pixels();
        int compared = 0;
        int bad = 0;
        for (size_t i = 0; i < expected.certain.size(); ++i) {
            if (!expected.certain[i])
                continue;
            ++compared;
            for (size_t k = 0; k < 4; ++k)
                if (std::abs(int(actual[i * 4 + k]) - int(expected.pixels[i * 4 + k])) > 2) {
                    if (++bad <= 5)
                        ADD_FAILURE() << "pixel (" << i % out_size << ", " << i / out_size << ") channel " << k << ": "
                                      << int(actual[i * 4 + k]) << " expected " << int(expected.pixels[i * 4 + k])
                                      << " in " << json;
                    break;
                }
        }
        EXPECT_EQ(bad, 0) << json;
        EXPECT_GT(compared, out_size * out_size * 9 / 10) << json;
    }

    std::unique_ptr<test::gl_test_target> target_;
    gl::texture_rectangle picture_;
    gl::texture_rectangle alpha_source_;
    gl::texture_rectangle background_;
    std::unique_ptr<transform_fx> fx_;
};

TEST_F(transform_fx_test, registered_once_by_name_with_its_parameters)
{
    EXPECT_TRUE(light_fx_factory::instance().is_registered("transform_3D"));
    EXPECT_EQ(light_fx_factory::instance().create_fx("no such effect"), nullptr);
    EXPECT_EQ(fx_->class_id, "transform_fx");
    EXPECT_EQ(fx_->category, 1);
    EXPECT_EQ(fx_->get_parameters().size(), 36u);
    EXPECT_EQ(fx_->get_parameter(22).name, "crop_resize");
    EXPECT_EQ(fx_->get_parameter(13).value, 1.0);
    EXPECT_EQ(fx_->get_parameter(99).id, -1);
    for (int i = 0; i < transform_program_count; ++i)
        EXPECT_TRUE(get_transform_program(static_cast<transform_program>(i)).is_loaded()) << i;
    // Both entry points take the uniforms in the same order.
    EXPECT_EQ(get_transform_program(transform_program::normal).parameter_id("curves_color_map_options"), 21);
    EXPECT_EQ(get_transform_program(transform_program::straight).parameter_id("curves_color_map_options"), 21);
}

// Placement, mirroring and rotation about a pivot, drawn directly as the layers draw.
TEST_F(transform_fx_test, placement_and_pivot_rotations_match_the_reference)
{
    struct placement {
        float x, y, pivot_x, pivot_y, sx, sy, rotate_z;
        bool straight;
    };
    for (const placement& p : std::vector<placement>{{0.4f, 0.6f, 0, 0, 0.5f, 0.25f, 0, true},
                                                     {0.5f, 0.5f, 0, 0, 0.75f, -0.5f, 0, true},
                                                     {0.5f, 0.5f, 0.2f, -0.1f, 0.75f, 0.75f, 5, false},
                                                     {0.3f, 0.4f, 0, 0, 0.5f, 0.5f, -5, false}}) {
        clear();
        fx_->rotate_z = p.rotate_z;
        draw_placed(p.x, p.y, p.pivot_x, p.pivot_y, p.sx, p.sy);
        EXPECT_EQ(fx_->last_program(), p.straight ? 0 : 1);
        expect_matches("{\"out\": [64, 64], \"pic\": [16, 16], \"x\": " + std::to_string(p.x) + ", \"y\": " +
                       std::to_string(p.y) + ", \"sx\": " + std::to_string(p.sx) + ", \"sy\": " + std::to_string(p.sy) +
                       ", \"pivot\": [" + std::to_string(p.pivot_x) + ", " + std::to_string(p.pivot_y) +
                       "], \"rotate_z\": " + std::to_string(p.rotate_z) + (p.straight ? ", \"straight\": true}" : "}"));
    }
}

// The effect form through its parameters: crop, pan, soft edge and colour, filling the output.
TEST_F(transform_fx_test, crop_pan_soft_edge_and_colour_through_parameters_match_the_reference)
{
    struct parameters_case {
        std::vector<std::pair<int32_t, double>> parameters;
        std::string json;
    };
    const std::string base = "\"out\": [64, 64], \"pic\": [16, 16], \"x\": 0.5, \"y\": 0.5, \"sx\": 1, \"sy\": 1";
    const std::vector<parameters_case> cases = {
        {{{11, 0.25}, {12, 0.75}, {13, 0.8}, {14, 0.1}, {19, 0.1}},
         "\"crop\": [0.25, 0.75, 0.8, 0.1], \"pan\": [0.1, 0]"},
        {{{11, 0.25}, {12, 0.75}, {22, 1}, {19, 0.1}, {20, 0.05}},
         "\"crop\": [0.25, 0.75, 1, 0], \"resize\": true, \"pan\": [0.1, 0.05]"},
        {{{11, 0.1}, {12, 0.9}, {13, 0.9}, {14, 0.1}, {21, 0.2}}, "\"crop\": [0.1, 0.9, 0.9, 0.1], \"soft\": 0.2"},
        {{{11, 0.2}, {12, 0.8}, {22, 1}, {21, 0.3}}, "\"crop\": [0.2, 0.8, 1, 0], \"resize\": true, \"soft\": 0.3"},
        {{{3, 0.1}, {4, 0.5}, {8, 0.5}, {10, 1.5}}, "\"bc\": [0.1, 0.5], \"gain\": [0.5, 1, 1.5]"},
        {{{17, -5}}, "\"rotate_z\": -5"},
    };
    for (const parameters_case& c : cases) {
        auto fresh = light_fx_factory::instance().create_fx("transform_3D");
        fresh->set_input(0, picture_);
        for (const auto& [id, value] : c.parameters)
            fresh->set_parameter(id, value, true);
        clear();
        fresh->process(out_size, out_size);
        EXPECT_EQ(static_cast<transform_fx*>(fresh.get())->last_program(), 1);
        expect_matches("{" + base + ", " + c.json + "}");
    }
}

TEST_F(transform_fx_test, alpha_transfer_matches_the_reference)
{
    struct alpha_case {
        double brightness, contrast, gamma;
        bool invert, intensity, show, use_source;
        float opacity;
    };
    for (const alpha_case& a : std::vector<alpha_case>{{0.1, 0.8, 2, false, false, false, true, 1},
                                                       {0, 1, 1, true, true, false, true, 0.5f},
                                                       {0, 1.2, 0.5, false, true, true, false, 1},
                                                       {-0.1, 1, 1, false, false, false, false, 0.75f}}) {
        fx_->alpha_brightness = a.brightness;
        fx_->alpha_contrast = a.contrast;
        fx_->alpha_gamma = a.gamma;
        fx_->alpha_invert = a.invert;
        fx_->alpha_from_intensity = a.intensity;
        fx_->show_alpha = a.show;
        if (a.use_source)
            fx_->set_input(2, alpha_source_);
        else
            fx_->set_input(2, gl::texture_rectangle());
        clear();
        glColor4f(1, 1, 1, a.opacity);
        draw_placed(0.5f, 0.5f, 0, 0, 1, 1);
        EXPECT_EQ(fx_->last_program(), 1);
        expect_matches("{\"out\": [64, 64], \"pic\": [16, 16], \"x\": 0.5, \"y\": 0.5, \"sx\": 1, \"sy\": 1, "
                       "\"colour\": [1, 1, 1, " +
                       std::to_string(a.opacity) + "], \"alpha\": [" + std::to_string(a.brightness) + ", " +
                       std::to_string(a.contrast) + ", " + std::to_string(a.gamma) + ", " + std::to_string(a.invert) +
                       ", " + std::to_string(a.intensity) + ", " + std::to_string(a.show) + ", " +
                       std::to_string(a.use_source) + "]}");
    }
}

// The shader blend modes against the background copy (input 1), the dodge and divide poles included
// (the picture's blue is 0.5 and its red and green reach 0.03 and 0.97).
TEST_F(transform_fx_test, shader_blend_modes_against_the_background_match_the_reference)
{
    const std::string base = "\"out\": [64, 64], \"pic\": [16, 16], \"x\": 0.5, \"y\": 0.5, \"sx\": 1, \"sy\": 1";
    fx_->set_input(1, background_);
    for (const int32_t mode : {10, 13, 16, 18, 19, 20, 22}) {
        fx_->blend_mode = mode;
        clear();
        draw_placed(0.5f, 0.5f, 0, 0, 1, 1);
        EXPECT_EQ(fx_->last_program(), static_cast<int32_t>(transform_program_for_blend_mode(mode)));
        expect_matches("{" + base + ", \"blend\": " + std::to_string(mode) + "}");
    }
    // Without a background the program runs but blends nothing.
    fx_->set_input(1, gl::texture_rectangle());
    fx_->blend_mode = 14;
    clear();
    draw_placed(0.5f, 0.5f, 0, 0, 1, 1);
    EXPECT_EQ(fx_->last_program(), static_cast<int32_t>(transform_program::multiply));
    expect_matches("{" + base + "}");
}

// HQ downscaling box-filters a picture drawn smaller than its size; an identity curves table of the
// wrong size is replaced by the 256 x 1 ramp and leaves the picture as it was.
TEST_F(transform_fx_test, hq_downscale_and_identity_curves_match_the_reference)
{
    fx_->downscaling_hq = true;
    const float scale = 0.15f;
    const double factor = 16.0 / (out_size * static_cast<double>(scale));
    clear();
    draw_placed(0.5f, 0.5f, 0, 0, scale, scale);
    EXPECT_EQ(fx_->last_program(), static_cast<int32_t>(transform_program::normal));
    expect_matches("{\"out\": [64, 64], \"pic\": [16, 16], \"x\": 0.5, \"y\": 0.5, \"sx\": " + std::to_string(scale) +
                   ", \"sy\": " + std::to_string(scale) + ", \"hq\": [" + std::to_string(factor) + ", " +
                   std::to_string(factor) + "]}");

    fx_->downscaling_hq = false;
    fx_->curves_enabled = true;
    fx_->curves_picture.assign(255 * 4, 0.0f);
    clear();
    draw_placed(0.5f, 0.5f, 0, 0, 1, 1);
    ASSERT_EQ(fx_->curves_picture.size(), 256u * 4u);
    EXPECT_FLOAT_EQ(fx_->curves_picture[4 * 51 + 3], 0.2f);
    expect_matches("{\"out\": [64, 64], \"pic\": [16, 16], \"x\": 0.5, \"y\": 0.5, \"sx\": 1, \"sy\": 1}");
}

// No picture draws nothing; an output size of zero or less is taken as 1 (here one pixel of the target).
TEST_F(transform_fx_test, missing_picture_and_degenerate_sizes)
{
    transform_fx empty;
    clear();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, out_size, 0, out_size, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    empty.render_transformed(out_size, out_size, 0.5f, 0.5f, 0, 0, 0, 1, 1);
    EXPECT_EQ(empty.last_program(), -1);
    EXPECT_EQ(target_->pixels(), std::vector<uint8_t>(out_size * out_size * 4, 0));

    fx_->render_transformed(0, -5, 0.5f, 0.5f, 0, 0, 0, 1, 1);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    EXPECT_EQ(target_->pixel(0, 0), (test::rgba8{136, 136, 128, 191})); // texel (8, 8), the centre
    EXPECT_EQ(target_->pixel(1, 0), (test::rgba8{}));
    EXPECT_EQ(target_->pixel(0, 1), (test::rgba8{}));
}

// Untouched parameters keep the straight program; perspective alone switches program, not picture.
TEST_F(transform_fx_test, untouched_parameters_give_the_straight_program)
{
    const auto draw_and_read = [&](const std::function<void(transform_fx&)>& change) {
        auto created = light_fx_factory::instance().create_fx("transform_3D");
        auto* effect = static_cast<transform_fx*>(created.get());
        effect->set_input(0, picture_);
        change(*effect);
        effect->apply_parameters();
        clear();
        effect->process(out_size, out_size);
        return std::pair{effect->last_program(), target_->pixels()};
    };
    const auto [fresh_program, fresh] = draw_and_read([](transform_fx&) {});
    EXPECT_EQ(fresh_program, 0);
    expect_matches(
        "{\"out\": [64, 64], \"pic\": [16, 16], \"x\": 0.5, \"y\": 0.5, \"sx\": 1, \"sy\": 1, \"straight\": true}");
    EXPECT_EQ(draw_and_read([](transform_fx& e) { e.set_parameter(22, 1, false); }).first, 0);
    EXPECT_EQ(draw_and_read([](transform_fx& e) { e.blend_mode = 9; }).first, 0);
    const auto [perspective_program, perspective] =
        draw_and_read([](transform_fx& e) { e.set_parameter(18, 40, false); });
    EXPECT_EQ(perspective_program, 1);
    EXPECT_EQ(perspective, fresh);
    EXPECT_EQ(draw_and_read([](transform_fx& e) { e.set_parameter(3, 0.0005, false); }).first, 0);
    EXPECT_EQ(draw_and_read([](transform_fx& e) { e.set_parameter(3, 0.002, false); }).first, 1);
    EXPECT_EQ(draw_and_read([](transform_fx& e) { e.alpha_gamma = 1.5; }).first, 1);
}

// The effect form renders each frame from the settings its last apply published, never from fields the
// main thread is in the middle of writing.
TEST_F(transform_fx_test, a_frame_renders_from_the_published_snapshot)
{
    fx_->set_parameter(3, 0.0, true);
    clear();
    fx_->process(out_size, out_size);
    const std::vector<uint8_t> before = target_->pixels();

    // A half-done edit on the main thread: fields written, nothing applied yet.
    fx_->brightness = 0.5;
    fx_->crop_left = 0.5;
    clear();
    fx_->process(out_size, out_size);
    EXPECT_EQ(target_->pixels(), before);
    EXPECT_EQ(fx_->last_program(), 0);

    fx_->set_parameter(3, 0.5, true); // the apply takes the parameters, and publishes
    clear();
    fx_->process(out_size, out_size);
    EXPECT_EQ(fx_->last_program(), 1);
    EXPECT_GT(target_->pixel(56, 32).g, before[(32 * out_size + 56) * 4 + 1]);
}

// The base XML form: saved, read back into a fresh effect and saved again, identically; names with
// blanks and names that begin with another's are told apart; foreign elements are left in the stream.
TEST(transform_fx_xml, base_form_reads_back_what_it_wrote)
{
    transform_fx effect;
    effect.set_parameter(36, 1, false);   // "invert r"
    effect.set_parameter(11, 0.1, false); // "crop_left"
    effect.set_parameter(5, 1.0f / 3.0f, false);
    effect.set_parameter(17, -2.5, true);
    std::ostringstream saved;
    effect.save_xml(saved);
    EXPECT_EQ(saved.str().rfind("<transform_fx>\nbrightness 0\ncontrast 0\ngamma_r 0.3333333432674408\n", 0), 0u)
        << saved.str();
    EXPECT_NE(saved.str().find("\ninvert r 1\n"), std::string::npos);

    transform_fx loaded;
    std::istringstream in("<transform_fx>\nno_such_parameter 7\ninvert r 1\ncrop_left 0.1\ngamma_r 0.3333333432674408\n"
                          "rotate_z -2.5\n</transform_fx>\n<next/>");
    loaded.load_xml(in);
    EXPECT_TRUE(loaded.invert_r);
    EXPECT_FALSE(loaded.invert_g);
    EXPECT_EQ(loaded.rotate_z, -2.5);
    EXPECT_EQ(loaded.published_settings().crop_left, 0.1);
    std::ostringstream again;
    loaded.save_xml(again);
    EXPECT_EQ(again.str(), saved.str());
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "<next/>");

    std::istringstream foreign("<blur_fx>\nradius 3\n</blur_fx>\n");
    loaded.load_xml(foreign);
    EXPECT_EQ(foreign.tellg(), 0);
    EXPECT_EQ(loaded.rotate_z, -2.5);
}

// A render thread that snapshots while the main thread edits sees only whole applied edits: here every
// apply sets brightness and contrast equal, so no snapshot may hold two different values.
TEST(transform_fx_snapshot, a_render_thread_sees_only_whole_applied_edits)
{
    transform_fx effect;
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::atomic<int> frames{0};
    std::thread render([&] {
        while (!done.load()) {
            const transform_settings settings = effect.published_settings();
            if (settings.brightness != settings.contrast)
                ++torn;
            ++frames;
        }
    });
    for (int i = 0; i < 20000 || frames.load() < 100; ++i) {
        const double value = (i % 200) / 200.0;
        effect.set_parameter(3, value, false);
        effect.set_parameter(4, value, false);
        effect.apply_parameters();
    }
    done = true;
    render.join();
    EXPECT_EQ(torn.load(), 0);
}

} // namespace
} // namespace vesk::media::fx

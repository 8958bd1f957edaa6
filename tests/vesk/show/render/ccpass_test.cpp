#include "tests/vesk/show/render/compose_test_support.h"

#include "vesk/core/log_manager.h"
#include "vesk/gl/shaders/layer_programs.h"
#include "vesk/show/color_correction_interface.h"
#include "vesk/show/color_correction_render.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

namespace vesk::show {
namespace {

using namespace compose_test;
using record = color::color_correction_data;

constexpr int side = 16;

int log_count(const std::string& text)
{
    int count = 0;
    for (const log_entry& entry : log_manager::instance()->messages())
        if (entry.text.find(text) != std::string::npos)
            ++count;
    return count;
}

// The same pattern as the reference script's; scale 1 gives an 8-bit texture, any other a float one.
gl::texture_rectangle source_picture(double scale)
{
    std::vector<uint8_t> bytes;
    std::vector<float> floats;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int rgb[3] = {(16 * x + 8) % 256, (16 * y + 8) % 256, (37 * x + 53 * y) % 256};
            const int alpha = (x * 16 + y) % 256;
            for (int v : rgb) {
                bytes.push_back(static_cast<uint8_t>(v));
                floats.push_back(static_cast<float>(v / 255.0 * scale));
            }
            bytes.push_back(static_cast<uint8_t>(alpha));
            floats.push_back(static_cast<float>(alpha / 255.0));
        }
    return scale == 1.0 ? upload(side, side, bytes) : upload_float(side, side, floats);
}

struct cc_case {
    const char* name;
    std::function<void(record&)> edit;
    double scale = 1.0;
};

std::string case_json(const record& r, double scale)
{
    std::ostringstream out;
    out.precision(17);
    const auto pair = [&](double a, double b) { out << "[" << a << ", " << b << "]"; };
    const auto triple = [&](double a, double b, double c) { out << "[" << a << ", " << b << ", " << c << "]"; };
    out << "{\"scale\": " << scale << ", \"bc\": ";
    pair(r.brightness, r.contrast);
    out << ", \"hsl\": ";
    triple(r.hue, r.saturation, r.lightness);
    out << ", \"gamma\": ";
    triple(r.gamma_r, r.gamma_g, r.gamma_b);
    out << ", \"gain\": ";
    triple(r.gain_r, r.gain_g, r.gain_b);
    out << ", \"invert\": ";
    triple(r.invert_r, r.invert_g, r.invert_b);
    out << ", \"input_levels\": ";
    pair(r.input_black_level, r.input_white_level);
    out << ", \"output_levels\": ";
    pair(r.output_black_level, r.output_white_level);
    out << ", \"shadows\": ";
    pair(r.shadows_hue, r.shadows_gain);
    out << ", \"midtones\": ";
    pair(r.midtones_hue, r.midtones_gain);
    out << ", \"highlights\": ";
    pair(r.highlights_hue, r.highlights_gain);
    out << ", \"curves\": " << (r.curves.is_identity ? "false" : "true") << ", \"lut\": [";
    for (size_t i = 0; i < r.curves.lut.size(); ++i)
        out << (i ? ", " : "") << r.curves.lut[i];
    out << "]}";
    return out.str();
}

class ccpass_test : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        if (test::gl_core_profile())
            GTEST_SKIP() << "the colour-correction program runs after the fixed-function vertex stage";
        if (std::string why = test::missing_python_module("numpy", "python3-numpy"); !why.empty())
            GTEST_SKIP() << why;
        target_ = std::make_unique<float_target>(side, side);
        ASSERT_TRUE(target_->is_complete());
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
    }
    void TearDown() override
    {
        if (target_) {
            glBindProgramPipeline(0);
            target_.reset();
            EXPECT_EQ(test::take_gl_errors(), "");
        }
        test::gl_test::TearDown();
    }
    // As the interface's callers do: target bound, viewport set, blending off, colour white.
    std::vector<float> draw(color_correction_pass& pass, const std::shared_ptr<record>& data,
                            const gl::texture_rectangle& picture)
    {
        target_->bind();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_BLEND);
        glColor4f(1, 1, 1, 1);
        EXPECT_TRUE(pass.render(data, picture));
        return target_->pixels();
    }

    std::unique_ptr<float_target> target_;
};

TEST_F(ccpass_test, each_stage_and_the_curves_match_the_reference)
{
    const auto red_and_master_curves = [](record& r) {
        r.curves.curves[0] = {{0.0, 0.0}, {0.5, 0.8}, {1.0, 1.0}};
        r.curves.curves[3] = {{0.0, 0.1}, {1.0, 0.9}};
        r.curves.update();
    };
    const std::vector<cc_case> cases = {
        {"default record", [](record&) {}},
        {"hue, saturation and lightness",
         [](record& r) {
             r.hue = 90;
             r.saturation = 0.5;
             r.lightness = 0.2;
         }},
        {"saturation inside the dead band", [](record& r) { r.saturation = 0.995; }},
        {"brightness and contrast",
         [](record& r) {
             r.brightness = 0.1;
             r.contrast = 0.5;
         }},
        {"contrast below -1 is flat grey", [](record& r) { r.contrast = -1.5; }},
        {"gain",
         [](record& r) {
             r.gain_r = 1.5;
             r.gain_g = 0.5;
         }},
        {"curves", red_and_master_curves},
        {"invert",
         [](record& r) {
             r.invert_r = true;
             r.invert_b = true;
         }},
        {"shadows, midtones and highlights",
         [](record& r) {
             r.shadows_hue = 200;
             r.shadows_gain = 0.8;
             r.midtones_hue = 30;
             r.midtones_gain = -0.6;
             r.highlights_hue = 120;
             r.highlights_gain = 0.5;
         }},
        {"input levels",
         [](record& r) {
             r.input_black_level = 0.1;
             r.input_white_level = 0.8;
         }},
        {"gamma",
         [](record& r) {
             r.gamma_r = 2.0;
             r.gamma_g = 0.5;
         }},
        // Values under the black level turn negative before the gamma: black, never NaN.
        {"gamma of values below the input black level",
         [](record& r) {
             r.input_black_level = 0.4;
             r.gamma_r = 2.0;
             r.gamma_g = 0.5;
             r.gamma_b = 1.7;
         }},
        {"float source below the input black level through gamma",
         [](record& r) {
             r.input_black_level = 0.4;
             r.gamma_r = 2.0;
             r.gamma_g = 0.5;
         },
         2.0},
        {"output levels",
         [](record& r) {
             r.output_black_level = 0.2;
             r.output_white_level = 0.9;
         }},
        {"float source keeps values above 1", [](record& r) { r.gain_r = 1.2; }, 2.0},
        {"float source through curves", red_and_master_curves, 2.0},
    };
    std::vector<std::shared_ptr<record>> records;
    std::ostringstream json;
    json << "{\"width\": " << side << ", \"height\": " << side << ", \"cases\": [";
    for (size_t i = 0; i < cases.size(); ++i) {
        auto r = std::make_shared<record>();
        cases[i].edit(*r);
        records.push_back(r);
        json << (i ? ", " : "") << case_json(*r, cases[i].scale);
    }
    json << "]}";
    const std::vector<float> expected = run_reference("ccpass_reference.py", json.str());
    const size_t per_case = side * side * 4;
    ASSERT_EQ(expected.size(), per_case * cases.size()) << "the reference script failed";

    color_correction_pass pass;
    const gl::texture_rectangle fixed_source = source_picture(1.0);
    const gl::texture_rectangle float_source = source_picture(2.0);
    for (size_t c = 0; c < cases.size(); ++c) {
        const std::vector<float> actual = draw(pass, records[c], cases[c].scale == 1.0 ? fixed_source : float_source);
        ASSERT_TRUE(pass.is_loaded());
        int bad = 0;
        float largest = 0;
        for (size_t i = 0; i < per_case; ++i) {
            const float want = expected[c * per_case + i];
            largest = std::max(largest, want);
            if (!(std::abs(actual[i] - want) <= 2.0f / 255.0f) && ++bad <= 3) {
                ADD_FAILURE() << cases[c].name << ": pixel (" << (i / 4) % side << ", " << i / 4 / side << ") channel "
                              << i % 4 << " is " << actual[i] << ", expected " << want;
            }
        }
        EXPECT_EQ(bad, 0) << cases[c].name;
        if (cases[c].scale != 1.0 && records[c]->curves.is_identity) {
            EXPECT_GT(largest, 1.5f) << cases[c].name << ": the float source must leave 0..1";
        }
    }
}

TEST_F(ccpass_test, null_record_invalid_source_and_lost_curves_picture)
{
    color_correction_pass pass;
    const gl::texture_rectangle picture = source_picture(1.0);
    target_->bind();
    EXPECT_FALSE(pass.render(nullptr, picture));
    auto data = std::make_shared<record>();
    EXPECT_TRUE(pass.render(data, gl::texture_rectangle()));

    // A record that lost its look-up picture draws with identity curves and gets the identity picture back.
    data->curves.lut.clear();
    const std::vector<float> drawn = draw(pass, data, picture);
    ASSERT_EQ(data->curves.lut.size(), 256u * 4u);
    EXPECT_FLOAT_EQ(data->curves.lut[4 * 255], 1.0f);
    EXPECT_FLOAT_EQ(data->curves.lut[4 * 128 + 3], 128.0f / 255.0f);
    EXPECT_NEAR(drawn[0], 8.0f / 255.0f, 1e-5f);
    EXPECT_NEAR(drawn[(side * side - 1) * 4 + 1], 248.0f / 255.0f, 1e-5f);

    // The interface draws through its own pass.
    const std::vector<float> before = target_->pixels();
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(color_correction_interface::instance().render(data, picture));
    EXPECT_EQ(target_->pixels(), before);
    EXPECT_FALSE(color_correction_interface::instance().render(nullptr, picture));
}

TEST_F(ccpass_test, a_text_that_does_not_compile_is_logged_once_and_the_last_good_program_draws_on)
{
    const std::vector<std::string> broken = {gl::cg::color_library_text(),
                                             "void color_correction_fp() { this is not a program }"};
    const gl::texture_rectangle picture = source_picture(1.0);
    auto data = std::make_shared<record>();
    data->invert_r = true;

    // Never compiled: logged once however many frames ask, nothing drawn (not even the uncorrected picture).
    color_correction_pass never(broken);
    const int errors = log_count("Shader compilation error:");
    for (int frame = 0; frame < 3; ++frame) {
        const std::vector<float> drawn = draw(never, data, picture);
        EXPECT_EQ(*std::max_element(drawn.begin(), drawn.end()), 0.0f);
    }
    EXPECT_FALSE(never.is_loaded());
    EXPECT_EQ(log_count("Shader compilation error:"), errors + 1);

    // Compiled once, then a broken text: the good program keeps drawing, the failure is logged once.
    color_correction_pass pass;
    const std::vector<float> good = draw(pass, data, picture);
    EXPECT_NEAR(good[0], 1.0f - 8.0f / 255.0f, 1e-5f);
    pass.set_texts(broken);
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(draw(pass, data, picture), good);
    EXPECT_TRUE(pass.is_loaded());
    EXPECT_EQ(log_count("Shader compilation error:"), errors + 2);
}

} // namespace
} // namespace vesk::show

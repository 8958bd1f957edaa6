#include "tests/support/gl_test_support.h"
#include "tests/support/log_mark.h"
#include "tests/support/test_support.h"

#include <GL/glew.h>

#include "platform/nvidia/video_effects.h"
#include "vesk/gl/shaders/cg_prelude.h"
#include "vesk/media/fx/background_removal_fx.h"
#include "vesk/media/fx/fx_registration.h"
#include "vesk/media/fx/light_fx_factory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace vesk::media::fx {
namespace {

using platform::nvidia::video_effects_runtime;
using platform::nvidia::video_effects_simulation;

constexpr const char* not_initialized = "Background removal FX have not been initialized properly";

// A folder with an SDK installation inside (a few levels down) and a clock the test moves.
class background_removal_test : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        root_ = std::filesystem::path(::testing::TempDir()) /
                ("bg_removal_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
        sdk_ = root_ / "vendor" / "NVIDIA_VFX_SDK_0.7";
        std::filesystem::create_directories(sdk_ / "bin" / "models");
        std::filesystem::create_directories(root_ / "aaa_other");
        nvvfx_background_removal_fx::shutdown_sdk();
        video_effects_runtime::reset();
        now_ms_ = 100000;
        nvvfx_background_removal_fx::set_settings({root_.string(), [this] { return now_ms_; }});
    }
    void TearDown() override
    {
        nvvfx_background_removal_fx::shutdown_sdk();
        video_effects_runtime::reset();
        nvvfx_background_removal_fx::set_settings({});
        std::filesystem::remove_all(root_);
        test::gl_test::TearDown();
    }

    static gl::texture_rectangle upload(int w, int h, const std::vector<uint8_t>& pixels)
    {
        gl::texture_rectangle texture;
        texture.put_data(w, h, pixels.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
        texture.bind();
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        texture.unbind();
        return texture;
    }

    std::filesystem::path root_;
    std::filesystem::path sdk_;
    int64_t now_ms_ = 0;
};

TEST_F(background_removal_test, the_sdk_is_found_only_in_the_configured_folder)
{
    EXPECT_EQ(nvvfx_background_removal_fx::find_sdk(root_.string()), sdk_.string());
    EXPECT_EQ(nvvfx_background_removal_fx::find_sdk(sdk_.string()), sdk_.string());
    EXPECT_EQ(nvvfx_background_removal_fx::find_sdk((root_ / "aaa_other").string()), "");

    // An SDK reachable only through PATH is not looked for there.
    const char* old_path = std::getenv("PATH");
    const std::string saved_path = old_path != nullptr ? old_path : "";
    ::setenv("PATH", (sdk_.string() + ":" + root_.string() + ":" + saved_path).c_str(), 1);
    nvvfx_background_removal_fx::set_settings({(root_ / "aaa_other").string(), [this] { return now_ms_; }});
    video_effects_runtime::simulate({});
    test::log_mark mark;
    nvvfx_background_removal_fx::setup_background_removal();
    ::setenv("PATH", saved_path.c_str(), 1);
    EXPECT_TRUE(mark.any_containing("NVVFX background removal fx could not find NVIDIA_VFX_SDK"));
    EXPECT_FALSE(nvvfx_background_removal_fx::has_sdk_handle());
    EXPECT_TRUE(video_effects_runtime::calls().empty());
}

TEST_F(background_removal_test, a_found_sdk_without_its_runtime_logs_each_library_and_draws_nothing)
{
    test::log_mark mark;
    nvvfx_background_removal_fx::setup_background_removal();
    for (const std::string& library : video_effects_runtime::library_names())
        EXPECT_TRUE(mark.any_containing("NVVFX : " + library + "could not be loaded")) << library;
    EXPECT_TRUE(mark.any_containing("NVVFX background removal fx could not load DLL"));
    EXPECT_FALSE(nvvfx_background_removal_fx::has_sdk_handle());
}

TEST_F(background_removal_test, a_failing_cuda_graph_step_continues_and_other_failing_steps_drop_the_handle)
{
    struct step_case {
        const char* failing_step;
        const char* message;
        bool keeps_handle;
    };
    const std::vector<step_case> cases = {
        {"", nullptr, true},
        {"CudaGraph", "Error enabling cuda graph", true},
        {"CreateEffect", "Error creating effect ", false},
        {"ModelDir", "Error setting the model path to ", false},
        {"Mode", "Error setting the fx mode", false},
        {"CudaStreamCreate", "Error creating CUDA stream", false},
        {"CudaStream", "Error setting up the cuda stream", false},
        {"Load", "Error loading the model", false},
    };
    for (const step_case& c : cases) {
        SCOPED_TRACE(c.failing_step);
        nvvfx_background_removal_fx::shutdown_sdk();
        video_effects_runtime::simulate({c.failing_step});
        test::log_mark mark;
        nvvfx_background_removal_fx::setup_background_removal();
        if (c.message != nullptr) {
            EXPECT_TRUE(mark.any_containing(std::string("NVVFX background removal fx : ") + c.message));
        }
        EXPECT_EQ(nvvfx_background_removal_fx::has_sdk_handle(), c.keeps_handle);
        EXPECT_EQ(video_effects_runtime::live_effects(), c.keeps_handle ? 1 : 0);
        if (c.keeps_handle) {
            EXPECT_EQ(video_effects_runtime::model_folder(), (sdk_ / "bin" / "models").string() + "/");
            const auto calls = video_effects_runtime::calls();
            EXPECT_EQ(calls, (std::vector<std::string>{"CreateEffect GreenScreen", "SetString ModelDir", "SetU32 Mode",
                                                       "SetU32 CudaGraph", "CudaStreamCreate",
                                                       "SetCudaStream CudaStream", "Load"}));
        }
    }
}

TEST_F(background_removal_test, the_matte_composites_over_the_input_or_over_white)
{
    if (test::gl_core_profile())
        GTEST_SKIP() << "the compositing program runs after the fixed-function vertex stage: compatibility only";
    video_effects_runtime::simulate({});
    nvvfx_background_removal_fx::setup_background_removal();
    ASSERT_TRUE(nvvfx_background_removal_fx::has_sdk_handle());

    // 256 x 144 is processed at 512 x 288; the simulated matte is each pixel's green byte.
    constexpr int w = 256;
    constexpr int h = 144;
    std::vector<uint8_t> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int v : {(x * 7) % 256, (y * 16 + x) % 256, 200, 255})
                pixels.push_back(static_cast<uint8_t>(v));
    const gl::texture_rectangle input = upload(w, h, pixels);

    for (const bool apply : {true, false}) {
        SCOPED_TRACE(apply);
        nvvfx_background_removal_fx fx;
        fx.set_parameter(nvvfx_background_removal_fx::apply_tex_color_id, apply ? 1 : 0, true);
        fx.set_input(0, input);
        test::gl_test_target target(w, h);
        glClearColor(0, 0, 1, 0.5f);
        glClear(GL_COLOR_BUFFER_BIT);
        fx.process(w, h);
        // The first frame's read-back buffer held nothing yet: nothing was drawn.
        EXPECT_EQ(target.pixel(10, 10), (test::rgba8{0, 0, 255, 128}));
        fx.process(w, h);
        EXPECT_EQ(fx.processing_width(), 512);
        EXPECT_EQ(fx.processing_height(), 288);
        int mismatches = 0;
        for (int y = 0; y < h; y += 7)
            for (int x = 0; x < w; x += 5) {
                const uint8_t* p = &pixels[static_cast<size_t>((y * w + x) * 4)];
                const double m = p[1] / 255.0;
                const test::rgba8 expected = apply ? test::rgba8{static_cast<uint8_t>(std::lround(p[0] * m)),
                                                                 static_cast<uint8_t>(std::lround(p[1] * m)),
                                                                 static_cast<uint8_t>(std::lround(p[2] * m)), p[1]}
                                                   : test::rgba8{255, 255, 255, p[1]};
                const test::rgba8 got = target.pixel(x, y);
                const bool close = std::abs(got.r - expected.r) <= 1 && std::abs(got.g - expected.g) <= 1 &&
                                   std::abs(got.b - expected.b) <= 1 && std::abs(got.a - expected.a) <= 1;
                if (!close && ++mismatches <= 5)
                    ADD_FAILURE() << x << "," << y << ": " << got << " expected " << expected;
            }
        EXPECT_EQ(mismatches, 0);
        fx.release();
    }
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST_F(background_removal_test, render_warnings_come_at_most_once_per_five_seconds)
{
    if (test::gl_core_profile())
        GTEST_SKIP() << "the effect draws with the fixed-function stage: compatibility only";
    const gl::texture_rectangle input = upload(4, 4, std::vector<uint8_t>(64, 90));
    struct tick {
        int64_t advance_ms;
        size_t reports;
    };
    // Without a handle (the SDK not installed), and with a handle whose every run fails.
    struct warning_case {
        const char* failing_step;
        const char* message;
    };
    for (const warning_case c : {warning_case{nullptr, not_initialized},
                                 warning_case{"Run", "NVVFX background removal fx : run nv vfx failed"}}) {
        SCOPED_TRACE(c.message);
        nvvfx_background_removal_fx::shutdown_sdk();
        video_effects_runtime::reset();
        if (c.failing_step != nullptr) {
            video_effects_runtime::simulate({c.failing_step});
            nvvfx_background_removal_fx::setup_background_removal();
            ASSERT_TRUE(nvvfx_background_removal_fx::has_sdk_handle());
        }
        nvvfx_background_removal_fx fx;
        fx.set_input(0, input);
        test::gl_test_target target(4, 4);
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        test::log_mark mark;
        fx.process(4, 4); // a first frame fills the read-back pair
        for (const tick t : {tick{0, 1}, tick{1000, 1}, tick{3999, 1}, tick{1, 2}, tick{10, 2}, tick{5000, 3}}) {
            now_ms_ += t.advance_ms;
            fx.process(4, 4);
            EXPECT_EQ(mark.count_containing(c.message), t.reports) << now_ms_;
        }
        EXPECT_EQ(target.pixel(2, 2), (test::rgba8{0, 255, 0, 255})) << "nothing is drawn";
        fx.release();
    }
}

TEST_F(background_removal_test, its_registration_makes_the_effect_by_name_and_sets_the_sdk_up_once)
{
    video_effects_runtime::simulate({});
    for (int i = 0; i < 2; ++i)
        for (const builtin_fx_row& row : builtin_fx_table())
            if (std::string(row.name) == "NV VFX bg removal")
                row.register_row(row);
    EXPECT_TRUE(nvvfx_background_removal_fx::has_sdk_handle());
    EXPECT_EQ(video_effects_runtime::live_effects(), 1) << "one handle serves every instance";
    const std::unique_ptr<light_fx> fx = light_fx_factory::instance().create_fx("NV VFX bg removal");
    ASSERT_NE(fx, nullptr);
    EXPECT_NE(dynamic_cast<nvvfx_background_removal_fx*>(fx.get()), nullptr);
    EXPECT_EQ(fx->category, 10);
    EXPECT_EQ(fx->class_id, "nvvfx_background_removal_fx");
    const fx_parameter apply = fx->get_parameter(nvvfx_background_removal_fx::apply_tex_color_id);
    EXPECT_EQ(apply.name, "apply tex color");
    EXPECT_EQ(apply.type, fx_parameter_toggle);
    EXPECT_EQ(apply.value, 1.0);
}

TEST(background_removal_program, the_compositing_text_compiles_with_the_reference_glsl_compiler)
{
    VESK_REQUIRE_TOOL(test::missing_program("glslangValidator", "glslang-tools"));
    test::temp_dir folder;
    const std::string path = folder.file("alpha_comp_fp.frag");
    test::write_file(path, gl::cg::with_prelude({alpha_comp_source(), "void main() { alpha_comp_fp(); }"}));
    EXPECT_EQ(test::run_command("glslangValidator " + path + " > " + folder.file("log.txt") + " 2>&1"), 0)
        << test::read_file(folder.file("log.txt"));
}

} // namespace
} // namespace vesk::media::fx

#include "tests/support/gl_test_support.h"
#include "tests/support/log_mark.h"
#include "tests/support/test_support.h"

#include <GL/glew.h>

#include "vesk/core/config_singleton.h"
#include "vesk/media/fx/cdl_fx.h"
#include "vesk/media/fx/colorspace_fx.h"
#include "vesk/media/fx/fx_registration.h"
#include "vesk/media/fx/light_fx_factory.h"
#include "vesk/media/fx/stack_fx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace vesk::media::fx {
namespace {

constexpr int size = 16;
// "RGBA 16-bit FP timeline": the stack's textures are half floats while it is on.
constexpr int rgba16_timeline_setting = 36;

// Draws input 0 scaled by its factor (the fixed-function texture modulation), and keeps what it was given.
class scale_fx : public light_fx {
public:
    explicit scale_fx(int32_t inputs = 1) : light_fx("scale probe", "scale_fx", inputs)
    {
        add_parameter(0, "factor", 2, 0.5, 0, 1);
        add_parameter(1, "factor 2", 2, 0.25, 0, 1);
    }
    void create_resources() override { ++created; }
    void release_resources() override {}
    void render(int32_t, int32_t) override
    {
        ++renders;
        seen_inputs.clear();
        for (const gl::texture_rectangle& input : inputs)
            seen_inputs.push_back(input.is_valid() ? input.get_id() : 0);
        seen_time = time;
        if (inputs.empty() || !inputs[0].is_valid())
            return;
        const float f = static_cast<float>(get_parameter(0).value);
        glColor4f(f, f, f, 1.0f);
        gl::texture_rectangle source = inputs[0];
        source.draw(0.0f, 0.0f, 1.0f, 1.0f);
    }
    void render_wrapped(int32_t width, int32_t height) override
    {
        ++wrapped;
        light_fx::render_wrapped(width, height);
    }
    void tick(int64_t ms) override { ticks.push_back(ms); }

    int created = 0;
    int renders = 0;
    int wrapped = 0;
    std::vector<uint32_t> seen_inputs;
    timing::time seen_time;
    std::vector<int64_t> ticks;
};

class two_input_scale_fx : public scale_fx {
public:
    two_input_scale_fx() : scale_fx(2) {}
};

std::vector<float> input_pixels()
{
    std::vector<float> pixels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            for (float v : {x / 15.0f, y / 15.0f, static_cast<float>((5 * x + 3 * y) % 16) / 15.0f, 1.0f})
                pixels.push_back(v);
    return pixels;
}

gl::texture_rectangle upload_float(const std::vector<float>& pixels)
{
    gl::texture_rectangle texture;
    texture.put_data(size, size, pixels.data(), GL_RGBA, GL_RGBA32F, GL_FLOAT);
    texture.bind();
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    texture.unbind();
    return texture;
}

std::vector<float> read_texture(const gl::texture_rectangle& texture)
{
    std::vector<float> pixels(static_cast<size_t>(texture.width() * texture.height() * 4));
    glBindTexture(GL_TEXTURE_RECTANGLE, texture.get_id());
    glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_FLOAT, pixels.data());
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    return pixels;
}

std::string script(const std::string& name)
{
    if (const char* source = std::getenv("VESK_SOURCE_DIR"))
        return std::string(source) + "/tests/vesk/media/fx/" + name;
    return (std::filesystem::path(__FILE__).parent_path() / name).string();
}

class stack_fx_test : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        if (test::gl_core_profile())
            GTEST_SKIP()
                << "the built-in effects' programs run after the fixed-function vertex stage: compatibility only";
        register_builtin_fx();
        light_fx_factory& factory = light_fx_factory::instance();
        factory.register_fx(
            "scale probe", [] { return std::make_unique<scale_fx>(); }, fx_type_misc);
        factory.register_fx(
            "scale probe 2", [] { return std::make_unique<two_input_scale_fx>(); }, fx_type_misc);
        config_singleton::set_menu_setting(rgba16_timeline_setting, true);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        // The show draws its layers' effects over the unit square.
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0, 1, 0, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        input_ = upload_float(input_pixels());
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            glMatrixMode(GL_PROJECTION);
            glPopMatrix();
            glMatrixMode(GL_MODELVIEW);
            glPopMatrix();
            glBindProgramPipeline(0);
            input_.reset();
            config_singleton::set_menu_setting(rgba16_timeline_setting, false);
            EXPECT_EQ(test::take_gl_errors(), "");
        }
        test::gl_test::TearDown();
    }

    static scale_fx* scale_at(const stack_fx& stack, size_t index)
    {
        return dynamic_cast<scale_fx*>(stack.fx_at(index));
    }

    gl::texture_rectangle input_;
};

// Two colour effects chained through the stack's two swapped textures equal the numpy chain; an edit of the
// first member through the stack's ids changes that member only, and the picture follows.
TEST_F(stack_fx_test, chained_members_match_the_numpy_chain)
{
    VESK_REQUIRE_TOOL(test::missing_python_module("numpy", "python3-numpy"));
    stack_fx stack;
    ASSERT_NE(stack.add_fx("asc_cdl_fx"), nullptr);
    ASSERT_NE(stack.add_fx("asc_cdl_fx"), nullptr);
    ASSERT_NE(stack.add_fx("color_transform_fx"), nullptr);
    stack.set_input(0, input_);
    const auto cdl_id = [](int32_t member, int32_t id) { return stack_fx::first_fx_base_id + 100 * member + id; };
    for (int k = 0; k < 3; ++k) {
        stack.set_parameter(cdl_id(0, asc_cdl_fx::slope_r + k), 1.25 + 0.25 * k, false);
        stack.set_parameter(cdl_id(0, asc_cdl_fx::power_r + k), 0.8 + 0.3 * k, false);
        stack.set_parameter(cdl_id(1, asc_cdl_fx::offset_r + k), 0.05 * k, false);
    }
    stack.set_parameter(cdl_id(0, asc_cdl_fx::saturation_id), 0.7, true);
    stack.set_parameter(cdl_id(1, asc_cdl_fx::saturation_id), 1.0, true);
    stack.set_parameter(cdl_id(2, color_transform_fx::source_space_id), 0, false);
    stack.set_parameter(cdl_id(2, color_transform_fx::destination_space_id), 1, false);
    stack.set_parameter(cdl_id(2, color_transform_fx::linearize_id), 1, false);
    stack.set_parameter(cdl_id(2, color_transform_fx::gamma_correct_id), 1, true);

    const auto expect_chain = [&](const std::string& first_slopes) {
        stack.process(size, size);
        ASSERT_EQ(stack.result_texture().get_internal_format(), GL_RGBA16F);
        const std::vector<float> actual = read_texture(stack.result_texture());
        const std::string json =
            "[{\"effect\": \"cdl\", \"slopes\": " + first_slopes +
            ", \"offsets\": [0, 0, 0], \"powers\": [0.8, 1.1, 1.4], \"saturation\": 0.7},"
            " {\"effect\": \"cdl\", \"slopes\": [1, 1, 1], \"offsets\": [0, 0.05, 0.1], \"powers\": [1, 1, 1],"
            " \"saturation\": 1.0},"
            " {\"effect\": \"transform\", \"src\": 0, \"dst\": 1, \"linearize\": true, \"encode\": true}]";
        test::temp_dir folder;
        test::write_file(folder.file("case.json"), json);
        const std::vector<float> in = input_pixels();
        test::write_file(folder.file("in.bin"), std::string(reinterpret_cast<const char*>(in.data()), in.size() * 4));
        ASSERT_EQ(test::run_command("/usr/bin/python3 " + script("stack_reference.py") + " " +
                                    folder.file("case.json") + " " + folder.file("in.bin") + " " +
                                    folder.file("out.bin")),
                  0);
        const std::string bytes = test::read_file(folder.file("out.bin"));
        ASSERT_EQ(bytes.size(), actual.size() * 4);
        std::vector<float> expected(actual.size());
        std::memcpy(expected.data(), bytes.data(), bytes.size());
        int bad = 0;
        for (size_t i = 0; i < actual.size(); ++i) {
            // Half floats between members: a member's rounding may land a step off, and the next member's
            // curve may widen that to a few steps.
            const float allowed = 4e-3f * std::max(1.0f, std::abs(expected[i]));
            if (!(std::abs(actual[i] - expected[i]) <= allowed) && ++bad <= 5)
                ADD_FAILURE() << "pixel " << i / 4 << " channel " << i % 4 << ": " << actual[i] << " expected "
                              << expected[i];
        }
        EXPECT_EQ(bad, 0) << first_slopes;
    };
    expect_chain("[1.25, 1.5, 1.75]");

    // The second member holds parameters of the same names; an edit of the first member's "G" slope
    // changes that member only.
    const fx_parameter second_before = stack.get_parameter(cdl_id(1, asc_cdl_fx::slope_r + 1));
    stack.set_parameter(cdl_id(0, asc_cdl_fx::slope_r + 1), 0.5, true);
    EXPECT_EQ(stack.get_parameter(cdl_id(0, asc_cdl_fx::slope_r + 1)).value, 0.5);
    EXPECT_EQ(stack.get_parameter(cdl_id(1, asc_cdl_fx::slope_r + 1)).value, second_before.value);
    EXPECT_EQ(stack.fx_at(1)->get_parameter(asc_cdl_fx::slope_r + 1).value, second_before.value);
    expect_chain("[1.25, 0.5, 1.75]");
}

TEST_F(stack_fx_test, members_take_the_previous_result_and_the_stack_inputs)
{
    const gl::texture_rectangle second_input = upload_float(std::vector<float>(size * size * 4, 1.0f));
    for (bool give_input1 : {true, false}) {
        stack_fx stack;
        stack.add_fx("scale probe");   // one input
        stack.add_fx("scale probe 2"); // two inputs
        stack.add_fx("scale probe 2");
        EXPECT_EQ(stack.get_num_inputs(), 2);
        stack.set_fx_active(2, false);
        stack.set_input(0, input_);
        if (give_input1)
            stack.set_input(1, second_input);
        stack.time = timing::time(2.5e6);
        stack.tick(40);
        stack.process(size, size);

        scale_fx* first = scale_at(stack, 0);
        scale_fx* second = scale_at(stack, 1);
        scale_fx* inactive = scale_at(stack, 2);
        ASSERT_EQ(first->seen_inputs.size(), 1u);
        EXPECT_EQ(first->seen_inputs[0], input_.get_id());
        ASSERT_EQ(second->seen_inputs.size(), 2u);
        // The second member read the first one's result (now the work storage again), and the stack's input 1
        // (input 0 when the stack has no input 1).
        EXPECT_NE(second->seen_inputs[0], input_.get_id());
        EXPECT_NE(second->seen_inputs[0], stack.result_texture().get_id());
        EXPECT_EQ(second->seen_inputs[1], give_input1 ? second_input.get_id() : input_.get_id());
        EXPECT_EQ(first->seen_time.microseconds(), 2.5e6);
        EXPECT_EQ(second->seen_time.microseconds(), 2.5e6);
        // The inactive member is neither drawn nor given inputs or time, but it is ticked.
        EXPECT_EQ(inactive->renders, 0);
        EXPECT_TRUE(inactive->seen_inputs.empty());
        for (scale_fx* member : {first, second, inactive})
            EXPECT_EQ(member->ticks, (std::vector<int64_t>{40}));

        // 0.5 x 0.5 of the input.
        const std::vector<float> out = read_texture(stack.result_texture());
        const std::vector<float> in = input_pixels();
        for (size_t i = 0; i < out.size(); i += 4)
            for (size_t c = 0; c < 3; ++c)
                ASSERT_NEAR(out[i + c], 0.25f * in[i + c], 1e-3f) << i / 4;
    }
}

TEST_F(stack_fx_test, without_active_members_the_result_is_a_copy_of_input_0_or_left_alone)
{
    stack_fx stack;
    stack.add_fx("scale probe");
    stack.set_fx_active(0, false);
    for (int pass = 0; pass < 2; ++pass) {
        stack.set_input(0, input_);
        stack.process(size, size);
        const std::vector<float> out = read_texture(stack.result_texture());
        const std::vector<float> in = input_pixels();
        ASSERT_EQ(out.size(), in.size());
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], in[i], 1e-3f) << i;
        // With no usable input the previous result stays.
        stack.set_input(0, gl::texture_rectangle());
        stack.process(size, size);
        EXPECT_EQ(read_texture(stack.result_texture()), out);
        stack.clear(); // an empty stack behaves the same
    }
    EXPECT_EQ(stack.get_output_width(), 0);
}

TEST_F(stack_fx_test, a_volumetric_stack_draws_through_the_wrapped_render)
{
    for (bool volumetric : {false, true}) {
        stack_fx stack;
        stack.set_is_volumetric(volumetric);
        stack.add_fx("scale probe");
        stack.set_input(0, input_);
        stack.process(size, size);
        EXPECT_EQ(scale_at(stack, 0)->wrapped, volumetric ? 1 : 0);
        EXPECT_EQ(scale_at(stack, 0)->renders, 1);
    }
}

TEST_F(stack_fx_test, parameter_ids_route_by_blocks_of_100)
{
    stack_fx stack;
    stack.set_base_item_id(20531000);
    ASSERT_NE(stack.add_fx("scale probe"), nullptr);
    ASSERT_NE(stack.add_fx("scale probe 2"), nullptr);
    EXPECT_EQ(stack.add_fx("no such effect"), nullptr);
    EXPECT_EQ(stack.size(), 2u);
    EXPECT_EQ(stack.fx_base_id_at(0), 520);
    EXPECT_EQ(stack.fx_base_id_at(1), 620);
    EXPECT_EQ(stack.selected_index(), 1);
    EXPECT_EQ(stack.next_fx_base_id(), 720);
    EXPECT_EQ(stack.fx_at(0)->get_base_item_id(), 20531000);
    EXPECT_EQ(stack.fx_at(1)->get_base_item_id(), 20531000);
    EXPECT_TRUE(stack.get_parameters().empty());

    stack.set_parameter(621, 0.75, true);
    EXPECT_EQ(stack.fx_at(1)->get_parameter(1).value, 0.75);
    EXPECT_EQ(stack.fx_at(0)->get_parameter(1).value, 0.25);
    struct id_case {
        int32_t id;
        int32_t member_index;
        std::string name;
    };
    for (const id_case& c : std::vector<id_case>{{520, 0, "factor"},
                                                 {521, 0, "factor 2"},
                                                 {620, 1, "factor"},
                                                 {621, 1, "factor 2"},
                                                 {619, 0, ""},
                                                 {500, -1, ""},
                                                 {720, -1, ""},
                                                 {-5, -1, ""}}) {
        EXPECT_EQ(stack.index_for_parameter_id(c.id), c.member_index) << c.id;
        const fx_parameter p = stack.get_parameter(c.id);
        EXPECT_EQ(p.name, c.name) << c.id;
        if (c.member_index < 0) {
            EXPECT_EQ(p.id, -1) << c.id;
            stack.set_parameter(c.id, 0.125, true); // owned by no member: ignored
        }
    }
    EXPECT_EQ(stack.fx_at(0)->get_parameter(0).value, 0.5);
    EXPECT_EQ(stack.fx_at(1)->get_parameter(0).value, 0.5);

    stack.remove_fx(0);
    EXPECT_EQ(stack.selected_index(), 0);
    EXPECT_EQ(stack.get_num_inputs(), 2);
    EXPECT_EQ(stack.get_parameter(621).value, 0.75);
    stack.remove_fx(0);
    EXPECT_EQ(stack.get_num_inputs(), 0);
    EXPECT_EQ(stack.selected_index(), -1);
}

TEST_F(stack_fx_test, converting_to_an_fx_graph_logs_that_it_is_not_available)
{
    stack_fx stack;
    stack.add_fx("scale probe");
    const test::log_mark mark;
    stack.convert_to_fx_graph();
    EXPECT_TRUE(mark.any_containing("not available"));
    EXPECT_EQ(stack.size(), 1u);
}

} // namespace
} // namespace vesk::media::fx

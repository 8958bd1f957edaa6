#include "tests/support/gl_test_support.h"
#include "tests/support/log_mark.h"
#include "tests/support/test_support.h"
#include "tests/vesk/media/fx/auto_fx_test_support.h"

#include <GL/glew.h>

#include "vesk/core/config_singleton.h"
#include "vesk/gl/gl_context.h"
#include "vesk/media/fx/auto_fx.h"
#include "vesk/media/fx/fx_discovery.h"
#include "vesk/media/fx/light_fx_factory.h"
#include "vesk/threading/action_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vesk::media::fx {
namespace {

namespace ts = test_support;

// The sample GLSL texts of these tests; each is checked by glslangValidator with the head and tail.
const std::string grade_glsl = R"(uniform sampler2DRect source0 ;
uniform float gain ;
uniform float invert ;
uniform float channel ;
vec4 auto_fx_entry_point()
{
    vec4 c = texture( source0 , TexCoord0 ) ;
    vec3 rgb = c.rgb * gain ;
    if ( invert > 0.5 )
        rgb = 1.0 - rgb ;
    if ( channel > 0.5 && channel < 1.5 )
        rgb.r = 0.0 ;
    else if ( channel > 1.5 )
        rgb.b = 0.0 ;
    return vec4( clamp( rgb , 0.0 , 1.0 ) , c.a ) ;
}
)";

const std::string mix_glsl = R"(uniform sampler2DRect source0 ;
uniform vec2 source0_size ;
uniform sampler2DRect source1 ;
uniform vec2 source1_size ;
uniform float amount ;
vec4 auto_fx_entry_point()
{
    vec4 a = texture( source0 , TexCoord0 * source0_size ) ;
    vec4 b = texture( source1 , TexCoord0 * source1_size ) ;
    return mix( a , b , amount ) ;
}
)";

const std::string clock_glsl = R"(uniform float clock ;
vec4 auto_fx_entry_point()
{
    return vec4( clock / 255.0 , 0.0 , 0.0 , 1.0 ) ;
}
)";

const std::string broken_glsl = R"(vec4 auto_fx_entry_point()
{
    return undeclared_value ;
}
)";

const std::string grade_parameters = "<fx_param_double> gain 1 0 2 </fx_param_double>\n"
                                     "<fx_param_bool> invert 0 </fx_param_bool>\n"
                                     "<fx_param_combo> channel 0 3 none 0 red 1 blue 2 </fx_param_combo>\n";

std::string description(const std::string& name, int sources, const std::string& parameters, const std::string& glsl)
{
    return "<auto_fx>\n<fx_name> " + name + " </fx_name>\n<fx_module_type> 4 </fx_module_type>\n<fx_num_sources> " +
           std::to_string(sources) + " </fx_num_sources>\n" + parameters +
           "<fx_shader_lang> GLSL </fx_shader_lang>\n<fx_program_string_glsl>\n" + glsl +
           "</fx_program_string_glsl>\n</auto_fx>\n";
}

std::vector<std::string> names_of(const std::vector<fx_parameter>& parameters)
{
    std::vector<std::string> names;
    for (const fx_parameter& parameter : parameters)
        names.push_back(parameter.name + "#" + std::to_string(parameter.id) + ":" + std::to_string(parameter.type));
    return names;
}

TEST(auto_fx_description, every_element_is_read_and_ids_follow_file_order)
{
    test::temp_dir folder;
    const std::string path = folder.file("full.vfx");
    test::write_file(path, "<auto_fx>\n"
                           "<fx_name> Wobble </fx_name> <fx_num_sources> 2 </fx_num_sources>\n"
                           "some stray tokens\n"
                           "<fx_param_combo> mode 5 3 off 0 half 5 full 10 </fx_param_combo>\n"
                           "<fx_param_double> amount 0.25 -1 3 </fx_param_double>\n"
                           "<fx_param_time_ms> clock </fx_param_time_ms>\n"
                           "<fx_param_bool> flip 1 </fx_param_bool>\n"
                           "<fx_param_desc> <name> amount </name> <description>\nhow much\nof it\n</description>\n"
                           "</fx_param_desc>\n"
                           "<fx_shader_lang> glsl </fx_shader_lang> <fx_program_name> main_fp </fx_program_name>\n"
                           "<multipass> 3 </multipass>\n"
                           "<fx_program_string_cg>\nfloat4 main_fp() : COLOR { return 1; }\n</fx_program_string_cg>\n"
                           "<fx_program_string_glsl>\nvec4 auto_fx_entry_point()\n{ return vec4(1.0) ; }\n"
                           "</fx_program_string_glsl>\n"
                           "</auto_fx>\n");
    auto_fx fx(path);
    EXPECT_TRUE(fx.valid);
    EXPECT_EQ(fx.name, "Wobble");
    EXPECT_EQ(fx.class_id, "auto_fx");
    EXPECT_EQ(fx.num_inputs, 2);
    EXPECT_EQ(names_of(fx.parameters), (std::vector<std::string>{"mode#1:1", "amount#2:2", "clock#3:6", "flip#4:0"}));
    const fx_parameter& mode = fx.parameters[0];
    EXPECT_EQ(mode.value, 5);
    EXPECT_EQ(mode.min_value, 0);
    EXPECT_EQ(mode.max_value, 10);
    ASSERT_EQ(mode.combo_items.size(), 3u);
    EXPECT_EQ(mode.combo_items[2], (fx_combo_item{"full", 10}));
    EXPECT_EQ(fx.parameters[1].value, 0.25);
    EXPECT_EQ(fx.parameters[1].default_value, 0.25);
    EXPECT_EQ(fx.parameters[1].min_value, -1);
    EXPECT_EQ(fx.parameters[1].max_value, 3);
    EXPECT_EQ(fx.parameters[1].tooltip, "how much\nof it");
    EXPECT_EQ(fx.parameters[3].value, 1);
    EXPECT_EQ(fx.shader_lang(), auto_fx::shader_lang_glsl);
    EXPECT_EQ(fx.program_name(), "main_fp");
    EXPECT_EQ(fx.multipass(), 3);
    EXPECT_EQ(fx.cg_source(), "\nfloat4 main_fp() : COLOR { return 1; }\n");
    EXPECT_EQ(fx.glsl_source(), "\nvec4 auto_fx_entry_point()\n{ return vec4(1.0) ; }\n");
}

TEST(auto_fx_description, shader_language_follows_the_first_letter)
{
    const struct {
        const char* word;
        int32_t lang;
    } cases[] = {{"GLSL", 2}, {"glsl", 2}, {"Cg", 1}, {"c", 1}, {"hlsl", 0}, {"", 0}};
    test::temp_dir folder;
    for (const auto& c : cases) {
        const std::string path = folder.file("lang.vfx");
        test::write_file(path, std::string("<auto_fx> <fx_shader_lang> ") + c.word +
                                   " </fx_shader_lang> <fx_name> x </fx_name> </auto_fx>");
        auto_fx fx(path);
        EXPECT_EQ(fx.shader_lang(), c.lang) << c.word;
        EXPECT_EQ(fx.name, "x") << c.word;
    }
}

// A list whose count is absurd ends at its closing tag; what follows is read as usual.
TEST(auto_fx_description, a_list_count_is_bounded_by_its_entries)
{
    test::temp_dir folder;
    const std::string path = folder.file("count.vfx");
    test::write_file(path, "<auto_fx> <fx_param_combo> pick 1 2000000000 a 0 b 1 </fx_param_combo>\n"
                           "<fx_param_bool> after 1 </fx_param_bool> </auto_fx>\n");
    auto_fx fx(path);
    EXPECT_TRUE(fx.valid);
    EXPECT_EQ(names_of(fx.parameters), (std::vector<std::string>{"pick#1:1", "after#2:0"}));
    EXPECT_EQ(fx.parameters[0].combo_items.size(), 2u);
}

TEST(auto_fx_description, a_broken_description_is_inert_and_logged_once)
{
    test::temp_dir folder;
    const struct {
        const char* file;
        const char* content; // null: no file
        const char* cause;
    } cases[] = {
        {"missing.vfx", nullptr, "cannot be opened"},
        {"other.vfx", "<not_auto_fx> <fx_name> x </fx_name> </auto_fx>", "does not start with <auto_fx>"},
        {"cut.vfx", "<auto_fx> <fx_name> cut </fx_name> <fx_param_bool> on 1 </fx_param_bool>",
         "ends before </auto_fx>"},
    };
    for (const auto& c : cases) {
        const std::string path = folder.file(c.file);
        if (c.content)
            test::write_file(path, c.content);
        test::log_mark mark;
        auto_fx fx(path);
        EXPECT_FALSE(fx.valid) << c.file;
        EXPECT_FALSE(fx.build_programs()) << c.file;
        EXPECT_EQ(mark.count_containing("VFX file : " + path), 1u) << c.file;
        EXPECT_TRUE(mark.any_containing(c.cause)) << c.file;
    }
}

TEST(auto_fx_description, a_time_parameter_gets_whole_milliseconds_modulo_two_to_the_23rd)
{
    const double two_23_ms_in_us = 8388608.0 * 1000.0;
    const struct {
        double time_us;
        int64_t value;
    } cases[] = {{0, 0},
                 {1500, 1},
                 {two_23_ms_in_us - 1000, 8388607},
                 {two_23_ms_in_us, 0},
                 {two_23_ms_in_us + 1000, 1},
                 {-1000, -1},
                 {-two_23_ms_in_us - 2000, -2}};
    for (const auto& c : cases)
        EXPECT_EQ(auto_fx::time_value_ms(c.time_us), c.value) << c.time_us;
    // Times beyond a 64-bit count of milliseconds still wrap into the range.
    for (double time_us : {1e30, -1e30})
        EXPECT_LT(std::abs(auto_fx::time_value_ms(time_us)), 8388608) << time_us;
}

// The scan: which files count, which descriptions register, under which name and category.
TEST(auto_fx_discovery, descriptions_register_by_name_with_their_category)
{
    test::temp_dir folder;
    const auto write = [&](const std::string& file, const std::string& content) {
        test::write_file(folder.file(file), content);
    };
    write("blur.vfx", "<auto_fx> <fx_name> blur </fx_name> <fx_module_type> 0 </fx_module_type> </auto_fx>");
    write("plain.vfx", "<auto_fx> <fx_name> plain </fx_name> </auto_fx>");
    write("blur.vfx.bak", "<auto_fx> <fx_name> bak </fx_name> </auto_fx>");
    write("twice.vfx.vfx", "<auto_fx> <fx_name> twice </fx_name> </auto_fx>");
    write("upper.VFX", "<auto_fx> <fx_name> upper </fx_name> </auto_fx>");
    write("late.vfx", "<auto_fx> <fx_module_type> 3 </fx_module_type> <fx_name> late </fx_name> </auto_fx>");
    write("nameless.vfx", "<auto_fx> <fx_module_type> 3 </fx_module_type> </auto_fx>");
    write("foreign.vfx", "<something> <fx_name> foreign </fx_name> </something>");
    std::filesystem::create_directory(folder.path() / "inner.vfx");
    write("inner.vfx/deep.vfx", "<auto_fx> <fx_name> deep </fx_name> </auto_fx>");

    for (const auto& name : {"blur.vfx", "a.vfx"})
        EXPECT_TRUE(counts_as_discovered_file(name, ".vfx")) << name;
    for (const auto& name : {"blur.vfx.bak", "blur.vfx.vfx", "blur.VFX", "vfx", "blur.pfx"})
        EXPECT_FALSE(counts_as_discovered_file(name, ".vfx")) << name;

    light_fx_factory factory;
    EXPECT_EQ(scan_auto_fx(factory, folder.path().string(), {}), 2);
    const std::map<int32_t, std::vector<std::string>> expected{{0, {"blur"}}, {16, {"plain"}}};
    EXPECT_EQ(factory.fx_names_by_type(), expected);
    std::unique_ptr<light_fx> made = factory.create_fx("plain");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->class_id, "auto_fx");
    EXPECT_EQ(made->category, 16);

    light_fx_factory filtered;
    EXPECT_EQ(scan_auto_fx(filtered, folder.path().string(), {"plain", "late"}), 1);
    EXPECT_TRUE(filtered.is_registered("plain"));
    EXPECT_FALSE(filtered.is_registered("blur"));
}

class auto_fx_gl_test : public test::gl_test {
protected:
    static constexpr int size = 16;

    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        VESK_REQUIRE_TOOL(test::missing_python_module("numpy", "python3-numpy"));
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        pixels_ = ts::pattern(size, size, 1);
        input_ = ts::upload(size, size, pixels_);
        target_ = std::make_unique<test::gl_test_target>(size, size);
        reload_setting_ = config_singleton::get_menu_setting(auto_fx::reload_menu_setting);
    }
    void TearDown() override
    {
        if (target_) {
            config_singleton::set_menu_setting(auto_fx::reload_menu_setting, reload_setting_);
            target_.reset();
            input_.reset();
            EXPECT_EQ(test::take_gl_errors(), "");
        }
        test::gl_test::TearDown();
    }

    std::unique_ptr<auto_fx> make(const std::string& file, const std::string& text)
    {
        const std::string path = folder_.file(file);
        test::write_file(path, text);
        auto fx = std::make_unique<auto_fx>(path);
        fx->set_input(0, input_);
        return fx;
    }

    // Clears the target to a colour no test draws, processes the effect, reads the target back.
    std::vector<uint8_t> draw(auto_fx& fx)
    {
        target_->bind();
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        fx.process(size, size);
        return target_->pixels();
    }

    std::vector<uint8_t> cleared() const
    {
        std::vector<uint8_t> pixels;
        for (int i = 0; i < size * size; ++i)
            pixels.insert(pixels.end(), {51, 102, 153, 255});
        return pixels;
    }

    test::temp_dir folder_;
    std::vector<uint8_t> pixels_;
    gl::texture_rectangle input_;
    std::unique_ptr<test::gl_test_target> target_;
    bool reload_setting_ = false;
};

// Every GLSL text the effect compiles is accepted by the reference compiler, and a broken one is not, so
// the check is real.
TEST_F(auto_fx_gl_test, every_glsl_text_passes_glslang)
{
    VESK_REQUIRE_TOOL(test::missing_program("glslangValidator", "glslang-tools"));
    const auto validates = [&](const std::string& file, const std::string& text) {
        test::write_file(folder_.file(file), text);
        return test::run_command("glslangValidator " + folder_.file(file) + " > " + folder_.file(file + ".log")) == 0;
    };
    EXPECT_TRUE(validates("vertex.vert", auto_fx::vertex_text())) << test::read_file(folder_.file("vertex.vert.log"));
    for (const std::string* glsl : {&grade_glsl, &mix_glsl, &clock_glsl}) {
        EXPECT_TRUE(validates("sample.frag", auto_fx::fragment_text(*glsl)))
            << test::read_file(folder_.file("sample.frag.log"));
    }
    EXPECT_FALSE(validates("broken.frag", auto_fx::fragment_text(broken_glsl)));
}

TEST_F(auto_fx_gl_test, a_description_draws_its_program_with_its_parameters)
{
    const struct {
        double gain;
        double invert;
        double channel;
    } cases[] = {{1, 0, 0}, {1.5, 1, 1}, {0.5, 0, 2}};
    std::unique_ptr<auto_fx> fx = make("grade.vfx", description("grade", 1, grade_parameters, grade_glsl));
    ASSERT_TRUE(fx->valid);
    for (const auto& c : cases) {
        fx->set_parameter(1, c.gain, false);
        fx->set_parameter(2, c.invert, false);
        fx->set_parameter(3, c.channel, true);
        const std::vector<uint8_t> actual = draw(*fx);
        ASSERT_TRUE(fx->program_ready());
        const std::string json = "{\"effect\": \"grade\", \"gain\": " + std::to_string(c.gain) +
                                 ", \"invert\": " + std::to_string(int(c.invert)) +
                                 ", \"channel\": " + std::to_string(int(c.channel)) + "}";
        EXPECT_TRUE(ts::matches(actual, ts::reference(json, {{size, size, pixels_}}), size)) << json;
    }
}

// Two inputs: each sampler is bound to its unit with its size, the quad's coordinates run 0..1; an
// invalid second input draws nothing.
TEST_F(auto_fx_gl_test, two_inputs_reach_their_samplers_and_both_must_be_valid)
{
    std::unique_ptr<auto_fx> fx =
        make("mix.vfx", description("mix", 2, "<fx_param_double> amount 0.25 0 1 </fx_param_double>\n", mix_glsl));
    EXPECT_EQ(draw(*fx), cleared()) << "input 1 missing";
    fx->set_input(1, gl::texture_rectangle());
    EXPECT_EQ(draw(*fx), cleared()) << "input 1 not valid";

    const std::vector<uint8_t> small = ts::pattern(size / 2, size / 2, 2);
    gl::texture_rectangle second = ts::upload(size / 2, size / 2, small);
    fx->set_input(1, second);
    const std::vector<uint8_t> actual = draw(*fx);
    EXPECT_TRUE(ts::matches(
        actual,
        ts::reference("{\"effect\": \"mix\", \"amount\": 0.25}", {{size, size, pixels_}, {size / 2, size / 2, small}}),
        size));
}

TEST_F(auto_fx_gl_test, a_time_parameter_receives_the_effect_time)
{
    std::unique_ptr<auto_fx> fx =
        make("clock.vfx", description("clock", 0, "<fx_param_time_ms> clock </fx_param_time_ms>\n", clock_glsl));
    fx->time.set_milliseconds(8388608.0 + 200.0);
    const std::vector<uint8_t> pixels = draw(*fx);
    EXPECT_EQ(int(pixels[0]), 200);
    EXPECT_EQ(int(pixels[pixels.size() - 4]), 200);
}

// Broken programs and Cg-only descriptions draw nothing; each is reported once.
TEST_F(auto_fx_gl_test, what_cannot_run_draws_nothing_and_is_logged_once)
{
    {
        test::log_mark mark;
        std::unique_ptr<auto_fx> fx = make("broken.vfx", description("broken", 1, "", broken_glsl));
        EXPECT_EQ(draw(*fx), cleared());
        EXPECT_EQ(draw(*fx), cleared());
        EXPECT_FALSE(fx->program_ready());
        EXPECT_EQ(mark.count_containing("does not compile or link"), 1u);
    }
    {
        const std::string cg_only = "<auto_fx> <fx_name> old </fx_name> <fx_program_name> old_fp </fx_program_name>\n"
                                    "<fx_program_string_cg>\nfloat4 old_fp() : COLOR { return 1; }\n"
                                    "</fx_program_string_cg>\n</auto_fx>\n";
        test::log_mark mark;
        std::unique_ptr<auto_fx> first = make("old.vfx", cg_only);
        auto second = std::make_unique<auto_fx>(folder_.file("old.vfx"));
        second->set_input(0, input_);
        EXPECT_TRUE(first->valid);
        EXPECT_EQ(draw(*first), cleared());
        EXPECT_EQ(draw(*second), cleared());
        EXPECT_EQ(mark.count_containing("holds only a Cg program"), 1u);
    }
}

// The developer reload: a changed file is read again within ten renders while the setting is on; values the
// user set stay with the parameters that keep their names and kinds, new parameters take the file's values,
// and the new program draws. With the setting off the file is not read again.
TEST_F(auto_fx_gl_test, hot_reload_rereads_the_description_and_keeps_user_values)
{
    const std::string path = folder_.file("live.vfx");
    std::unique_ptr<auto_fx> fx = make("live.vfx", description("live", 1, grade_parameters, grade_glsl));
    fx->set_parameter(1, 0.5, false);
    fx->set_parameter(3, 2, true);
    const auto touch = [&](const std::string& text) {
        const auto before = std::filesystem::last_write_time(path);
        test::write_file(path, text);
        std::filesystem::last_write_time(path, before + std::chrono::seconds(2));
    };
    const std::string edited_parameters = "<fx_param_double> lift 0.1 0 1 </fx_param_double>\n"
                                          "<fx_param_double> gain 1.8 0 4 </fx_param_double>\n"
                                          "<fx_param_bool> invert 1 </fx_param_bool>\n"
                                          "<fx_param_combo> channel 1 3 none 0 red 1 blue 2 </fx_param_combo>\n";

    config_singleton::set_menu_setting(auto_fx::reload_menu_setting, false);
    draw(*fx);
    touch(description("live", 1, edited_parameters, grade_glsl));
    for (int i = 0; i < 20; ++i)
        draw(*fx);
    EXPECT_EQ(fx->read_count(), 1);
    EXPECT_EQ(fx->parameters.size(), 3u);

    config_singleton::set_menu_setting(auto_fx::reload_menu_setting, true);
    test::log_mark mark;
    std::vector<uint8_t> actual;
    for (int i = 0; i < 10 && fx->read_count() == 1; ++i)
        actual = draw(*fx);
    ASSERT_EQ(fx->read_count(), 2);
    EXPECT_TRUE(mark.any_containing("VFX file : " + path + " modification detected - reloading"));
    EXPECT_EQ(names_of(fx->parameters),
              (std::vector<std::string>{"lift#1:2", "gain#2:2", "invert#3:0", "channel#4:1"}));
    EXPECT_EQ(fx->get_parameter(1).value, 0.1) << "a new parameter takes the file's value";
    EXPECT_EQ(fx->get_parameter(2).value, 0.5) << "the user's gain stays";
    EXPECT_EQ(fx->get_parameter(3).value, 0) << "the user never changed invert: its old value stays";
    EXPECT_EQ(fx->get_parameter(4).value, 2) << "the user's channel stays";
    actual = draw(*fx);
    EXPECT_TRUE(ts::matches(
        actual,
        ts::reference("{\"effect\": \"grade\", \"gain\": 0.5, \"invert\": 0, \"channel\": 2}", {{size, size, pixels_}}),
        size));

    // A description broken by an edit makes the effect inert until it is mended.
    touch("<auto_fx> <fx_name> live </fx_name>");
    for (int i = 0; i < 10 && fx->read_count() == 2; ++i)
        draw(*fx);
    EXPECT_EQ(fx->read_count(), 3);
    EXPECT_EQ(draw(*fx), cleared());
}

// The effect is edited on the main thread while a render thread with its own context draws it: every frame
// shows one whole edit. The developer reload's file check on the render thread hands the re-read to the main
// thread's queue, and the render thread then draws the new program.
TEST_F(auto_fx_gl_test, a_render_thread_draws_whole_edits_and_reloads_made_on_the_main_thread)
{
    action_queue& queue = *action_queue::instance(); // owned by this, the main thread
    const std::string path = folder_.file("threads.vfx");
    std::unique_ptr<auto_fx> fx = make("threads.vfx", description("threads", 1, grade_parameters, grade_glsl));
    fx->initialize();
    glFinish();
    config_singleton::set_menu_setting(auto_fx::reload_menu_setting, true);

    std::vector<std::vector<uint8_t>> pictures;
    for (const char* channel : {"0", "1"})
        for (const char* gain : {"0.5", "1"})
            pictures.push_back(ts::reference(std::string("{\"effect\": \"grade\", \"gain\": ") + gain +
                                                 ", \"invert\": 0, \"channel\": " + channel + "}",
                                             {{size, size, pixels_}}));

    std::unique_ptr<gl::gl_context> context(gl::gl_context::create_worker_context(gl::context_type_default));
    ASSERT_TRUE(context && context->get_hglrc());
    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};
    std::mutex frames_mutex;
    std::vector<std::vector<uint8_t>> drawn;
    std::thread render_thread([&] {
        if (!context->make_current())
            return;
        {
            test::gl_test_target target(size, size);
            glDisable(GL_BLEND);
            while (!stop.load()) {
                glClear(GL_COLOR_BUFFER_BIT);
                fx->process(size, size);
                std::vector<uint8_t> picture = target.pixels();
                std::lock_guard lock(frames_mutex);
                drawn.push_back(std::move(picture));
                frames.fetch_add(1);
            }
        }
        context->release_current();
    });

    for (int edit = 0; edit < 20; ++edit) {
        fx->set_parameter(1, edit % 2 ? 1.0 : 0.5, true);
        const int seen = frames.load();
        test::wait_until([&] { return frames.load() > seen; }, std::chrono::seconds(10));
    }
    // The GLSL text now zeroes red whatever the list says: the pictures of channel 1.
    std::string edited = grade_glsl;
    edited.replace(edited.find("channel > 0.5 && channel < 1.5"), 30, "channel < 1.5");
    const auto before = std::filesystem::last_write_time(path);
    test::write_file(path, description("threads", 1, grade_parameters, edited));
    std::filesystem::last_write_time(path, before + std::chrono::seconds(2));
    EXPECT_TRUE(test::wait_until([&] { return fx->read_count() == 2; }, std::chrono::seconds(20),
                                 std::chrono::milliseconds(2), [&] { queue.execute(); }));
    fx->set_parameter(1, 0.5, true);
    const int seen = frames.load();
    test::wait_until([&] { return frames.load() > seen + 2; }, std::chrono::seconds(10));
    stop.store(true);
    render_thread.join();
    context.reset();

    std::lock_guard lock(frames_mutex);
    ASSERT_FALSE(drawn.empty());
    for (size_t frame = 0; frame < drawn.size(); ++frame) {
        const bool whole = std::any_of(pictures.begin(), pictures.end(), [&](const std::vector<uint8_t>& picture) {
            return bool(ts::matches(drawn[frame], picture, size));
        });
        EXPECT_TRUE(whole) << "frame " << frame << " of " << drawn.size();
    }
    EXPECT_EQ(fx->read_count(), 2);
    EXPECT_TRUE(ts::matches(drawn.back(), pictures[2], size)) << "the last frames draw the reloaded program";
}

} // namespace
} // namespace vesk::media::fx

#include "tests/support/gl_test_support.h"
#include "tests/support/log_mark.h"
#include "tests/support/test_support.h"
#include "tests/vesk/media/fx/auto_fx_test_support.h"

#include <GL/glew.h>

#include "vesk/gl/ui/vglui/event.h"
#include "vesk/media/fx/auto_fx.h"
#include "vesk/media/fx/fx_discovery.h"
#include "vesk/media/fx/light_fx_factory.h"
#include "vesk/media/fx/plugin_fx.h"
#include "vesk/media/fx/stack_fx.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace vesk::media::fx {
namespace {

namespace ts = test_support;

const char* const exports[] = {"create_instance", "destroy_instance", "get_fx_param_count",
                               "get_fx_param",    "set_fx_param",     "on_button_param_event",
                               "initialize",      "release",          "set_tex_source",
                               "render"};

std::string plugin_source()
{
    if (const char* source = std::getenv("VESK_SOURCE_DIR"))
        return std::string(source) + "/tests/vesk/media/fx/plugin_fx_test_plugin.c";
    return (std::filesystem::path(__FILE__).parent_path() / "plugin_fx_test_plugin.c").string();
}

// The test plug-in's variants, built with gcc once for the program into one folder.
class plugin_builds {
public:
    static plugin_builds& instance()
    {
        static plugin_builds builds;
        return builds;
    }
    // The library of the variant (gcc -D flag, "" for the full plug-in) as folder/<file>; empty when gcc failed.
    std::string build(const std::string& define, const std::string& file)
    {
        const std::string path = folder_.file(file);
        if (std::filesystem::exists(path))
            return path;
        const std::string command = "gcc -shared -fPIC -fvisibility=hidden -Wall -Wextra -Werror " +
                                    (define.empty() ? std::string() : "-D" + define + " ") + "-o " + path + " " +
                                    plugin_source() + " -lGL 2> " + path + ".log";
        if (test::run_command(command) != 0) {
            ADD_FAILURE() << command << "\n" << test::read_file(path + ".log");
            return {};
        }
        return path;
    }
    const test::temp_dir& folder() const { return folder_; }

private:
    test::temp_dir folder_;
};

// The plug-in's own record of the calls it received (its extra exports), through a second load of the same
// file: the loader hands back the library the effect holds.
class plugin_probe {
public:
    explicit plugin_probe(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (handle_ == nullptr)
            return;
        calls_ = reinterpret_cast<const char* (*)()>(dlsym(handle_, "test_plugin_calls"));
        last_text_ = reinterpret_cast<const char* (*)(int32_t)>(dlsym(handle_, "test_plugin_last_text"));
        reset_ = reinterpret_cast<void (*)()>(dlsym(handle_, "test_plugin_reset"));
        reset();
    }
    ~plugin_probe()
    {
        if (handle_ != nullptr)
            dlclose(handle_);
    }
    plugin_probe(const plugin_probe&) = delete;
    plugin_probe& operator=(const plugin_probe&) = delete;

    std::vector<std::string> calls() const
    {
        std::vector<std::string> lines;
        std::istringstream in(calls_ ? calls_() : "");
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    std::string last_text(int32_t index) const { return last_text_ ? last_text_(index) : ""; }
    void reset() const
    {
        if (reset_)
            reset_();
    }

private:
    void* handle_;
    const char* (*calls_)() = nullptr;
    const char* (*last_text_)(int32_t) = nullptr;
    void (*reset_)() = nullptr;
};

std::vector<std::string> names_of(const std::vector<fx_parameter>& parameters)
{
    std::vector<std::string> names;
    for (const fx_parameter& parameter : parameters)
        names.push_back(parameter.name + "#" + std::to_string(parameter.id) + ":" + std::to_string(parameter.type));
    return names;
}

class plugin_fx_test : public ::testing::Test {
protected:
    void SetUp() override { VESK_REQUIRE_TOOL(test::missing_program("gcc", "gcc")); }
    std::string build(const std::string& define, const std::string& file)
    {
        return plugin_builds::instance().build(define, file);
    }
};

// The library the tests load really exports the interface, and the nine-export variant really lacks one.
TEST_F(plugin_fx_test, exports_are_confirmed_by_nm)
{
    VESK_REQUIRE_TOOL(test::missing_program("nm", "binutils"));
    const std::string full = build("", "gain.pfx");
    const std::string nine = build("MISSING_RENDER", "nine.pfx");
    ASSERT_FALSE(full.empty());
    ASSERT_FALSE(nine.empty());
    const std::string full_symbols = test::command_output("nm -D --defined-only " + full);
    const std::string nine_symbols = test::command_output("nm -D --defined-only " + nine);
    for (const char* name : exports) {
        EXPECT_NE(full_symbols.find(std::string(" T ") + name + "\n"), std::string::npos) << name;
        EXPECT_EQ(nine_symbols.find(std::string(" T ") + name + "\n") == std::string::npos,
                  std::string(name) == "render")
            << name;
    }
}

class builtin_stand_in : public light_fx {
public:
    builtin_stand_in() : light_fx("glow", "builtin_stand_in_fx", 1) {}
    void create_resources() override {}
    void release_resources() override {}
    void render(int32_t, int32_t) override {}
};

TEST_F(plugin_fx_test, libraries_of_the_plugins_folder_register_by_file_name)
{
    const std::string full = build("", "gain.pfx");
    ASSERT_FALSE(full.empty());
    test::temp_dir folder;
    for (const char* name : {"glow.pfx", "glow.pfx.old", "twice.pfx.pfx", "upper.PFX"})
        std::filesystem::copy_file(full, folder.path() / name);
    std::filesystem::create_directory(folder.path() / "inner.pfx");
    std::filesystem::copy_file(full, folder.path() / "inner.pfx" / "deep.pfx");

    light_fx_factory factory;
    EXPECT_EQ(scan_plugin_fx(factory, folder.path().string()), 1);
    EXPECT_EQ(factory.fx_names_by_type(), (std::map<int32_t, std::vector<std::string>>{{16, {"glow"}}}));
    std::unique_ptr<light_fx> made = factory.create_fx("glow");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->class_id, "plugin_fx");
    EXPECT_EQ(made->name, "glow");
    made.reset();

    // A built-in registered afterwards under the same name replaces the plug-in.
    factory.register_fx(
        "glow", [] { return std::make_unique<builtin_stand_in>(); }, 4);
    made = factory.create_fx("glow");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->class_id, "builtin_stand_in_fx");

    // A folder given relative to the working folder is refused, whatever it holds.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    test::log_mark mark;
    light_fx_factory relative;
    EXPECT_EQ(scan_plugin_fx(relative, "."), 0);
    EXPECT_FALSE(relative.is_registered("glow"));
    EXPECT_TRUE(mark.any_containing("is not an absolute path"));
    std::filesystem::current_path(previous);
}

TEST_F(plugin_fx_test, a_plugin_names_the_effect_and_gives_its_parameters)
{
    const std::string path = build("", "gain.pfx");
    ASSERT_FALSE(path.empty());
    plugin_probe probe(path);
    plugin_fx fx(path);
    ASSERT_TRUE(fx.is_loaded());
    EXPECT_EQ(fx.name, "gain");
    EXPECT_EQ(fx.class_id, "plugin_fx");
    EXPECT_EQ(fx.num_inputs, 2);
    EXPECT_EQ(names_of(fx.parameters), (std::vector<std::string>{"gain#1:2", "mode#2:1", "caption#3:3", "reset#7:5"}));
    EXPECT_EQ(fx.parameters[0].tooltip, "multiplies the picture");
    EXPECT_EQ(fx.parameters[0].max_value, 2);
    EXPECT_EQ(fx.parameters[1].combo_items.size(), 3u);
    EXPECT_EQ(fx.parameters[2].s_value, "hello plug-in");
    EXPECT_EQ(probe.calls(),
              (std::vector<std::string>{"create_instance", "get_fx_param_count", "get_fx_param 0 4096",
                                        "get_fx_param 1 4096", "get_fx_param 2 4096", "get_fx_param 3 4096"}));

    probe.reset();
    fx.initialize();
    fx.on_button(7);
    fx.release();
    EXPECT_EQ(probe.calls(), (std::vector<std::string>{"initialize", "on_button_param_event 7", "release"}));
}

// Positions sent back are positions in the effect's own list: a refused record moves the later ones up.
TEST_F(plugin_fx_test, changes_are_sent_by_position_in_the_effects_list)
{
    const std::string path = build("REFUSE_SECOND", "refuse.pfx");
    ASSERT_FALSE(path.empty());
    plugin_probe probe(path);
    plugin_fx fx(path);
    EXPECT_EQ(names_of(fx.parameters), (std::vector<std::string>{"gain#1:2", "caption#3:3", "reset#7:5"}));
    probe.reset();
    fx.set_parameter(7, 1, true);
    fx.set_parameter_text(3, "new text", false);
    fx.set_parameter(99, 1, true);
    fx.set_parameter_text(1, "not a text parameter", true);
    ASSERT_EQ(probe.calls(), (std::vector<std::string>{"set_fx_param 2 " + std::to_string(probe.last_text(2).size()),
                                                       "set_fx_param 1 " + std::to_string(probe.last_text(1).size())}));
    std::ostringstream reset_record;
    write_fx_parameter(fx.parameters[2], reset_record);
    EXPECT_EQ(probe.last_text(2), reset_record.str());
    EXPECT_NE(probe.last_text(1).find("<s_value>\nnew text\n</s_value>"), std::string::npos) << probe.last_text(1);

    // Through the panel: the editor of the third parameter (the button, id 7) is pressed.
    probe.reset();
    fx.set_base_item_id(531000);
    vglui::event pressed(0, 531000 + 7, true);
    std::vector<fx_parameter*> changed;
    EXPECT_TRUE(fx.on_ui_event(pressed, changed));
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(probe.calls(), (std::vector<std::string>{"on_button_param_event 7",
                                                       "set_fx_param 2 " + std::to_string(reset_record.str().size())}));
}

// Loading a saved effect sends every parameter once, in order, with the values read.
TEST_F(plugin_fx_test, loading_sends_every_parameter_in_order)
{
    const std::string path = build("", "gain.pfx");
    ASSERT_FALSE(path.empty());
    plugin_probe probe(path);
    std::string saved;
    {
        plugin_fx edited(path);
        edited.set_parameter(1, 1.75, true);
        edited.set_parameter(2, 10, true);
        edited.set_parameter_text(3, "", true);
        std::ostringstream out;
        edited.save_xml(out);
        saved = out.str();
    }
    plugin_fx loaded(path);
    probe.reset();
    std::istringstream in(saved);
    loaded.load_xml(in);
    const std::vector<std::string> calls = probe.calls();
    ASSERT_EQ(calls.size(), 4u) << saved;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(calls[size_t(i)].rfind("set_fx_param " + std::to_string(i) + " ", 0), 0u) << calls[size_t(i)];
    EXPECT_NE(probe.last_text(0).find("<value>\n1.75\n</value>"), std::string::npos) << probe.last_text(0);
    EXPECT_NE(probe.last_text(1).find("<value>\n10\n</value>"), std::string::npos) << probe.last_text(1);
    EXPECT_NE(probe.last_text(2).find("<s_value>\n\n</s_value>"), std::string::npos) << probe.last_text(2);
}

// Libraries that cannot serve leave a dead effect: named after its file, no parameters, nothing called or
// drawn; each file's fault is reported once however many effects are made from it.
TEST_F(plugin_fx_test, a_plugin_that_cannot_serve_leaves_a_dead_effect_logged_once)
{
    test::temp_dir folder;
    test::write_file(folder.file("text.pfx"), "not a library");
    const struct {
        std::string path;
        const char* cause;
    } cases[] = {
        {build("MISSING_RENDER", "nine.pfx"), "does not export render"},
        {build("NULL_INSTANCE", "null.pfx"), "create_instance gave no instance"},
        {folder.file("text.pfx"), "cannot be loaded"},
        {folder.file("absent.pfx"), "cannot be loaded"},
        {"relative/gain.pfx", "the path is not absolute"},
    };
    for (const auto& c : cases) {
        test::log_mark mark;
        for (int made = 0; made < 2; ++made) {
            plugin_fx fx(c.path);
            EXPECT_FALSE(fx.is_loaded()) << c.path;
            EXPECT_EQ(fx.name, std::filesystem::path(c.path).stem().string()) << c.path;
            EXPECT_TRUE(fx.parameters.empty()) << c.path;
            fx.set_parameter(1, 1, true);
            fx.on_button(7);
            fx.initialize();
            fx.render(16, 16);
            fx.release();
        }
        EXPECT_EQ(mark.count_containing("Plug-in fx : " + c.path + " : "), 1u) << c.path;
        EXPECT_LE(mark.count_containing("module_ != 0"), 1u) << c.path;
        EXPECT_TRUE(mark.any_containing(c.cause)) << c.path;
    }
    plugin_probe probe(build("MISSING_RENDER", "nine.pfx"));
    {
        plugin_fx fx(build("MISSING_RENDER", "nine.pfx"));
    }
    EXPECT_TRUE(probe.calls().empty()) << "a library without all ten exports is never called";
}

// A length beyond the buffer is cut to it, and a text that is no record is left out; both are reported.
TEST_F(plugin_fx_test, overlong_and_nonsense_parameter_texts_are_bounded)
{
    const std::string path = build("BAD_TEXTS", "bad.pfx");
    ASSERT_FALSE(path.empty());
    test::log_mark mark;
    plugin_fx fx(path);
    EXPECT_TRUE(fx.is_loaded());
    EXPECT_EQ(names_of(fx.parameters), (std::vector<std::string>{"gain#1:2", "mode#2:1", "reset#7:5"}));
    EXPECT_TRUE(mark.any_containing("more than the 4096-byte buffer"));
    EXPECT_TRUE(mark.any_containing("is not one <fx_parameter> record"));

    // An absurd parameter count is cut to the bound of one effect's records.
    const std::string huge = build("HUGE_COUNT", "huge.pfx");
    ASSERT_FALSE(huge.empty());
    plugin_fx counted(huge);
    EXPECT_EQ(counted.parameters.size(), 4u);
    EXPECT_TRUE(mark.any_containing("get_fx_param_count answered 2147483647; at most 65536 parameters are read"));
}

// A project saved with a plug-in, loaded while the plug-in is gone and saved again, is the same text: the
// member keeps its name and its values for the day the plug-in comes back.
class plugin_fx_stack_test : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        VESK_REQUIRE_TOOL(test::missing_program("gcc", "gcc"));
    }
};

TEST_F(plugin_fx_stack_test, a_dead_plugin_effect_saves_again_what_it_loaded)
{
    const std::string library = plugin_builds::instance().build("", "gain.pfx");
    ASSERT_FALSE(library.empty());
    test::temp_dir plugins;
    // A name of its own in the process-wide factory, which other tests share.
    const std::string plugin = (plugins.path() / "vanishing_gain.pfx").string();
    std::filesystem::copy_file(library, plugin);
    register_plugin_fx(light_fx_factory::instance(), "vanishing_gain", fx_type_other, plugin);

    std::string saved;
    {
        stack_fx stack;
        light_fx* fx = stack.add_fx("vanishing_gain");
        ASSERT_NE(fx, nullptr);
        ASSERT_TRUE(dynamic_cast<plugin_fx&>(*fx).is_loaded());
        fx->set_parameter(1, 1.75, true);
        fx->set_parameter(2, 10, true);
        fx->set_parameter_text(3, "kept text", true);
        std::ostringstream out;
        stack.save_xml(out);
        saved = out.str();
    }
    ASSERT_NE(saved.find("\nvanishing_gain\n"), std::string::npos) << saved;
    ASSERT_NE(saved.find("kept text"), std::string::npos) << saved;

    std::filesystem::remove(plugin);
    stack_fx stack;
    std::istringstream in(saved);
    stack.load_xml(in);
    ASSERT_EQ(stack.size(), 1u);
    EXPECT_FALSE(dynamic_cast<plugin_fx&>(*stack.fx_at(0)).is_loaded());
    EXPECT_EQ(stack.fx_at(0)->name, "vanishing_gain");
    std::ostringstream again;
    stack.save_xml(again);
    EXPECT_EQ(again.str(), saved);

    // The copy a stack makes of itself keeps the dead member's text too.
    std::ostringstream cloned;
    stack.clone()->save_xml(cloned);
    EXPECT_EQ(cloned.str(), saved);
}

class plugin_fx_gl_test : public test::gl_test {
protected:
    static constexpr int size = 16;
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        if (test::gl_core_profile())
            GTEST_SKIP() << "the test plug-in draws with fixed-function GL: compatibility only";
        VESK_REQUIRE_TOOL(test::missing_program("gcc", "gcc"));
        VESK_REQUIRE_TOOL(test::missing_python_module("numpy", "python3-numpy"));
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
    }
};

// The plug-in gets a record per valid input before it draws, and what it draws is the picture.
TEST_F(plugin_fx_gl_test, the_plugin_draws_its_inputs_into_the_bound_target)
{
    const std::string path = plugin_builds::instance().build("", "gain.pfx");
    ASSERT_FALSE(path.empty());
    const std::vector<uint8_t> pixels = ts::pattern(size, size, 3);
    gl::texture_rectangle input = ts::upload(size, size, pixels);
    plugin_probe probe(path);
    plugin_fx fx(path);
    fx.set_parameter(1, 0.5, true);
    fx.set_input(0, input);
    fx.set_input(1, gl::texture_rectangle());
    probe.reset();

    test::gl_test_target target(size, size);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    fx.render(0, 480);
    EXPECT_TRUE(probe.calls().empty());

    fx.process(size, size);
    const std::string record =
        "set_tex_source 0 " + std::to_string(GL_RGBA8) + " " + std::to_string(input.get_id()) + " 16 16 0";
    EXPECT_EQ(probe.calls(), (std::vector<std::string>{"initialize", record, "render 16 16"}));
    EXPECT_TRUE(ts::matches(target.pixels(),
                            ts::reference("{\"effect\": \"gain\", \"gain\": 0.5}", {{size, size, pixels}}), size));

    probe.reset();
    fx.set_input(1, input);
    fx.process(size, size);
    const std::vector<std::string> calls = probe.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], record);
    EXPECT_EQ(calls[1].rfind("set_tex_source 1 ", 0), 0u) << calls[1];
    fx.release();
    input.reset();
    EXPECT_EQ(test::take_gl_errors(), "");
}

// Start-up discovery end to end: a description in the effects folder and a library in the plugins folder are
// registered, created by their names through the factory and draw the picture.
TEST_F(plugin_fx_gl_test, effects_found_at_start_up_draw_by_their_names)
{
    VESK_REQUIRE_TOOL(test::missing_program("glslangValidator", "glslang-tools"));
    const std::string library = plugin_builds::instance().build("", "gain.pfx");
    ASSERT_FALSE(library.empty());
    const std::string tint = "uniform sampler2DRect source0 ;\n"
                             "uniform float gain ;\n"
                             "vec4 auto_fx_entry_point()\n"
                             "{\n"
                             "    vec4 c = texture( source0 , TexCoord0 ) ;\n"
                             "    return vec4( clamp( c.rgb * gain , 0.0 , 1.0 ) , c.a ) ;\n"
                             "}\n";
    test::temp_dir effects;
    test::temp_dir plugins;
    test::write_file(effects.file("tint.frag"), auto_fx::fragment_text(tint));
    ASSERT_EQ(test::run_command("glslangValidator " + effects.file("tint.frag") + " > /dev/null"), 0);
    test::write_file(effects.file("tint.vfx"),
                     "<auto_fx>\n<fx_name> tint </fx_name>\n<fx_module_type> 1 </fx_module_type>\n"
                     "<fx_param_double> gain 0.5 0 2 </fx_param_double>\n"
                     "<fx_program_string_glsl>\n" +
                         tint + "</fx_program_string_glsl>\n</auto_fx>\n");
    std::filesystem::copy_file(library, plugins.path() / "halve.pfx");

    light_fx_factory factory;
    EXPECT_EQ(discover_fx(factory, effects.path().string(), {}, plugins.path().string()), 2);
    EXPECT_EQ(factory.fx_names_by_type(),
              (std::map<int32_t, std::vector<std::string>>{{1, {"tint"}}, {16, {"halve"}}}));

    const std::vector<uint8_t> pixels = ts::pattern(size, size, 4);
    gl::texture_rectangle input = ts::upload(size, size, pixels);
    const std::vector<uint8_t> expected =
        ts::reference("{\"effect\": \"gain\", \"gain\": 0.5}", {{size, size, pixels}});
    for (const char* name : {"tint", "halve"}) {
        std::unique_ptr<light_fx> fx = factory.create_fx(name);
        ASSERT_NE(fx, nullptr) << name;
        fx->set_parameter(1, 0.5, true);
        fx->set_input(0, input);
        test::gl_test_target target(size, size);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        fx->process(size, size);
        EXPECT_TRUE(ts::matches(target.pixels(), expected, size)) << name;
        fx->release();
    }
    input.reset();
    EXPECT_EQ(test::take_gl_errors(), "");
}

} // namespace
} // namespace vesk::media::fx

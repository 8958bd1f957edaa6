#include "tests/support/gl_test_support.h"

#include <GL/glew.h>

#include "vesk/core/config_singleton.h"
#include "vesk/core/gl_debug_output.h"
#include "vesk/core/log_manager.h"
#include "vesk/gl/gl_manager.h"
#include "vesk/gl/gl_options.h"
#include "vesk/gl/gl_window.h"

#include <gtest/gtest.h>

#include <memory>

namespace vesk::gl {
namespace {

// The entries logged since `since` whose text starts with "GL> " and holds `text`, with their levels.
std::vector<int32_t> gl_messages(size_t since, const std::string& text)
{
    std::vector<int32_t> levels;
    auto all = log_manager::instance()->messages();
    for (size_t i = since; i < all.size(); ++i)
        if (all[i].text.rfind("GL> ", 0) == 0 && all[i].text.find(text) != std::string::npos)
            levels.push_back(all[i].level);
    return levels;
}

size_t log_size()
{
    return log_manager::instance()->messages().size();
}

TEST(gl_debug_callback_test, levels_and_lengths)
{
    const struct {
        GLenum type;
        GLenum severity;
        int32_t length;
        const char* message;
        std::string text;
        int32_t level;
    } cases[] = {
        {GL_DEBUG_TYPE_PERFORMANCE, GL_DEBUG_SEVERITY_HIGH, -1, "slow path", "GL> slow path", warning},
        {GL_DEBUG_TYPE_ERROR, GL_DEBUG_SEVERITY_LOW, -1, "minor error", "GL> minor error", warning},
        {GL_DEBUG_TYPE_ERROR, GL_DEBUG_SEVERITY_NOTIFICATION, -1, "note", "GL> note", warning},
        {GL_DEBUG_TYPE_ERROR, GL_DEBUG_SEVERITY_HIGH, -1, "bad call", "GL> bad call", error},
        {GL_DEBUG_TYPE_OTHER, GL_DEBUG_SEVERITY_MEDIUM, 5, "cut here, not there", "GL> cut h", error},
    };
    for (const auto& c : cases) {
        gl_debug_callback(GL_DEBUG_SOURCE_API, c.type, 1, c.severity, c.length, c.message, nullptr);
        const auto last = log_manager::instance()->messages().back();
        EXPECT_EQ(last.text, c.text);
        EXPECT_EQ(last.level, c.level) << c.text;
        EXPECT_EQ(last.module, "global.gl");
    }
}

TEST(gl_options_test, start_up_switches)
{
    gl_debug_output options;
    std::string error;
    const std::vector<std::string> args = {"-gl_debug", "-gl_version", "3.3", "-gl_use_core_paths", "-other"};
    EXPECT_EQ(apply_gl_switch(args, 0, options, error), 1);
    EXPECT_TRUE(options.debug_context);
    EXPECT_TRUE(options.debug_output_enabled);
    EXPECT_EQ(apply_gl_switch(args, 1, options, error), 2);
    EXPECT_EQ(options.context_version_major, 3);
    EXPECT_EQ(options.context_version_minor, 3);
    EXPECT_EQ(apply_gl_switch(args, 3, options, error), 1);
    EXPECT_TRUE(options.use_core_paths);
    EXPECT_EQ(apply_gl_switch(args, 4, options, error), 0);
    EXPECT_EQ(apply_gl_switch({"-gl_no_debug"}, 0, options, error), 1);
    EXPECT_FALSE(options.debug_context);
    EXPECT_FALSE(options.debug_output_enabled);
    EXPECT_TRUE(error.empty());

    for (const char* bad : {"4", "four.five", "4.5.1", "4.5x", ""}) {
        error.clear();
        gl_debug_output untouched;
        const std::vector<std::string> bad_args = {"-gl_version", bad};
        apply_gl_switch(bad_args, 0, untouched, error);
        EXPECT_EQ(error, std::string("Wrong format for -gl_version option: ") + bad +
                             ". Expecting something like '-gl_version 4.5'.");
        EXPECT_EQ(untouched.context_version_major, 4);
        EXPECT_EQ(untouched.context_version_minor, 5);
    }
}

TEST(gl_options_test, bit_setters_change_their_mask_only)
{
    gl_debug_output options; // no debug context: apply changes nothing in the driver
    options.set_source(1 | 16, false);
    EXPECT_EQ(options.source_mask, 63 & ~17);
    options.set_type(64 | 128, true);
    EXPECT_EQ(options.type_mask, 511);
    options.set_severity(4, true);
    EXPECT_EQ(options.severity_mask, 7);
    options.set_enabled(true);
    EXPECT_TRUE(options.debug_output_enabled);
    EXPECT_EQ(options.title(), "OpenGL (4.5)");
}

using gl_debug_output_test = test::gl_test;

TEST_F(gl_debug_output_test, driver_messages_pass_the_masks_of_a_debug_context)
{
    gl_debug_output options = config_singleton::instance()->get_gl_options();
    options.debug_context = true;
    options.debug_output_enabled = true;
    test::scoped_gl_options scope(options);
    gl_window window("debug window", 0, 0, 32, 32, ws_popup, false);
    ASSERT_TRUE(window.create(false, context_type_default, true));
    GLint flags = 0;
    glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
    ASSERT_NE(flags & GL_CONTEXT_FLAG_DEBUG_BIT, 0);

    auto insert = [](GLenum type, GLenum severity, const char* text) {
        glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, type, 7, severity, -1, text);
    };
    size_t since = log_size();
    // Default masks: errors of high and medium severity pass; low, notifications and groups do not.
    insert(GL_DEBUG_TYPE_ERROR, GL_DEBUG_SEVERITY_HIGH, "high error");
    insert(GL_DEBUG_TYPE_PERFORMANCE, GL_DEBUG_SEVERITY_MEDIUM, "medium performance");
    insert(GL_DEBUG_TYPE_ERROR, GL_DEBUG_SEVERITY_LOW, "low error");
    insert(GL_DEBUG_TYPE_OTHER, GL_DEBUG_SEVERITY_NOTIFICATION, "notification");
    glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 1, -1, "group");
    glPopDebugGroup();
    EXPECT_EQ(gl_messages(since, "high error"), std::vector<int32_t>{error});
    EXPECT_EQ(gl_messages(since, "medium performance"), std::vector<int32_t>{warning});
    EXPECT_TRUE(gl_messages(since, "low error").empty());
    EXPECT_TRUE(gl_messages(since, "notification").empty());
    EXPECT_TRUE(gl_messages(since, "group").empty());

    // A real fault of the program is reported by the driver as an error.
    since = log_size();
    glEnable(0xDEAD);
    EXPECT_EQ(test::take_gl_errors(), "1280");
    EXPECT_FALSE(gl_messages(since, "").empty());

    // Letting low severities through.
    options.set_severity(4, true);
    since = log_size();
    insert(GL_DEBUG_TYPE_ERROR, GL_DEBUG_SEVERITY_LOW, "low error");
    EXPECT_EQ(gl_messages(since, "low error"), std::vector<int32_t>{warning});
    // Removing the application source.
    options.set_source(16, false);
    since = log_size();
    insert(GL_DEBUG_TYPE_ERROR, GL_DEBUG_SEVERITY_HIGH, "application off");
    EXPECT_TRUE(gl_messages(since, "application off").empty());

    // Debug output off: one call turns everything off.
    options.set_source(16, true);
    options.set_enabled(false);
    since = log_size();
    insert(GL_DEBUG_TYPE_ERROR, GL_DEBUG_SEVERITY_HIGH, "everything off");
    EXPECT_TRUE(gl_messages(since, "everything off").empty());

    // Without a debug context in the record, nothing reaches the driver: messages stay off.
    gl_debug_output no_debug = options;
    no_debug.debug_context = false;
    no_debug.debug_output_enabled = true;
    no_debug.apply();
    insert(GL_DEBUG_TYPE_ERROR, GL_DEBUG_SEVERITY_HIGH, "still off");
    EXPECT_TRUE(gl_messages(since, "still off").empty());
}

TEST_F(gl_debug_output_test, manager_profiles_are_supported_on_the_shared_context)
{
    manager* shaders = manager::instance();
    EXPECT_NE(shaders->get_context(), 0u);
    EXPECT_EQ(shaders->get_vertex_profile(), 7018);
    EXPECT_EQ(shaders->get_fragment_profile(), 7017);
    EXPECT_TRUE(shaders->is_vertex_profile_supported());
    EXPECT_TRUE(shaders->is_fragment_profile_supported());
    EXPECT_FALSE(manager::is_profile_supported(1234));
    manager::destroy();
    EXPECT_FALSE(manager::exists());
}

} // namespace
} // namespace vesk::gl

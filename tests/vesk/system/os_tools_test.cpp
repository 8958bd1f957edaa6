#include "vesk/system/os_tools.h"

#include "vesk/core/log_manager.h"
#include "vesk/system/os_cursor_manager.h"
#include "vesk/system/os_display_layout.h"
#include "vesk/system/os_handle.h"
#include "vesk/system/os_locked_map.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace vesk::system {
namespace {

namespace tools = system_tools;

bool os_tools_test_logged(const std::string& text)
{
    const auto messages = log_manager::instance()->messages();
    return std::any_of(messages.begin(), messages.end(),
                       [&](const log_entry& entry) { return entry.text.find(text) != std::string::npos; });
}

TEST(os_tools, cpu_load_uses_64_bit_differences)
{
    // The first reading gives 0 (the history starts there).
    EXPECT_EQ(tools::get_cpu_load(), 0.0);
    const double second = tools::get_cpu_load();
    EXPECT_GE(second, 0.0);
    EXPECT_LE(second, 100.0);

    // Differences far beyond 32 bits (hours of ticks on many cores): 75 % busy.
    const tools::cpu_times previous{0xFFFFFFF0ULL, 0xFFFFFFF0ULL, 0x10ULL};
    const tools::cpu_times current{previous.idle + 5000000000ULL, previous.kernel + 10000000000ULL,
                                   previous.user + 10000000000ULL};
    EXPECT_DOUBLE_EQ(tools::cpu_load_between(previous, current), 75.0);
    EXPECT_EQ(tools::cpu_load_between(current, current), 0.0);
}

TEST(os_tools, system_figures)
{
    EXPECT_FALSE(tools::get_computer_name().empty());
    const double memory = tools::get_memory_load();
    EXPECT_GT(memory, 0.0);
    EXPECT_LE(memory, 100.0);
    EXPECT_GT(tools::get_process_memory(), 0u);
    EXPECT_GE(tools::get_windows_version(), 60);
}

TEST(os_tools, what_linux_lacks_does_nothing_and_says_so)
{
    EXPECT_FALSE(tools::is_composition_enabled());
    EXPECT_EQ(tools::set_composition(false), 0);
    tools::set_desktop_color(0, 0, 0);
    EXPECT_TRUE(tools::grow_working_set(1u << 20));
    EXPECT_TRUE(os_tools_test_logged("set_composition : not available on Linux"));
    EXPECT_TRUE(os_tools_test_logged("set_desktop_color : not available on Linux"));
}

TEST(display_layout, spans_follow_the_aspect_ratio)
{
    struct layout_case {
        display_mode mode;
        int span_mode;
        int part_width;
    };
    const layout_case cases[] = {
        {{5760, 1080, 1920, 0}, 2, 1920},                                // three 16:9 screens
        {{3840, 1080, 0, 0}, 1, 1920},    {{2560, 1080, 0, 0}, 0, 2560}, // 2.37: no span
        {{1920, 1080, 0, 0}, 0, 1920},    {{1024, 768, 0, 0}, 0, 1024},
        {{7680, 1080, 0, 0}, 3, 1920},    {{2560, 1024, 0, 0}, 1, 1280}, // two 5:4 screens
        {{100, 0, 0, 0}, 0, 100},
    };
    for (const auto& c : cases) {
        const auto layout = describe_display(c.mode);
        SCOPED_TRACE(std::to_string(c.mode.width) + "x" + std::to_string(c.mode.height));
        EXPECT_EQ(layout.span_mode, c.span_mode);
        ASSERT_EQ(layout.parts.size(), static_cast<size_t>(c.span_mode + 1));
        for (const auto& part : layout.parts) {
            EXPECT_EQ(part.width, c.part_width);
            EXPECT_EQ(part.height, c.mode.height);
            EXPECT_EQ(part.x, c.mode.x);
            EXPECT_EQ(part.y, c.mode.y);
        }
    }
}

// A window layer that records what the tools ask of it.
class recording_window_system : public os_window_system {
public:
    bool get_cursor_position(int& x, int& y) override
    {
        x = cursor_x;
        y = cursor_y;
        return true;
    }
    bool set_cursor_position(int x, int y) override
    {
        cursor_x = x;
        cursor_y = y;
        return true;
    }
    bool get_window_origin(void*, int& x, int& y) override
    {
        x = 100;
        y = 50;
        return true;
    }
    int set_cursor(int id, bool from_program) override
    {
        last_from_program = from_program;
        const int previous = cursor;
        cursor = id;
        return previous;
    }
    bool is_cursor_shown() override { return shown; }
    void show_cursor(bool show) override { shown = show; }
    key_modifiers_state get_key_modifiers() override { return modifiers; }
    void set_key_modifiers(bool ctrl, bool shift, bool alt) override { modifiers = {ctrl, alt, shift}; }
    bool send_key(int virtual_key, bool press) override
    {
        last_key = virtual_key;
        last_press = press;
        return true;
    }
    std::vector<display_mode> attached_displays() override { return {{5760, 1080, 0, 0}, {1920, 1080, 5760, 0}}; }

    int cursor_x = 0, cursor_y = 0, cursor = 32512, last_key = 0;
    bool last_from_program = false, shown = true, last_press = false;
    key_modifiers_state modifiers;
};

TEST(cursor_and_keys, without_a_window_layer_the_tools_answer_not_available)
{
    os_window_system::install(nullptr);
    int x = 5, y = 5;
    cursor_manager::instance()->get_cursor_position(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_FALSE(cursor_manager::instance()->set_cursor_position(1, 1));
    EXPECT_EQ(tools::send_key(65, 2), 0);
    EXPECT_TRUE(get_display_descriptions().empty());
    EXPECT_TRUE(os_tools_test_logged("cursor_manager::set_cursor_position : not available on Linux"));
    EXPECT_TRUE(os_tools_test_logged("get_display_descriptions : not available on Linux"));
}

TEST(cursor_and_keys, the_tools_drive_the_installed_window_layer)
{
    auto window_system = std::make_shared<recording_window_system>();
    os_window_system::install(window_system);
    cursor_manager* cursors = cursor_manager::instance();
    EXPECT_EQ(cursor_manager::instance(), cursors);

    // 32647 is the program's own cursor, not the system's.
    EXPECT_EQ(cursors->set_cursor(32647), 32512);
    EXPECT_TRUE(window_system->last_from_program);
    EXPECT_EQ(cursors->set_cursor(32649), 32647);
    EXPECT_FALSE(window_system->last_from_program);
    EXPECT_TRUE(cursor_manager::is_system_cursor(32512));
    EXPECT_TRUE(cursor_manager::is_system_cursor(32651));
    EXPECT_FALSE(cursor_manager::is_system_cursor(32517));
    EXPECT_FALSE(cursor_manager::is_system_cursor(32647));

    cursors->set_cursor_position_in_window(10, 20, nullptr);
    int x = 0, y = 0;
    cursors->get_cursor_position(x, y);
    EXPECT_EQ(x, 110);
    EXPECT_EQ(y, 70);
    cursors->hide_cursor();
    EXPECT_FALSE(window_system->shown);
    cursors->show_cursor();
    EXPECT_TRUE(window_system->shown);

    EXPECT_EQ(tools::send_key(65, 3), 1);
    EXPECT_FALSE(window_system->last_press) << "event type 3 releases";
    EXPECT_EQ(tools::send_key(65, 2), 1);
    EXPECT_TRUE(window_system->last_press);
    tools::set_key_modifiers(true, false, true);
    const auto modifiers = tools::get_key_modifiers();
    EXPECT_TRUE(modifiers.ctrl);
    EXPECT_TRUE(modifiers.alt);
    EXPECT_FALSE(modifiers.shift);

    const auto layouts = get_display_descriptions();
    ASSERT_EQ(layouts.size(), 2u);
    EXPECT_EQ(layouts[0].span_mode, 2);
    EXPECT_EQ(layouts[1].parts[0].x, 5760);

    os_window_system::install(nullptr);
    cursor_manager::destroy();
}

TEST(os_small_types, handle_close_and_locked_map_copies_share_the_mutex)
{
    int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    handle::close(fd);
    EXPECT_EQ(fd, -1);
    handle::close(fd);
    EXPECT_EQ(fd, -1);

    locked_map<int, std::string> a;
    const auto b = a;
    EXPECT_EQ(a.mutex, b.mutex);
    const locked_map<int, std::string> other;
    EXPECT_NE(other.mutex, a.mutex);
}

} // namespace
} // namespace vesk::system

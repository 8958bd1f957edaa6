#include "vesk/gl/linux/input_translation.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

namespace vesk::gl {
namespace {

// Any non-null handle: translation only copies it into the messages.
window_handle fake_window()
{
    static int storage = 0;
    return reinterpret_cast<window_handle>(&storage);
}

// Translates a key event and dispatches its messages at once, as a pump with one event per batch does.
std::vector<window_message> translated(window_handle hwnd, int glfw_key, int scancode, int action, int mods)
{
    auto messages = translate_key(hwnd, glfw_key, scancode, action, mods);
    for (const auto& message : messages)
        apply_key_change(message);
    return messages;
}

class input_translation_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int key = 0; key < 256; ++key)
            set_key_down(key, false);
    }
    void TearDown() override { SetUp(); }
};

TEST_F(input_translation_test, keys_become_the_design_virtual_key_codes)
{
    const struct {
        int glfw_key;
        int virtual_key;
    } cases[] = {
        {GLFW_KEY_A, 'A'},
        {GLFW_KEY_7, '7'},
        {GLFW_KEY_F11, vk_f11},
        {GLFW_KEY_KP_5, vk_numpad0 + 5},
        {GLFW_KEY_SEMICOLON, vk_oem_1},
        {GLFW_KEY_GRAVE_ACCENT, vk_oem_3},
        {GLFW_KEY_EQUAL, vk_oem_plus},
        {GLFW_KEY_PAGE_DOWN, vk_next},
        {GLFW_KEY_KP_ENTER, vk_return},
        {GLFW_KEY_RIGHT_CONTROL, vk_control},
        {GLFW_KEY_LEFT_ALT, vk_menu},
        {GLFW_KEY_WORLD_1, vk_oem_102},
        {GLFW_KEY_KP_EQUAL, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(virtual_key_of_glfw_key(c.glfw_key), c.virtual_key) << "GLFW key " << c.glfw_key;
}

TEST_F(input_translation_test, key_messages_carry_repeat_release_and_side_of_modifiers)
{
    auto down = translated(fake_window(), GLFW_KEY_RIGHT_SHIFT, 62, GLFW_PRESS, GLFW_MOD_SHIFT);
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].message, wm_keydown);
    EXPECT_EQ(down[0].wparam, wparam_t(vk_shift));
    EXPECT_TRUE(is_key_down(vk_shift));
    EXPECT_TRUE(is_key_down(vk_rshift));
    EXPECT_FALSE(is_key_down(vk_lshift));

    auto repeat = translated(fake_window(), GLFW_KEY_X, 53, GLFW_REPEAT, GLFW_MOD_SHIFT);
    ASSERT_EQ(repeat.size(), 1u);
    EXPECT_EQ(repeat[0].lparam & 0xFFFF, 1);
    EXPECT_NE(repeat[0].lparam & key_previous_bit, 0);
    EXPECT_EQ(repeat[0].lparam & key_transition_bit, 0);

    auto up = translated(fake_window(), GLFW_KEY_RIGHT_SHIFT, 62, GLFW_RELEASE, 0);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].message, wm_keyup);
    EXPECT_NE(up[0].lparam & key_transition_bit, 0);
    EXPECT_FALSE(is_key_down(vk_shift));
}

TEST_F(input_translation_test, held_keys_follow_dispatch_not_arrival)
{
    // Ctrl pressed, K typed and Ctrl released within one batch of events: while K's message is handled,
    // Ctrl must still read as held.
    std::vector<window_message> batch;
    for (auto [key, action] : {std::pair{GLFW_KEY_LEFT_CONTROL, GLFW_PRESS}, std::pair{GLFW_KEY_K, GLFW_PRESS},
                               std::pair{GLFW_KEY_K, GLFW_RELEASE}, std::pair{GLFW_KEY_LEFT_CONTROL, GLFW_RELEASE}})
        for (const auto& message : translate_key(fake_window(), key, 0, action, 0))
            batch.push_back(message);
    EXPECT_FALSE(is_key_down(vk_control)) << "nothing dispatched yet";
    bool ctrl_held_at_k = false;
    for (const auto& message : batch) {
        apply_key_change(message);
        if (message.message == wm_keydown && message.wparam == wparam_t('K'))
            ctrl_held_at_k = is_key_down(vk_control) && is_key_down('K');
    }
    EXPECT_TRUE(ctrl_held_at_k);
    EXPECT_FALSE(is_key_down(vk_control));
    EXPECT_FALSE(is_key_down('K'));
}

TEST_F(input_translation_test, alt_makes_system_key_messages)
{
    translated(fake_window(), GLFW_KEY_LEFT_ALT, 64, GLFW_PRESS, GLFW_MOD_ALT);
    auto f4 = translated(fake_window(), GLFW_KEY_F4, 70, GLFW_PRESS, GLFW_MOD_ALT);
    ASSERT_EQ(f4.size(), 1u);
    EXPECT_EQ(f4[0].message, wm_syskeydown);
    EXPECT_NE(f4[0].lparam & key_context_bit, 0);
    auto f4_up = translated(fake_window(), GLFW_KEY_F4, 70, GLFW_RELEASE, GLFW_MOD_ALT);
    EXPECT_EQ(f4_up[0].message, wm_syskeyup);
}

TEST_F(input_translation_test, editing_keys_and_ctrl_letters_type_control_characters)
{
    const struct {
        int glfw_key;
        int mods;
        int character; // 0: no wm_char
    } cases[] = {
        {GLFW_KEY_BACKSPACE, 0, 8},        {GLFW_KEY_TAB, 0, 9}, {GLFW_KEY_ENTER, 0, 13}, {GLFW_KEY_ESCAPE, 0, 27},
        {GLFW_KEY_C, GLFW_MOD_CONTROL, 3}, {GLFW_KEY_C, 0, 0},   {GLFW_KEY_LEFT, 0, 0},
    };
    for (const auto& c : cases) {
        auto messages = translated(fake_window(), c.glfw_key, 0, GLFW_PRESS, c.mods);
        translated(fake_window(), c.glfw_key, 0, GLFW_RELEASE, c.mods);
        if (c.character == 0) {
            EXPECT_EQ(messages.size(), 1u) << "GLFW key " << c.glfw_key;
            continue;
        }
        ASSERT_EQ(messages.size(), 2u) << "GLFW key " << c.glfw_key;
        EXPECT_EQ(messages[1].message, wm_char);
        EXPECT_EQ(messages[1].wparam, wparam_t(c.character));
    }
    EXPECT_EQ(translate_character(fake_window(), 0xE9).wparam, wparam_t(0xE9));  // é is Latin-1
    EXPECT_EQ(translate_character(fake_window(), 0x20AC).wparam, wparam_t('?')); // € is not
}

TEST_F(input_translation_test, two_quick_presses_make_a_double_click)
{
    window_input_state state;
    translate_cursor(fake_window(), state, 10, 20);
    auto press = [&](int button, uint64_t at_ms) {
        auto message = translate_button(fake_window(), state, button, GLFW_PRESS, at_ms, 200);
        translate_button(fake_window(), state, button, GLFW_RELEASE, at_ms + 10, 200);
        return message.message;
    };
    EXPECT_EQ(press(GLFW_MOUSE_BUTTON_LEFT, 1000), wm_lbuttondown);
    EXPECT_EQ(press(GLFW_MOUSE_BUTTON_LEFT, 1150), wm_lbuttondblclk);
    EXPECT_EQ(press(GLFW_MOUSE_BUTTON_LEFT, 1250), wm_lbuttondown);  // a third press starts a new pair
    EXPECT_EQ(press(GLFW_MOUSE_BUTTON_LEFT, 1500), wm_lbuttondown);  // 250 ms later: too slow
    EXPECT_EQ(press(GLFW_MOUSE_BUTTON_RIGHT, 1550), wm_rbuttondown); // another button
    EXPECT_EQ(press(GLFW_MOUSE_BUTTON_RIGHT, 1600), wm_rbuttondblclk);
    translate_cursor(fake_window(), state, 30, 20);
    EXPECT_EQ(press(GLFW_MOUSE_BUTTON_MIDDLE, 2000), wm_mbuttondown);
    translate_cursor(fake_window(), state, 40, 20); // moved away between the presses
    EXPECT_EQ(press(GLFW_MOUSE_BUTTON_MIDDLE, 2050), wm_mbuttondown);
}

TEST_F(input_translation_test, moves_and_wheel_carry_positions_and_held_buttons)
{
    window_input_state state;
    auto move = translate_cursor(fake_window(), state, 5, 7);
    EXPECT_EQ(move.message, wm_mousemove);
    EXPECT_EQ(get_x_lparam(move.lparam), 5);
    EXPECT_EQ(get_y_lparam(move.lparam), 7);
    EXPECT_EQ(move.wparam, 0u);
    translate_button(fake_window(), state, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0, 200);
    EXPECT_EQ(translate_cursor(fake_window(), state, 6, 7).wparam & mk_lbutton, mk_lbutton);

    auto wheel = translate_wheel(fake_window(), state, -1.0, 100, 200);
    EXPECT_EQ(wheel.message, wm_mousewheel);
    EXPECT_EQ(get_wheel_delta(wheel.wparam), -wheel_delta);
    EXPECT_EQ(get_x_lparam(wheel.lparam), 106); // screen position
    EXPECT_EQ(get_y_lparam(wheel.lparam), 207);
}

} // namespace
} // namespace vesk::gl

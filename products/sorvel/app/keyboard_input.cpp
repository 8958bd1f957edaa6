#include "products/sorvel/app/keyboard_input.h"

#include "vesk/gl/gl_window_messages.h"

#include <memory>

namespace sorvel {

namespace keyboard_input_detail {

namespace gl = vesk::gl;

constexpr int32_t key_f12 = gl::vk_f1 + 11;

std::unique_ptr<keyboard_mappable_module>& mappable_instance()
{
    static std::unique_ptr<keyboard_mappable_module> module;
    return module;
}

} // namespace keyboard_input_detail

key_gate gate_key_message(uint32_t message, int32_t key, int32_t lock_mode, const lock_keys_state& held)
{
    using namespace keyboard_input_detail;
    key_gate gate;
    const bool chord = held.all_held() && message == gl::wm_keydown;
    if (chord && key == gl::vk_f11) {
        gate.lock_request = lock_mode == interface_lock::locked ? interface_lock::none : interface_lock::locked;
        return gate;
    }
    if (lock_mode == interface_lock::locked)
        return gate;
    if (chord && key == key_f12) {
        gate.lock_request = lock_mode == interface_lock::sleep ? interface_lock::none : interface_lock::sleep;
        return gate;
    }
    if (lock_mode == interface_lock::sleep)
        return gate;
    gate.pass = true;
    return gate;
}

lock_keys_state read_lock_keys()
{
    lock_keys_state held;
    const auto system = vesk::system::os_window_system::installed();
    if (system == nullptr)
        return held;
    held.ctrl = system->is_key_down(vesk::gl::vk_control);
    held.left_alt = system->is_key_down(vesk::gl::vk_lmenu);
    held.left_shift = system->is_key_down(vesk::gl::vk_lshift);
    return held;
}

keyboard_mappable_module* keyboard_mappable_module::instance()
{
    auto& module = keyboard_input_detail::mappable_instance();
    if (!module)
        module.reset(new keyboard_mappable_module());
    return module.get();
}

bool keyboard_mappable_module::exists()
{
    return keyboard_input_detail::mappable_instance() != nullptr;
}

void keyboard_mappable_module::destroy()
{
    keyboard_input_detail::mappable_instance().reset();
}

void keyboard_mappable_module::key_input(int32_t key, int32_t action,
                                         const vesk::system::key_modifiers_state& modifiers)
{
    ++key_input_count_;
    if (hook_)
        hook_(key, action, modifiers);
}

} // namespace sorvel

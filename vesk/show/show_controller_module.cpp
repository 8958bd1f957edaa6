#include "vesk/show/show_controller_module.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_entry.h"

#include <mutex>
#include <set>
#include <utility>

namespace vesk::show {

namespace {

struct module_calls {
    std::mutex mutex;
    std::set<std::string> reported;
    show_controller_module::call_observer observer;
};

module_calls& module_calls_state()
{
    static module_calls state;
    return state;
}

} // namespace

show_controller_module::~show_controller_module() = default;

void show_controller_module::set_show_data(show_data* data)
{
    data_ = data;
}

void show_controller_module::call_update_callback(int32_t kind)
{
    type::show_update_event event;
    event.kind = kind;
    event.mask.set_bit_value(static_cast<uint8_t>(get_type_id()), true);
    send(event);
}

void show_controller_module::call_update_callback_with_mask(int32_t kind, type::update_mask mask)
{
    type::show_update_event event;
    event.kind = kind;
    event.mask = mask;
    send(event);
}

void show_controller_module::send(type::show_update_event& event)
{
    // clang-format off
    if (!assert_check(static_cast<bool>(update_callback_func_), "(bool)update_callback_func_",
                      "vesk/show/show_controller_module_impl", __LINE__,
                      "show_controller_modulecall_update_callback : callback not valid"))
        return;
    // clang-format on
    update_callback_func_(event);
}

void show_controller_module::set_call_observer(call_observer observer)
{
    auto& state = module_calls_state();
    std::lock_guard lock(state.mutex);
    state.observer = std::move(observer);
}

void show_controller_module::thin_call(const char* operation) const
{
    auto& state = module_calls_state();
    call_observer observer;
    {
        std::lock_guard lock(state.mutex);
        const std::string key = std::string(module_name()) + "/" + operation;
        if (state.reported.insert(key).second)
            log_repeated(log_level::warning, "show.modules",
                         std::string(module_name()) + " not available: " + operation +
                             " does nothing until the module's panels are installed.");
        observer = state.observer;
    }
    if (observer)
        observer(get_type_id(), operation);
}

} // namespace vesk::show

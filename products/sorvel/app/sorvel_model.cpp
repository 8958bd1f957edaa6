// The model's small helpers: the desktop's default answers, the console, the key store, the network load, and
// the undo handling's entry points.
#include "products/sorvel/app/sorvel_model.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_manager.h"
#include "vesk/core/log_stream.h"
#include "vesk/core/undo_action.h"
#include "vesk/system/registry_store.h"

#include <algorithm>
#include <atomic>

namespace sorvel {

namespace sorvel_model_detail {
constexpr const char* module = "sorvel.model";
} // namespace sorvel_model_detail

void desktop_control::keep_awake(bool awake)
{
    // No screen-saver or power interface is reached from here: say it once, only when it was asked for.
    if (awake && !keep_awake_said_) {
        keep_awake_said_ = true;
        vesk::log_info << vesk::log_module(sorvel_model_detail::module)
                       << "Keeping the system awake is not available on this desktop: the option has no effect\n"
                       << vesk::log_end();
    }
}

int32_t desktop_control::lock_foreground(bool lock)
{
    if (lock && !lock_said_) {
        lock_said_ = true;
        vesk::log_info << vesk::log_module(sorvel_model_detail::module)
                       << "Locking the foreground window is not available on this desktop: the option has no effect\n"
                       << vesk::log_end();
    }
    return 1;
}

void set_console_visible(bool show)
{
    // The program runs in a terminal or under a service manager; there is no console window of its own.
    static std::atomic<bool> said{false};
    if (!said.exchange(true))
        vesk::log_info << vesk::log_module(sorvel_model_detail::module)
                       << (show ? "Console window: nothing to show on this platform (standard output is kept)\n"
                                : "Console window: nothing to hide on this platform (standard output is kept)\n")
                       << vesk::log_end();
}

bool read_registry_string(const std::string& key, const std::string& value_name, std::string& out)
{
    const std::optional<std::string> value =
        vesk::system::registry_store::read_string(vesk::system::registry_root::local_machine, key, value_name);
    if (!value)
        return false;
    // The value is a zero-terminated text: what follows a NUL is not part of it.
    out = value->substr(0, value->find('\0'));
    return true;
}

const std::array<const char*, sorvel_model::update_step_count>& sorvel_model::update_step_names()
{
    static const std::array<const char*, update_step_count> names = {
        "update_linked_outputs",         // 1
        "update_server_names",           // 2
        "auto_move_windows",             // 3
        "sleep_prevention",              // 4
        "foreground_lock",               // 5
        "main_role",                     // 6
        "crash_filter",                  // 7
        "system_sleep",                  // 8
        "receive_system_state",          // 9
        "update_interface",              // 10
        "mapping_context",               // 11
        "process_show_control_messages", // 12
        "process_hovrane_messages",      // 13
        "device_hosting",                // 14
        "computer_data",                 // 15
        "autosave",                      // 16
        "network_update",                // 17
        "mappings",                      // 18
        "io_module_interface_",          // 19
        "controller_update",             // 20
        "update_active_cues",            // 21
        "tex_manager",                   // 22
        "cuvid_decoder_manager",         // 23
        "update_corvax",                 // 24
        "vglui_view_update",             // 25
    };
    return names;
}

double sorvel_model::network_load(const interface_counters& previous, const interface_counters& current, double seconds)
{
    if (!(seconds > 0.0))
        return 0.0;
    // Counters that went backwards (an interface reset) give a negative share, clamped to 0 below.
    auto share = [seconds](uint64_t before, uint64_t now, uint64_t link_bits_per_second) {
        // An interface that reports no link speed (the loopback, a virtual one) has no capacity to measure
        // against: it adds nothing rather than dividing by zero.
        if (link_bits_per_second == 0)
            return 0.0;
        const double delta = double(now) - double(before);
        return delta / (double(link_bits_per_second) * 0.125 * seconds);
    };
    const double ratio = share(previous.out_octets, current.out_octets, current.transmit_link_bits_per_second) +
                         share(previous.in_octets, current.in_octets, current.receive_link_bits_per_second);
    return std::clamp(ratio, 0.0, 1.0) * 100.0;
}

std::string sorvel_model::name() const
{
    return "sorvel_model";
}

std::unique_ptr<vesk::undo_action> sorvel_model::make_inverse_action(const vesk::undo_action&)
{
    // The project snapshots ("save_data", "save_sorvel_data") are restored by the snapshot undo, which
    // arrives with the project commands; until then there is nothing to invert.
    return nullptr;
}

void sorvel_model::undo(const vesk::undo_action& action)
{
    VESK_LOG_ONCE(vesk::log_level::warning, sorvel_model_detail::module,
                  "sorvel_model : project snapshots cannot be restored yet (action " + action.name() + ")");
}

} // namespace sorvel

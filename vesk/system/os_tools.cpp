// The operating-system tools that need nothing of the operating system itself: the CPU-load figure,
// the window-layer tools and the services Linux does not have.
#include "vesk/system/os_tools.h"

#include "vesk/core/log_stream.h"

#include <mutex>
#include <set>

namespace vesk::system::system_tools {

void report_not_available(const std::string& operation, const std::string& reason)
{
    static std::mutex mutex;
    static std::set<std::string> reported;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!reported.insert(operation).second)
            return;
    }
    log_warning << log_module("system") << operation << " : not available on Linux (" << reason << ")" << log_end();
}

double cpu_load_between(const cpu_times& previous, const cpu_times& current)
{
    const uint64_t idle = current.idle - previous.idle;
    const uint64_t total = (current.kernel - previous.kernel) + (current.user - previous.user);
    if (total == 0 || idle > total)
        return 0;
    return static_cast<double>(total - idle) / static_cast<double>(total) * 100.0;
}

double get_cpu_load()
{
    static std::mutex mutex;
    static cpu_times previous;
    static bool have_previous = false;
    cpu_times current;
    if (!read_cpu_times(current))
        return -1;
    std::lock_guard<std::mutex> lock(mutex);
    if (!have_previous) {
        previous = current;
        have_previous = true;
    }
    const double load = cpu_load_between(previous, current);
    previous = current;
    return load;
}

bool grow_working_set(uint32_t /*bytes*/)
{
    report_not_available("grow_working_set", "the kernel sets no working-set limit to raise");
    return true;
}

int get_windows_version()
{
    return 100;
}

bool is_composition_enabled()
{
    report_not_available("is_composition_enabled", "no desktop composition control; reported as off");
    return false;
}

int32_t set_composition(bool /*enable*/)
{
    report_not_available("set_composition", "no desktop composition control; nothing changed");
    return 0;
}

key_modifiers_state get_key_modifiers()
{
    if (auto window_system = os_window_system::installed())
        return window_system->get_key_modifiers();
    report_not_available("get_key_modifiers", "no window layer is running");
    return {};
}

void set_key_modifiers(bool ctrl, bool shift, bool alt)
{
    if (auto window_system = os_window_system::installed())
        window_system->set_key_modifiers(ctrl, shift, alt);
    else
        report_not_available("set_key_modifiers", "no window layer is running");
}

int send_key(int virtual_key, int event_type)
{
    constexpr int key_release_event = 3;
    auto window_system = os_window_system::installed();
    if (!window_system) {
        report_not_available("send_key", "no window layer is running");
        return 0;
    }
    return window_system->send_key(virtual_key, event_type != key_release_event) ? 1 : 0;
}

void set_desktop_color(int /*red*/, int /*green*/, int /*blue*/)
{
    report_not_available("set_desktop_color", "the desktop background belongs to the desktop environment");
}

bool write_registry_dword(const std::string& sub_key, const std::string& value_name, uint32_t data, registry_root root)
{
    return registry_store::write_dword(root, sub_key, value_name, data);
}

bool write_registry_string(const std::string& sub_key, const std::string& value_name, const std::string& text)
{
    return registry_store::write_string(registry_root::local_machine, sub_key, value_name, text);
}

} // namespace vesk::system::system_tools

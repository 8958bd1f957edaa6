#include "products/sorvel/app/io_module_registry.h"

#include "vesk/core/log_stream.h"

namespace sorvel {

namespace io_module_registry_detail {
constexpr const char* module = "sorvel.io";
} // namespace io_module_registry_detail

bool io_module_registry::add_module(io_module* module, int32_t order_key)
{
    if (module == nullptr)
        return false;
    if (contains(module))
        return false; // registered once; a second call changes nothing
    const auto taken = modules_.find(order_key);
    if (taken != modules_.end()) {
        vesk::log_error << vesk::log_module(io_module_registry_detail::module) << "The I/O module \""
                        << module->module_name() << "\" was not registered: its order key " << order_key
                        << " is held by \"" << taken->second->module_name() << "\". Give each module its own order key."
                        << vesk::log_end();
        return false;
    }
    modules_[order_key] = module;
    module->set_event_callback([this](vesk::vglui::event& value) { dispatch(value); });
    return true;
}

bool io_module_registry::contains(const io_module* module) const
{
    for (const auto& [key, registered] : modules_)
        if (registered == module)
            return true;
    return false;
}

bool io_module_registry::remove_module(const io_module* module)
{
    for (auto it = modules_.begin(); it != modules_.end(); ++it) {
        if (it->second == module) {
            it->second->set_event_callback({});
            modules_.erase(it);
            return true;
        }
    }
    return false;
}

void io_module_registry::update()
{
    for (const auto& [key, module] : modules_)
        module->update();
}

void io_module_registry::post_update()
{
    for (const auto& [key, module] : modules_)
        module->post_update();
}

std::vector<std::pair<int32_t, io_module*>> io_module_registry::modules() const
{
    return {modules_.begin(), modules_.end()};
}

void io_module_registry::dispatch(vesk::vglui::event& value)
{
    if (sink_)
        sink_(value);
}

const std::vector<io_module_slot>& device_module_slots()
{
    static const std::vector<io_module_slot> slots = {
        {"MIDI interface", 2000},
        {"DMX manager", 3000},
        {"input device manager", 5000},
        {"audio device manager", 6000},
        {"audio analysis interface", 7000},
        {"network message interface", 4000},
        {"network mapping", 22000},
        {"network switch interface", 12000},
        {"Varnix tracking interface", 8000},
        {"matrix switcher device manager", 9000},
        {"projector device manager", 10000},
        {"Telumbra beacon manager", 15000},
        {"light sensors", 16000},
        {"Oculus Rift module", 17000},
        {"OSC interface", 20000},
        {"HTC Vive module", 18000},
        {"DirectInput module", 19000},
        {"depth sensor manager", 21000},
    };
    return slots;
}

} // namespace sorvel

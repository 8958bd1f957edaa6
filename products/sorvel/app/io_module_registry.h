#pragma once

// The thin I/O registry: the device modules the model updates once per frame, each under its order key,
// and the table of the eighteen device modules that the controller's start-up creates and registers. The
// device framework replaces the module base and its slot names later; until then a module is anything that
// updates once per frame and may raise UI events.
//
// Rules: a module is registered once (a second registration of the same module, or a second module under
// a key already taken, is refused and logged); update and post_update run the modules in ascending key
// order; each registered module's event callback is set to the registry's dispatch, which hands the event
// to the sink (the model's handler).
//
// Threads: the main thread only. The registry does not own the modules (they are singletons of their
// subsystems, destroyed in the application's shutdown order).

#include "vesk/gl/ui/vglui/event.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace sorvel {

class io_module {
public:
    using event_callback = std::function<void(vesk::vglui::event&)>;
    virtual ~io_module() = default;

    // Required.
    virtual std::string module_name() const = 0;
    // Optional: once per frame in key order (the model's I/O step), and the frame's post-update.
    virtual void update() {}
    virtual void post_update() {}

    // Set by the registry at registration.
    void set_event_callback(event_callback callback) { event_callback_ = std::move(callback); }
    // Raises a UI event through the registry (nothing before registration).
    void raise_event(vesk::vglui::event& value)
    {
        if (event_callback_)
            event_callback_(value);
    }

private:
    event_callback event_callback_;
};

class io_module_registry {
public:
    // True when registered; false (logged) for a null module, one already registered, or a key in use.
    bool add_module(io_module* module, int32_t order_key);
    bool contains(const io_module* module) const;
    // Removes a module (a subsystem destroying its singleton early); false when it was not registered.
    bool remove_module(const io_module* module);
    void update();
    void post_update();
    // (order key, module) in update order.
    std::vector<std::pair<int32_t, io_module*>> modules() const;
    // Where the modules' events go (the model's handler).
    void set_event_sink(io_module::event_callback sink) { sink_ = std::move(sink); }

private:
    void dispatch(vesk::vglui::event& value);

    std::map<int32_t, io_module*> modules_;
    io_module::event_callback sink_;
};

// The device modules of the controller's start-up, in their creation order, with their order keys. A row
// whose subsystem does not exist in this version has no factory: the controller logs it once and skips it.
struct io_module_slot {
    const char* name;
    int32_t order_key;
};
const std::vector<io_module_slot>& device_module_slots();

} // namespace sorvel

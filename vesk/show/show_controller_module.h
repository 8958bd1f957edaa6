#pragma once

// show_controller_module: the base of the show's eight controller modules. A module has a type id (its bit in
// every update mask), the show data it is attached to and one callback through which it reports to the show
// (show_update_event). The show calls the modules directly.
//
// Most module operations belong to the subsystems that draw the modules' panels (time line, clip panels,
// controllers). Until those are installed, such an operation is a thin call: it says once per operation that
// the module is not available and tells the installed call observer which call arrived, so that a later
// implementation (or a test) sees the show's calls in order.
//
// Threads: main thread (or the drawing thread while the main thread waits).

#include "vesk/show/show_update_event.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vesk::show {

class show_data;

class show_controller_module {
public:
    using update_callback = std::function<void(type::show_update_event&)>;
    // (type id, operation name) of every thin call.
    using call_observer = std::function<void(int32_t, const std::string&)>;

    show_controller_module() = default;
    show_controller_module(const show_controller_module&) = delete;
    show_controller_module& operator=(const show_controller_module&) = delete;
    virtual ~show_controller_module();

    virtual int32_t get_type_id() const = 0;
    // Stores the pointer.
    virtual void set_show_data(show_data* data);
    show_data* get_show_data() const { return data_; }

    // An event {kind, the module's own bit, null}; reported and nothing sent when the callback is empty.
    void call_update_callback(int32_t kind);
    void call_update_callback_with_mask(int32_t kind, type::update_mask mask);
    template <class T>
    void call_update_callback_with_data(int32_t kind, T& payload)
    {
        type::show_update_event event;
        event.kind = kind;
        event.data = &payload;
        send(event);
    }

    // The module's copy of the show's base item id.
    int32_t base_item_id = 0;
    update_callback update_callback_func_;

    // One observer for all modules (empty: none); main thread.
    static void set_call_observer(call_observer observer);

protected:
    // A thin call: "<module> not available" once per operation, and the observer is told.
    void thin_call(const char* operation) const;
    virtual const char* module_name() const = 0;

    show_data* data_ = nullptr;

private:
    void send(type::show_update_event& event);
};

} // namespace vesk::show

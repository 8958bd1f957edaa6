#pragma once

#include "vesk/core/auto_parameter/auto_parameter.h"

#include <functional>
#include <vector>

namespace vesk {

enum exposable_callback_event : int32_t { parameter_changed = 0, parameter_added = 1, parameter_removed = 2 };

// Base of an object that exposes a set of parameters, addressed by the ids of the controls that edit
// them, and tells one listener when a parameter is changed, added or removed. Owns its parameters.
// Threads: one at a time (the owner's); the listener runs synchronously on the caller's thread.
class exposable {
public:
    using listener = std::function<void(auto_parameter*, exposable_callback_event)>;

    exposable() = default;
    exposable(const exposable&) = delete;
    exposable& operator=(const exposable&) = delete;
    virtual ~exposable();

    // A parameter answers item ids from its id over a span given by its kind: 2 for float2, 3 for
    // float3, 1 otherwise. The first parameter in list order that covers the id; null when none.
    auto_parameter* get_parameter_by_item_id(int32_t item_id) const;
    // Appends the parameter unless one with the same id is listed (then it is deleted and false is
    // returned); tells the listener.
    bool add_parameter(auto_parameter* parameter);
    // Tells the listener first (the parameter still readable), then deletes the parameter.
    void remove_parameter_by_item_id(int32_t item_id);
    // Setters do nothing when the id belongs to no parameter or to a parameter of another kind.
    void set_bool(int32_t item_id, bool value, bool notify);
    void set_float(int32_t item_id, float value, bool notify);
    void set_float2(int32_t item_id, float x, float y, bool notify);
    void set_float3(int32_t item_id, float x, float y, float z, bool notify);
    // Deletes every parameter, telling nobody.
    void clear_parameters();

    std::vector<auto_parameter*> parameters;
    listener callback;

private:
    void notify_changed(int32_t item_id, bool notify);
};

} // namespace vesk

#pragma once

#include "vesk/core/auto_parameter/auto_parameter.h"

#include <cstdint>
#include <map>

namespace vesk {
class auto_parameter_int;
class auto_parameter_selection;
class auto_parameter_text;
} // namespace vesk

namespace vesk::mapping {

// The event record a mappable object hands to the mapping manager: its parameters by id (not owned).
struct external_event_data {
    std::map<int32_t, auto_parameter*> parameters;

    // The mapped parameter when it has the expected kind; null otherwise or when the id is absent.
    auto_parameter_selection* get_selection_parameter(int32_t id) const;
    auto_parameter_int* get_int_parameter(int32_t id) const;
    auto_parameter_text* get_text_parameter(int32_t id) const;
};

} // namespace vesk::mapping

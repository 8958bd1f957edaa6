#include "vesk/mapping/external_event_data.h"

#include "vesk/core/auto_parameter/auto_parameter_choice.h"
#include "vesk/core/auto_parameter/auto_parameter_scalar.h"

namespace vesk::mapping {

namespace {

auto_parameter* mapped_of_kind(const std::map<int32_t, auto_parameter*>& parameters, int32_t id, const char* kind)
{
    auto it = parameters.find(id);
    if (it == parameters.end() || it->second == nullptr || it->second->type() != kind)
        return nullptr;
    return it->second;
}

} // namespace

auto_parameter_selection* external_event_data::get_selection_parameter(int32_t id) const
{
    return static_cast<auto_parameter_selection*>(mapped_of_kind(parameters, id, "auto_parameter_selection"));
}

auto_parameter_int* external_event_data::get_int_parameter(int32_t id) const
{
    return static_cast<auto_parameter_int*>(mapped_of_kind(parameters, id, "auto_parameter_int"));
}

auto_parameter_text* external_event_data::get_text_parameter(int32_t id) const
{
    return static_cast<auto_parameter_text*>(mapped_of_kind(parameters, id, "auto_parameter_text"));
}

} // namespace vesk::mapping

#include "vesk/core/auto_parameter/exposable.h"

#include "vesk/core/auto_parameter/auto_parameter_scalar.h"
#include "vesk/core/auto_parameter/auto_parameter_vector.h"

#include <algorithm>

namespace vesk {

namespace {

int32_t exposable_item_span(const auto_parameter& parameter)
{
    const std::string kind = parameter.type();
    if (kind == "auto_parameter_float2")
        return 2;
    if (kind == "auto_parameter_float3")
        return 3;
    return 1;
}

template <class T>
T* exposable_find_kind(const exposable& set, int32_t item_id, const char* kind)
{
    auto_parameter* parameter = set.get_parameter_by_item_id(item_id);
    if (parameter == nullptr || parameter->type() != kind)
        return nullptr;
    return static_cast<T*>(parameter);
}

} // namespace

exposable::~exposable()
{
    clear_parameters();
}

auto_parameter* exposable::get_parameter_by_item_id(int32_t item_id) const
{
    for (auto* parameter : parameters) {
        const int64_t first = parameter->id;
        if (first <= item_id && first + exposable_item_span(*parameter) > item_id)
            return parameter;
    }
    return nullptr;
}

bool exposable::add_parameter(auto_parameter* parameter)
{
    if (parameter == nullptr)
        return false;
    const bool duplicate = std::any_of(parameters.begin(), parameters.end(),
                                       [&](const auto_parameter* p) { return p->id == parameter->id; });
    if (duplicate) {
        delete parameter;
        return false;
    }
    parameters.push_back(parameter);
    if (callback)
        callback(parameter, parameter_added);
    return true;
}

void exposable::remove_parameter_by_item_id(int32_t item_id)
{
    auto_parameter* parameter = get_parameter_by_item_id(item_id);
    if (parameter == nullptr)
        return;
    if (callback)
        callback(parameter, parameter_removed);
    parameters.erase(std::find(parameters.begin(), parameters.end(), parameter));
    delete parameter;
}

void exposable::notify_changed(int32_t item_id, bool notify)
{
    if (notify && callback)
        callback(get_parameter_by_item_id(item_id), parameter_changed);
}

void exposable::set_bool(int32_t item_id, bool value, bool notify)
{
    if (auto* p = exposable_find_kind<auto_parameter_bool>(*this, item_id, "auto_parameter_bool")) {
        p->value = value;
        notify_changed(item_id, notify);
    }
}

void exposable::set_float(int32_t item_id, float value, bool notify)
{
    if (auto* p = exposable_find_kind<auto_parameter_float>(*this, item_id, "auto_parameter_float")) {
        p->value = value;
        notify_changed(item_id, notify);
    }
}

void exposable::set_float2(int32_t item_id, float x, float y, bool notify)
{
    if (auto* p = exposable_find_kind<auto_parameter_float2>(*this, item_id, "auto_parameter_float2")) {
        p->value = {x, y};
        notify_changed(item_id, notify);
    }
}

void exposable::set_float3(int32_t item_id, float x, float y, float z, bool notify)
{
    if (auto* p = exposable_find_kind<auto_parameter_float3>(*this, item_id, "auto_parameter_float3")) {
        p->value = {x, y, z};
        notify_changed(item_id, notify);
    }
}

void exposable::clear_parameters()
{
    for (auto* parameter : parameters)
        delete parameter;
    parameters.clear();
}

} // namespace vesk

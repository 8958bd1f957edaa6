#include "vesk/show/keyframe_parameter.h"

#include <utility>

namespace vesk::show {

keyframe_parameter::keyframe_parameter(const keyframe_parameter_descriptor& descriptor)
    : keyframe_parameter(descriptor.id, descriptor.name, descriptor.min, descriptor.max, descriptor.default_value)
{
    range_low = descriptor.range_low;
    range_high = descriptor.range_high;
}

keyframe_parameter::keyframe_parameter(int64_t id, std::string name_, double min_, double max_, double default_value_)
    : name(std::move(name_)), min(min_), max(max_), default_value(default_value_)
{
    default_key.set_parameter_id(id);
    default_key.set_value(default_value_);
    default_key.is_default = true;
    default_key.changed = false;
}

} // namespace vesk::show

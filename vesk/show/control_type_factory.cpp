#include "vesk/show/control_type_factory.h"

#include "vesk/core/assert.h"

#include <algorithm>

namespace vesk::show {

uint32_t one_at_a_time_hash(const std::string& text)
{
    uint32_t h = 0;
    for (char c : text) {
        h += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    return h;
}

uint32_t control_type_factory::register_category(const std::string& name)
{
    const uint32_t key = one_at_a_time_hash(name);
    categories_[key] = name;
    return key;
}

bool control_type_factory::add_control_type(const control_type& type)
{
    auto& collection = control_types_[type.key];
    const auto it = std::find_if(collection.begin(), collection.end(),
                                 [&](const control_type& existing) { return existing.id == type.id; });
    // clang-format off
    if (!assert_check(it == collection.end(), "it == control_type_collection_.end()",
                      "vesk/io/dmx/control_type_factory", __LINE__, nullptr))
        return false;
    // clang-format on
    collection.push_back(type);
    return true;
}

const std::vector<control_type>& control_type_factory::get_control_types(uint32_t key) const
{
    static const std::vector<control_type> none;
    const auto it = control_types_.find(key);
    return it == control_types_.end() ? none : it->second;
}

std::string control_type_factory::get_category_name(uint32_t key) const
{
    const auto it = categories_.find(key);
    return it == categories_.end() ? std::string() : it->second;
}

void control_type_factory::clear()
{
    categories_.clear();
    control_types_.clear();
}

} // namespace vesk::show

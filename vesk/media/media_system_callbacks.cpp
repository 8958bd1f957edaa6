#include "vesk/media/media_system_callbacks.h"

namespace vesk::media {

std::vector<std::string> media_system_callbacks::get_object_names() const
{
    std::vector<std::string> names{no_splitting_name};
    if (object_names) {
        const std::vector<std::string> objects = object_names();
        names.insert(names.end(), objects.begin(), objects.end());
    }
    return names;
}

std::vector<int32_t> media_system_callbacks::get_object_ids() const
{
    std::vector<int32_t> ids{no_splitting_id};
    if (object_ids) {
        const std::vector<int32_t> objects = object_ids();
        ids.insert(ids.end(), objects.begin(), objects.end());
    }
    return ids;
}

math::quad media_system_callbacks::get_object_quad(int32_t id) const
{
    return object_quad ? object_quad(id) : math::quad();
}

} // namespace vesk::media

#include "vesk/media/fx/blob_fx.h"

namespace vesk::media::fx {

gl::texture_rectangle* blob_light_fx::create_textures()
{
    clear_data();
    for (int32_t i = 0; i < num_inputs; ++i)
        data.push_back(std::make_unique<fx_data_texture>());
    data.push_back(std::make_unique<fx_data_blob>());
    output = std::make_unique<fx_data_texture>();
    return &output->texture;
}

blob_list blob_light_fx::current_blobs() const
{
    if (use_own_data)
        return blobs;
    for (light_fx* effect : find_objects_by_name(live_instances(), blob_tracker_name))
        if (const auto* tracker = dynamic_cast<const blob_source*>(effect))
            return tracker->published_blobs();
    return {};
}

} // namespace vesk::media::fx

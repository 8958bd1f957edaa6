#include "vesk/media/fx/light_fx_factory_context.h"

namespace vesk::media::fx {

namespace {

// One set of render ids per thread: each render thread sets and reads its own (see the header).
struct render_ids {
    int32_t layer_object_id = -1;
    int32_t screen_object_id = -1;
    int32_t post_effect_camera_id = -1;
};
thread_local render_ids current_render_ids;

} // namespace

std::shared_ptr<show::time_code_data> fx_factory_context::time_code_data() const
{
    std::lock_guard lock(mutex_);
    return time_code_data_;
}

void fx_factory_context::set_time_code_data(std::shared_ptr<show::time_code_data> data)
{
    std::lock_guard lock(mutex_);
    time_code_data_ = std::move(data);
}

int32_t fx_factory_context::layer_object_id() const
{
    return current_render_ids.layer_object_id;
}
void fx_factory_context::set_layer_object_id(int32_t id)
{
    current_render_ids.layer_object_id = id;
}
int32_t fx_factory_context::screen_object_id() const
{
    return current_render_ids.screen_object_id;
}
void fx_factory_context::set_screen_object_id(int32_t id)
{
    current_render_ids.screen_object_id = id;
}
int32_t fx_factory_context::post_effect_camera_id() const
{
    return current_render_ids.post_effect_camera_id;
}
void fx_factory_context::set_post_effect_camera_id(int32_t id)
{
    current_render_ids.post_effect_camera_id = id;
}

std::string fx_factory_context::base_folder() const
{
    std::lock_guard lock(mutex_);
    return base_folder_;
}

void fx_factory_context::set_base_folder(std::string folder)
{
    std::lock_guard lock(mutex_);
    base_folder_ = std::move(folder);
}

} // namespace vesk::media::fx

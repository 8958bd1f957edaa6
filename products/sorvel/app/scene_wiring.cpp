#include "products/sorvel/app/scene_wiring.h"

#include "products/sorvel/app/sorvel_model.h"
#include "vesk/core/directory_manager.h"
#include "vesk/sg/model_library.h"
#include "vesk/sg/scene_graph.h"

namespace sorvel {

scene_wiring::scene_wiring() : scene_(std::make_unique<vesk::sg::scene_graph>()) {}

scene_wiring::~scene_wiring() = default;

void scene_wiring::add_assets_models(const std::string& assets_folder)
{
    if (assets_folder.empty())
        return;
    std::string folder = assets_folder;
    if (folder.back() != '/')
        folder += '/';
    vesk::sg::model_library::instance()->add_directory(folder + "models");
}

void scene_wiring::set_output_display_ids(const std::vector<int32_t>& ids)
{
    scene_->per_projector_content_ids = std::set<int32_t>(ids.begin(), ids.end());
}

void sorvel_model::setup_scene()
{
    scene_wiring_ = std::make_unique<scene_wiring>();
    scene_wiring::add_assets_models(vesk::directory_manager::instance()->get_directory(vesk::assets_directory));
}

vesk::sg::scene_graph* sorvel_model::get_scene_graph()
{
    return scene_wiring_ ? &scene_wiring_->scene() : nullptr;
}

void sorvel_model::scene_take_linked_outputs()
{
    if (scene_wiring_)
        scene_wiring_->set_output_display_ids(linked_outputs_);
}

} // namespace sorvel

#include "products/sorvel/app/scene_wiring.h"

#include "products/sorvel/app/sorvel_model.h"
#include "products/sorvel/project/data.h"
#include "vesk/core/directory_manager.h"
#include "vesk/core/log_stream.h"
#include "vesk/sg/coverage.h"
#include "vesk/sg/deformation.h"
#include "vesk/sg/mask_blending.h"
#include "vesk/sg/model_library.h"
#include "vesk/sg/scene_graph.h"
#include "vesk/sg/scene_graph_xml.h"
#include "vesk/timing/clock/clocks.h"

#include <sstream>

namespace sorvel {

scene_wiring::scene_wiring() : scene_(std::make_unique<vesk::sg::scene_graph>())
{
    // The frame step's blending: dynamic blending follows moving objects every frame; the masks and the coverage
    // are rebuilt only when something asked for it.
    update_options_.dynamic_blending = [](vesk::sg::scene_graph& scene) {
        vesk::sg::mask_blending::dynamic_blending(scene, vesk::timing::get_milliseconds64());
    };
    update_options_.mask_blending = [](vesk::sg::scene_graph& scene) { vesk::sg::update_mask_blending(scene); };
}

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
    const std::set<int32_t> next(ids.begin(), ids.end());
    // A change of which displays the outputs show changes the coverage and the masks.
    if (next != scene_->per_projector_content_ids)
        vesk::sg::request_mask_blending(*scene_);
    scene_->per_projector_content_ids = next;
}

void scene_wiring::update_frame()
{
    vesk::sg::update_scene(*scene_, update_options_);
    // Tracked objects deform on the main thread, so drawing threads only read the result.
    vesk::sg::update_tracked_deformation(scene_->get_root(), static_cast<int64_t>(vesk::timing::get_milliseconds64()));
}

void scene_wiring::register_project_section(data& project)
{
    section_owner owner;
    vesk::sg::scene_graph* scene = scene_.get();
    // The section is taken whole, up to its closing line, and the scene reads that text: a damaged scene (an
    // element never closed) is reported by the scene and cannot swallow the sections after it.
    owner.reads_closing_tag = true;
    owner.read = [scene](std::istream& in) {
        std::string text;
        std::string line;
        bool closed = false;
        while (std::getline(in, line)) {
            const size_t first = line.find_first_not_of(" \t\r");
            const size_t last = line.find_last_not_of(" \t\r");
            if (first != std::string::npos && line.compare(first, last - first + 1, "</scene_graph>") == 0) {
                closed = true;
                break;
            }
            text += line;
            text += '\n';
        }
        if (!closed)
            vesk::log_error << vesk::log_module("sorvel.project")
                            << "The project's <scene_graph> section ends with the file: the scene holds what was "
                               "read. The project file is cut: load a complete copy."
                            << vesk::log_end();
        std::istringstream scene_text(text);
        vesk::sg::read_scene_graph_xml(scene_text, *scene);
    };
    owner.write = [scene](std::ostream& out) {
        std::string text = vesk::sg::scene_graph_to_text(*scene);
        // The frame puts its own line end before "</scene_graph>".
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        out << text;
    };
    project.sections().set_owner("scene_graph", std::move(owner));
}

void sorvel_model::setup_scene()
{
    scene_wiring_ = std::make_unique<scene_wiring>();
    scene_wiring::add_assets_models(vesk::directory_manager::instance()->get_directory(vesk::assets_directory));
    if (data_)
        scene_wiring_->register_project_section(*data_);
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

void sorvel_model::update_scene_frame()
{
    if (scene_wiring_)
        scene_wiring_->update_frame();
}

void sorvel_model::post_update_scene()
{
    if (scene_wiring_)
        scene_wiring_->scene().post_update();
}

} // namespace sorvel

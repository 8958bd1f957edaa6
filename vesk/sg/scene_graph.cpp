#include "vesk/sg/scene_graph.h"

#include "vesk/core/log_stream.h"
#include "vesk/core/string_utils.h"
#include "vesk/math/matrix_functions.h"
#include "vesk/sg/animation_key.h"
#include "vesk/sg/primitive.h"
#include "vesk/sg/primitive_factory.h"
#include "vesk/sg/projector.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace vesk::sg {

int32_t scene_graph::next_automation_data_id = 1;

namespace {

std::mutex& hook_mutex()
{
    static std::mutex mutex;
    return mutex;
}

scene_graph::structured_light_hook& hook_slot()
{
    static scene_graph::structured_light_hook hook;
    return hook;
}

void call_structured_light_hook(scene_graph* scene)
{
    scene_graph::structured_light_hook hook;
    {
        std::lock_guard<std::mutex> lock(hook_mutex());
        hook = hook_slot();
    }
    if (hook)
        hook(scene);
}

} // namespace

void scene_graph::set_structured_light_hook(structured_light_hook hook)
{
    std::lock_guard<std::mutex> lock(hook_mutex());
    hook_slot() = std::move(hook);
}

scene_graph::scene_graph() : observable("SCENE_GRAPH"), root_(std::string())
{
    root_.id = 0;
    root_.invalidate_recursive();
    editor_.set_scene_graph(this);
    call_structured_light_hook(this);
    sg_animation_key_interface_.set_scene_graph(this);
    for (auto& manipulator : manipulators_)
        manipulator.set_scene_graph(this);
}

scene_graph::~scene_graph()
{
    call_structured_light_hook(nullptr);
    clear();
}

// --- Identifiers -------------------------------------------------------------------------------------------

int scene_graph::check_ids_after_read(int32_t read_next_id)
{
    // A read scene may carry duplicate ids (hand-edited or merged files) or a counter that is not above them;
    // either would let two primitives share an id, and ids are how every preset, view and output refers to
    // a primitive. The first primitive in tree order keeps an id; later holders get fresh ones.
    const std::vector<primitive*> list = collect_primitives();
    int32_t largest = 0;
    for (const primitive* prim : list)
        largest = std::max(largest, prim->id);
    int32_t next = std::max(read_next_id, largest + 1);
    next = std::max(next, 1);

    std::map<int32_t, bool> seen;
    int renumbered = 0;
    for (primitive* prim : list) {
        if (prim->id >= 1 && seen.emplace(prim->id, true).second)
            continue;
        const int32_t old_id = prim->id;
        prim->id = next++;
        seen.emplace(prim->id, true);
        prim->invalidate_recursive();
        ++renumbered;
        log_warning << log_module("sg") << "The scene read holds the primitive id " << old_id << " twice (\""
                    << prim->get_name() << "\"): it now has the id " << prim->id
                    << ". Check the presets and outputs that refer to it." << log_end();
    }
    next_primitive_id_ = next;
    return renumbered;
}

bool scene_graph::add_primitive(const std::shared_ptr<primitive>& prim, bool clear_selection_first)
{
    // A primitive that already hangs in a tree (this scene's or any other) would change owner and ids under
    // whoever holds it: refused before any id or preset entry is used.
    if (!prim || prim.get() == &root_ || prim->get_parent() != nullptr) {
        log_warning << log_module("sg")
                    << "A primitive that is missing or already in the scene or another tree was not added again: "
                       "add a new primitive or a copy."
                    << log_end();
        return false;
    }
    if (clear_selection_first)
        clear_selection();
    // Descendants first, in pre-order, the primitive last: undo records and presets store ids in this order.
    std::vector<primitive*> nodes;
    prim->get_all_children(nodes);
    nodes.push_back(prim.get());
    for (primitive* node : nodes) {
        node->sel = true;
        node->id = take_primitive_id();
        node->invalidate_recursive();
    }
    for (primitive* node : nodes)
        sg_animation_key_interface_.register_primitive(*node);
    root_.add_child(prim);
    return true;
}

std::shared_ptr<primitive> scene_graph::create_primitive(int code, const std::string& name)
{
    return primitive_factory::create(code, name);
}

std::shared_ptr<primitive> scene_graph::create_primitive_by_name(const std::string& name)
{
    return primitive_factory::create_by_name(name);
}

// --- Queries -----------------------------------------------------------------------------------------------

const std::vector<primitive*>& scene_graph::get_primitive_list() const
{
    // The cached list is logically part of the tree's state; rebuilding it changes nothing a caller sees.
    return const_cast<null_primitive&>(root_).get_descendant_list();
}

primitive* scene_graph::get_primitive(int32_t id) const
{
    if (id < 0)
        return nullptr;
    return const_cast<null_primitive&>(root_).find_by_id(id);
}

primitive* scene_graph::get_object(int32_t id) const
{
    primitive* prim = get_primitive(id);
    return prim && prim->is_type_of(default_object_type) ? prim : nullptr;
}

std::shared_ptr<model_3d> scene_graph::get_primitive_model(int32_t id) const
{
    const primitive* prim = get_primitive(id);
    return prim ? prim->get_model() : nullptr;
}

math::vector<3, double> scene_graph::get_primitive_translation(int32_t id) const
{
    const primitive* prim = get_primitive(id);
    return prim ? prim->get_translation_abs() : math::vector<3, double>{};
}

math::vector<3, double> scene_graph::get_primitive_scale(int32_t id) const
{
    const primitive* prim = get_primitive(id);
    return prim ? prim->get_scale_abs() : math::vector<3, double>{};
}

math::matrix<3, 3, double> scene_graph::get_primitive_rotation(int32_t id) const
{
    const primitive* prim = get_primitive(id);
    if (prim == nullptr)
        return math::matrix<3, 3, double>::identity();
    // The world matrix's linear part with each axis brought to unit length: the rotation without the scale.
    const auto world = prim->get_world_matrix(false);
    math::matrix<3, 3, double> rotation;
    for (int c = 0; c < 3; ++c) {
        const double length =
            std::sqrt(world(0, c) * world(0, c) + world(1, c) * world(1, c) + world(2, c) * world(2, c));
        for (int r = 0; r < 3; ++r)
            rotation(r, c) = length > 0.0 ? world(r, c) / length : (r == c ? 1.0 : 0.0);
    }
    return rotation;
}

primitive* scene_graph::get_primitive_at(int index) const
{
    const auto& list = get_primitive_list();
    if (index < 0 || index >= static_cast<int>(list.size()))
        return nullptr;
    return list[index];
}

std::vector<primitive*> scene_graph::get_primitives_by_ids(const std::vector<int32_t>& ids) const
{
    std::vector<primitive*> found;
    for (const int32_t id : ids)
        if (primitive* prim = get_primitive(id))
            found.push_back(prim);
    return found;
}

std::vector<int32_t> scene_graph::get_primitive_ids() const
{
    std::vector<int32_t> ids;
    for (const primitive* prim : get_primitive_list())
        ids.push_back(prim->id);
    return ids;
}

std::vector<std::string> scene_graph::get_primitive_names() const
{
    std::vector<std::string> names;
    for (const primitive* prim : get_primitive_list())
        names.push_back(prim->get_name());
    return names;
}

std::vector<primitive*> scene_graph::get_primitives_of_type(int type) const
{
    std::vector<primitive*> found;
    for (primitive* prim : get_primitive_list())
        if (prim->is_type_of(type))
            found.push_back(prim);
    return found;
}

std::vector<primitive*> scene_graph::collect_primitives() const
{
    std::vector<primitive*> all;
    root_.get_all_children(all);
    return all;
}

std::vector<primitive*> scene_graph::collect_primitives_of_type(int type) const
{
    std::vector<primitive*> all = collect_primitives();
    all.erase(std::remove_if(all.begin(), all.end(), [type](const primitive* p) { return !p->is_type_of(type); }),
              all.end());
    return all;
}

std::vector<primitive*> scene_graph::get_objects() const
{
    return get_primitives_of_type(default_object_type);
}

std::vector<primitive*> scene_graph::get_cameras() const
{
    return get_primitives_of_type(camera_type);
}

std::vector<primitive*> scene_graph::get_led_processors() const
{
    return get_primitives_of_type(led_processor_type);
}

std::vector<primitive*> scene_graph::get_displays(bool exclude_cameras, bool exclude_moving_lights) const
{
    std::vector<primitive*> found;
    for (primitive* prim : get_primitive_list())
        if (prim->is_type_of(projector_type) || (!exclude_cameras && prim->is_type_of(camera_type)) ||
            (!exclude_moving_lights && prim->is_type_of(moving_light_type)))
            found.push_back(prim);
    return found;
}

std::vector<primitive*> scene_graph::get_moving_lights(int light_channel, bool lit_only) const
{
    std::vector<primitive*> found;
    for (primitive* prim : get_primitive_list()) {
        if (!prim->is_type_of(moving_light_type))
            continue;
        const auto* light = dynamic_cast<const projector*>(prim);
        if (light == nullptr)
            continue;
        if (light_channel != -1 && static_cast<int64_t>(light->light_channel) != light_channel)
            continue;
        if (lit_only) {
            const auto& color = light->projection_color;
            if (!(light->mlvi > 0.0) || !(color[0] > 0.0 || color[1] > 0.0 || color[2] > 0.0))
                continue;
        }
        found.push_back(prim);
    }
    return found;
}

std::vector<int32_t> scene_graph::get_virtual_camera_ids() const
{
    std::vector<int32_t> ids;
    for (const primitive* prim : get_primitive_list())
        if (prim->is_type_of(virtual_camera_type))
            ids.push_back(prim->id);
    return ids;
}

std::vector<std::string> scene_graph::get_virtual_camera_names() const
{
    std::vector<std::string> names;
    for (const primitive* prim : get_primitive_list())
        if (prim->is_type_of(virtual_camera_type))
            names.push_back(prim->get_name());
    return names;
}

std::vector<int32_t> scene_graph::find_virtual_camera_ids(const std::string& search_text) const
{
    std::vector<int32_t> ids;
    for (const primitive* prim : get_primitive_list())
        if (prim->is_type_of(virtual_camera_type) && string_utils::contains_all_words(prim->get_name(), search_text))
            ids.push_back(prim->id);
    return ids;
}

std::vector<int32_t> scene_graph::get_non_display_primitive_ids() const
{
    std::vector<int32_t> ids;
    for (const primitive* prim : get_primitive_list())
        if (!prim->is_type_of(virtual_camera_type) && !prim->is_type_of(led_processor_type))
            ids.push_back(prim->id);
    return ids;
}

std::vector<std::string> scene_graph::get_non_display_primitive_names() const
{
    std::vector<std::string> names;
    for (const primitive* prim : get_primitive_list())
        if (!prim->is_type_of(virtual_camera_type) && !prim->is_type_of(led_processor_type))
            names.push_back(prim->get_name());
    return names;
}

std::vector<primitive*> scene_graph::get_selected_primitives() const
{
    std::vector<primitive*> found;
    for (primitive* prim : get_primitive_list())
        if (prim->sel)
            found.push_back(prim);
    return found;
}

std::vector<int32_t> scene_graph::get_selected_primitive_ids() const
{
    std::vector<int32_t> ids;
    for (const primitive* prim : get_selected_primitives())
        ids.push_back(prim->id);
    return ids;
}

primitive* scene_graph::get_selected_primitive() const
{
    const auto selected = get_selected_primitives();
    return selected.size() == 1 ? selected.front() : nullptr;
}

std::vector<primitive*> scene_graph::get_calibration_selection() const
{
    std::vector<primitive*> found;
    for (primitive* prim : get_primitive_list())
        if (prim->sel_anim)
            found.push_back(prim);
    return found;
}

std::vector<primitive*> scene_graph::find_primitives_by_base_name(const std::string& text) const
{
    std::vector<primitive*> found;
    for (primitive* prim : get_primitive_list()) {
        const std::string& model = prim->get_model_name();
        const size_t bar = model.find('|');
        if ((bar == std::string::npos ? model : model.substr(0, bar)) == text)
            found.push_back(prim);
    }
    return found;
}

bool scene_graph::has_primitive_with_base_name(const std::string& text) const
{
    return !find_primitives_by_base_name(text).empty();
}

primitive* scene_graph::get_corvax_primitive() const
{
    for (primitive* prim : get_primitive_list())
        if (prim->type() == corvax_primitive_type)
            return prim;
    return nullptr;
}

std::vector<primitive*> scene_graph::get_displays_showing(const primitive* shown) const
{
    std::vector<primitive*> found;
    if (shown == nullptr)
        return found;
    for (primitive* prim : get_primitive_list()) {
        const primitive_animation_key* key = prim->get_keys().get_current_key();
        if (key == nullptr)
            continue;
        if (prim->is_type_of(projector_type) && key->type() == projector_key_kind) {
            const auto ids = static_cast<const projector_animation_key*>(key)->get_fixture_preset_items(true);
            if (std::find(ids.begin(), ids.end(), shown->id) != ids.end())
                found.push_back(prim);
        }
        if (prim->is_type_of(led_processor_type) && key->type() == led_processor_key_kind) {
            for (const int32_t linked : static_cast<const led_processor_animation_key*>(key)->linked_ids)
                if (linked == shown->id)
                    found.push_back(prim);
        }
    }
    return found;
}

void scene_graph::clear_selection()
{
    for (primitive* prim : get_primitive_list())
        prim->sel = false;
}

void scene_graph::clear()
{
    for (const primitive* prim : get_primitive_list())
        sg_animation_key_interface_.remove_primitive(prim->id);
    root_.clear_children_recursive();
    renderer_.invalidate_depth_maps();
}

// --- Window projection -------------------------------------------------------------------------------------

void project_to_screen(double x, double y, double z, const double* model_view, const double* projection,
                       const int* viewport, double* out_x, double* out_y, double* out_depth)
{
    if (out_x == nullptr || out_y == nullptr || out_depth == nullptr)
        return;
    // Column-major: element (row r, column c) sits at c * 4 + r.
    const double in[4] = {x, y, z, 1.0};
    double eye[4];
    for (int r = 0; r < 4; ++r)
        eye[r] =
            model_view[r] * in[0] + model_view[4 + r] * in[1] + model_view[8 + r] * in[2] + model_view[12 + r] * in[3];
    double clip[4];
    for (int r = 0; r < 4; ++r)
        clip[r] = projection[r] * eye[0] + projection[4 + r] * eye[1] + projection[8 + r] * eye[2] +
                  projection[12 + r] * eye[3];
    if (clip[3] == 0.0)
        return;
    const double nx = clip[0] / clip[3];
    const double ny = clip[1] / clip[3];
    const double nz = clip[2] / clip[3];
    *out_x = (nx + 1.0) * viewport[2] / 2.0 + viewport[0];
    *out_y = (ny + 1.0) * viewport[3] / 2.0 + viewport[1];
    *out_depth = (nz + 1.0) / 2.0;
}

void unproject_from_screen(double x, double y, double depth, const double* model_view, const double* projection,
                           const int* viewport, double* out_x, double* out_y, double* out_z)
{
    if (viewport[2] == 0 || viewport[3] == 0 || out_x == nullptr || out_y == nullptr || out_z == nullptr)
        return;
    // projection * model-view, row-major.
    math::matrix<4, 4, double> product;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += projection[k * 4 + r] * model_view[c * 4 + k];
            product(r, c) = sum;
        }
    const auto inverse = math::inverse_4x4(product);
    const double ndc[4] = {(x - viewport[0]) / viewport[2] * 2.0 - 1.0, (y - viewport[1]) / viewport[3] * 2.0 - 1.0,
                           depth * 2.0 - 1.0, 1.0};
    double world[4];
    for (int r = 0; r < 4; ++r)
        world[r] = inverse(r, 0) * ndc[0] + inverse(r, 1) * ndc[1] + inverse(r, 2) * ndc[2] + inverse(r, 3) * ndc[3];
    if (world[3] == 0.0)
        return;
    *out_x = world[0] / world[3];
    *out_y = world[1] / world[3];
    *out_z = world[2] / world[3];
}

} // namespace vesk::sg

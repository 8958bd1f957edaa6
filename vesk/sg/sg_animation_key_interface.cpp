#include "vesk/sg/sg_animation_key_interface.h"

#include "vesk/core/assert.h"
#include "vesk/core/string_utils.h"
#include "vesk/sg/animation_key.h"
#include "vesk/sg/animation_key_text.h"
#include "vesk/sg/fixture_preset.h"
#include "vesk/sg/primitive.h"
#include "vesk/sg/projector.h"
#include "vesk/sg/scene_graph.h"
#include "vesk/sg/view_control.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <sstream>

namespace vesk::sg {

namespace {

// The id of a projector key's current fixture preset (the current view's own one when none is chosen).
int32_t current_fixture_preset_id(const projector_animation_key& key)
{
    const fixture_preset* preset = key.get_current_fixture_preset();
    return preset != nullptr ? preset->id : -1;
}

} // namespace

sg_animation_key_interface::sg_animation_key_interface()
{
    add_preset(std::string());
    // The scene offers only the two mask-blending methods.
    blending_.options.blending_types = {blending::blending_real_time, blending::blending_static};
    blending_.options.blending_type = blending::blending_real_time;
}

void sg_animation_key_interface::set_scene_graph(scene_graph* scene)
{
    scene_ = scene;
    transitions_.sg = scene;
}

// --- Preset list ------------------------------------------------------------------------------------------------

void sg_animation_key_interface::add_preset(const std::string& name)
{
    std::vector<int32_t> ids;
    ids.reserve(presets_.size());
    for (const scene_preset& preset : presets_)
        ids.push_back(preset.id);
    std::sort(ids.begin(), ids.end());
    int32_t new_id = static_cast<int32_t>(ids.size());
    for (size_t j = 0; j < ids.size(); ++j)
        if (ids[j] != static_cast<int32_t>(j)) {
            new_id = static_cast<int32_t>(j);
            break;
        }

    scene_preset preset;
    preset.name = "Preset";
    preset.id = -1;
    if (const scene_preset* current = get_current_preset())
        preset.entries = current->entries;
    else if (scene_ != nullptr)
        add_entries(&preset, scene_->get_primitive_list());
    preset.name = name.empty() ? "Scene Preset " + std::to_string(new_id) : name;
    preset.id = new_id;
    presets_.push_back(std::move(preset));
    cur = new_id;
}

void sg_animation_key_interface::add_preset_from(const scene_preset& record)
{
    add_preset(std::string());
    scene_preset& added = presets_.back();
    added.name = record.name;
    added.entries = record.entries;
}

void sg_animation_key_interface::delete_preset(int32_t id)
{
    const auto it = std::find_if(presets_.begin(), presets_.end(), [id](const scene_preset& p) { return p.id == id; });
    if (it != presets_.end()) {
        const size_t index = static_cast<size_t>(it - presets_.begin());
        const bool was_current = it->id == cur;
        presets_.erase(it);
        if (was_current) {
            if (index < presets_.size())
                cur = presets_[index].id;
            else if (!presets_.empty())
                cur = presets_.back().id;
            else
                cur = -1;
        }
    }
    if (presets_.empty())
        add_preset(std::string());
}

void sg_animation_key_interface::clear_presets()
{
    presets_.clear();
}

scene_preset* sg_animation_key_interface::find_preset(int32_t id)
{
    for (scene_preset& preset : presets_)
        if (preset.id == id)
            return &preset;
    return nullptr;
}

scene_preset* sg_animation_key_interface::get_preset(int index)
{
    return index >= 0 && index < get_preset_count() ? &presets_[static_cast<size_t>(index)] : nullptr;
}

scene_preset* sg_animation_key_interface::get_current_preset()
{
    return find_preset(cur);
}

const scene_preset* sg_animation_key_interface::get_current_preset() const
{
    return const_cast<sg_animation_key_interface*>(this)->find_preset(cur);
}

int sg_animation_key_interface::get_current_preset_index() const
{
    for (size_t i = 0; i < presets_.size(); ++i)
        if (presets_[i].id == cur)
            return static_cast<int>(i);
    return -1;
}

std::vector<std::string> sg_animation_key_interface::get_preset_names() const
{
    std::vector<std::string> names;
    names.reserve(presets_.size());
    for (const scene_preset& preset : presets_)
        names.push_back(preset.name);
    return names;
}

bool sg_animation_key_interface::move_preset(int index, bool up)
{
    if (index < 0 || index >= get_preset_count())
        return false;
    if (up && index == 0)
        return false;
    if (!up && index == get_preset_count() - 1)
        return false;
    const int other = up ? index - 1 : index + 1;
    std::swap(presets_[static_cast<size_t>(index)], presets_[static_cast<size_t>(other)]);
    return true;
}

// --- Entries ----------------------------------------------------------------------------------------------------

void sg_animation_key_interface::add_entries(scene_preset* preset, const std::vector<primitive*>& primitives)
{
    if (preset == nullptr)
        return;
    for (const primitive* prim : primitives)
        if (prim != nullptr)
            preset->add_entry(sg_animation_key_data(prim->id, prim->get_keys().current_id, -1));
}

void sg_animation_key_interface::remove_entries(scene_preset* preset, const std::vector<primitive*>& primitives)
{
    if (preset == nullptr)
        return;
    for (const primitive* prim : primitives)
        if (prim != nullptr)
            preset->remove_entry(prim->id);
}

void sg_animation_key_interface::remove_primitive(int32_t sg_id)
{
    for (scene_preset& preset : presets_)
        preset.remove_entry(sg_id);
}

void sg_animation_key_interface::register_primitive(const primitive& prim)
{
    const sg_animation_key_data entry(prim.id, prim.get_keys().current_id, -1);
    for (scene_preset& preset : presets_)
        preset.add_entry(entry);
}

void sg_animation_key_interface::remove_missing_entries()
{
    if (scene_ == nullptr)
        return;
    for (scene_preset& preset : presets_)
        std::erase_if(preset.entries, [this](const sg_animation_key_data& entry) {
            return entry.sg_id < 0 || scene_->get_root().find_by_id(entry.sg_id) == nullptr;
        });
}

void sg_animation_key_interface::sort_current_preset_entries()
{
    scene_preset* preset = get_current_preset();
    if (preset == nullptr || scene_ == nullptr)
        return;
    std::vector<sg_animation_key_data> sorted;
    for (const primitive* prim : scene_->get_primitive_list())
        if (const sg_animation_key_data* entry = preset->find_entry(prim->id))
            sorted.push_back(*entry);
    preset->entries = std::move(sorted);
}

std::vector<primitive*> sg_animation_key_interface::get_current_preset_primitives(int type) const
{
    std::vector<primitive*> out;
    const scene_preset* preset = get_current_preset();
    if (preset == nullptr || scene_ == nullptr)
        return out;
    for (const sg_animation_key_data& entry : preset->entries) {
        if (entry.sg_id < 0)
            continue;
        primitive* prim = scene_->get_root().find_by_id(entry.sg_id);
        if (prim != nullptr && (type == -1 || prim->is_type_of(type)))
            out.push_back(prim);
    }
    return out;
}

std::vector<primitive*> sg_animation_key_interface::get_preset_display_primitives(int32_t id) const
{
    std::vector<primitive*> out;
    const scene_preset* preset = const_cast<sg_animation_key_interface*>(this)->find_preset(id);
    if (preset == nullptr || scene_ == nullptr)
        return out;
    for (const sg_animation_key_data& entry : preset->entries) {
        if (entry.sg_id < 0)
            continue;
        primitive* prim = scene_->get_root().find_by_id(entry.sg_id);
        if (prim != nullptr && (is_display(*prim) || prim->is_type_of(led_processor_type)))
            out.push_back(prim);
    }
    return out;
}

std::vector<primitive*> sg_animation_key_interface::get_current_preset_display_primitives() const
{
    return get_preset_display_primitives(cur);
}

// --- Recall, store, transitions -----------------------------------------------------------------------------

void sg_animation_key_interface::recall_preset(int32_t id)
{
    if (scene_ == nullptr)
        return;
    scene_preset* preset = find_preset(id);
    if (preset == nullptr)
        return;
    for (const sg_animation_key_data& entry : preset->entries) {
        if (entry.sg_id < 0)
            continue;
        primitive* prim = scene_->get_root().find_by_id(entry.sg_id);
        if (prim == nullptr)
            continue;
        if (prim->is_type_of(default_object_type) || prim->is_type_of(null_primitive_type))
            prim->get_keys().current_id = entry.primitive_animation_key_id;
        if (prim->is_type_of(projector_type)) {
            // Already on the stored key and fixture preset: no fade, no flicker.
            const primitive_animation_key* key = prim->get_keys().get_current_key();
            const projector_animation_key* pkey = get_current_projector_key(*prim);
            if (key != nullptr && key->id == entry.primitive_animation_key_id && pkey != nullptr &&
                current_fixture_preset_id(*pkey) == entry.fix_preset_id)
                continue;
        }
        start_transition(prim, &entry, pfod, pbd, pfid);
    }
    cur = id;
}

void sg_animation_key_interface::apply_entry(primitive* prim, const sg_animation_key_data* entry)
{
    if (prim == nullptr || prim->get_keys().get_current_key() == nullptr)
        return;
    start_transition(prim, entry, pfod, pbd, pfid);
}

void sg_animation_key_interface::start_transition(primitive* prim, const sg_animation_key_data* entry, double fade_out,
                                                  double black, double fade_in)
{
    transitions_.start(prim, entry, fade_out, black, fade_in);
}

void sg_animation_key_interface::update()
{
    transitions_.update();
}

void sg_animation_key_interface::store_preset(scene_preset* preset)
{
    if (preset == nullptr || scene_ == nullptr)
        return;
    std::vector<int32_t> gone;
    for (sg_animation_key_data& entry : preset->entries) {
        primitive* prim = entry.sg_id >= 0 ? scene_->get_root().find_by_id(entry.sg_id) : nullptr;
        if (prim == nullptr) {
            gone.push_back(entry.sg_id);
            continue;
        }
        entry.primitive_animation_key_id = prim->get_keys().current_id;
        if (is_display(*prim))
            if (const projector_animation_key* key = get_current_projector_key(*prim))
                entry.fix_preset_id = current_fixture_preset_id(*key);
    }
    for (const int32_t id : gone)
        preset->remove_entry(id);
}

void sg_animation_key_interface::store_current_preset()
{
    if (!VESK_ASSERT(scene_ != nullptr, "sg_ != 0"))
        return;
    if (auto_save_locked)
        return;
    store_preset(get_current_preset());
}

// --- Blending -----------------------------------------------------------------------------------------------------

blending::blending_parameters_data* sg_animation_key_interface::get_blending_parameters(int32_t sg_id)
{
    if (sg_id < 0 || scene_ == nullptr)
        return nullptr;
    primitive* prim = scene_->get_root().find_by_id(sg_id);
    if (prim == nullptr || !prim->is_type_of(projector_type))
        return nullptr;
    projector_animation_key* key = get_current_projector_key(*prim);
    if (key == nullptr)
        return nullptr;
    if (fixture_preset* preset = key->get_current_fixture_preset())
        return &preset->bpd;
    scene_preset* preset = get_current_preset();
    sg_animation_key_data* entry = preset ? preset->find_entry(sg_id) : nullptr;
    return entry ? &entry->bpd : nullptr;
}

void sg_animation_key_interface::compute_masks()
{
    if (scene_ == nullptr)
        return;
    if (blending_.options.blending_type != blending::blending_static)
        return;
    for (primitive* prim : scene_->get_primitive_list())
        if (prim->type() == projector_type)
            static_cast<projector*>(prim)->static_blend_dirty = true;
}

void sg_animation_key_interface::set_view_reference(primitive& display, int32_t reference_id)
{
    if (scene_ == nullptr || !is_display(display))
        return;
    projector_animation_key* key = get_current_projector_key(display);
    if (key == nullptr || reference_id < 0)
        return;
    const primitive* reference = scene_->get_primitive(reference_id);
    view_control* view = key->get_current_view_control();
    if (reference == nullptr || view == nullptr)
        return;
    view->set_reference_primitive(reference, false);
    view->add_visibility_id(reference->id);
}

// --- Text forms ---------------------------------------------------------------------------------------------------

std::ostream& sg_animation_key_interface::write_xml(std::ostream& out) const
{
    out << " <spi>\n ";
    out << " <cur> " << cur << " </cur> \n";
    out << " <auto_save_locked> " << (auto_save_locked ? 1 : 0) << " </auto_save_locked> \n";
    out << "\n<blending_interface>\n";
    blending_.write_xml(out);
    out << "\n</blending_interface>\n";
    out << "\n<new_preset_name>\n" << string_utils::xml_escape_line(new_preset_name) << "\n</new_preset_name>\n";
    out << "\n<pfod>\n";
    key_text::write_double(out, pfod);
    out << "\n</pfod>\n";
    out << "\n<pfid>\n";
    key_text::write_double(out, pfid);
    out << "\n</pfid>\n";
    out << "\n<pbd>\n";
    key_text::write_double(out, pbd);
    out << "\n</pbd>\n";
    out << "\n<caci>\n" << caci << "\n</caci>\n";
    for (const scene_preset& preset : presets_) {
        out << "<spi_sp_iter>\n";
        preset.write_xml(out);
        out << "</spi_sp_iter>\n";
    }
    out << "</spi>";
    return out;
}

std::istream& sg_animation_key_interface::read_xml(std::istream& in)
{
    if (!key_text::open_element(in, "<spi>"))
        return in;
    presets_.clear();
    std::string token;
    while (in >> token && token != "</spi>") {
        if (token == "<cur>") {
            key_text::read_int(in, cur, "</cur>");
        } else if (token == "<auto_save_locked>") {
            key_text::read_bool(in, auto_save_locked, "</auto_save_locked>");
        } else if (token == "<blending_interface>") {
            blending_.read_xml(in);
            key_text::check_close_tag(in, "</blending_interface>");
        } else if (token == "<new_preset_name>") {
            // The rest of the tag's line, then lines up to the first non-empty one; an empty name in the file
            // keeps the present one.
            std::string line;
            while (std::getline(in, line)) {
                while (!line.empty() && line.back() == '\r')
                    line.pop_back();
                if (!line.empty())
                    break;
            }
            if (!in)
                break;
            if (line != "</new_preset_name>") {
                new_preset_name = string_utils::xml_unescape_line(line);
                key_text::check_close_tag(in, "</new_preset_name>");
            }
        } else if (token == "<pfod>") {
            key_text::read_double(in, pfod, "</pfod>");
        } else if (token == "<pfid>") {
            key_text::read_double(in, pfid, "</pfid>");
        } else if (token == "<pbd>") {
            key_text::read_double(in, pbd, "</pbd>");
        } else if (token == "<caci>") {
            int32_t value = 0;
            key_text::read_int(in, value, "</caci>");
            caci = static_cast<uint32_t>(value);
        } else if (token == "<spi_sp_iter>") {
            scene_preset preset;
            preset.name = "Preset";
            preset.read_xml(in);
            presets_.push_back(std::move(preset));
            key_text::check_close_tag(in, "</spi_sp_iter>");
        }
    }
    VESK_ASSERT(token == "</spi>", "closing tag </spi> expected");
    if (presets_.empty())
        add_preset(std::string());
    return in;
}

std::string sg_animation_key_interface::make_selection_text(const std::string& user_data, bool calibration_task) const
{
    std::ostringstream out;
    out << "<selection> ";
    if (scene_ != nullptr) {
        const std::vector<primitive*> list =
            calibration_task ? scene_->get_calibration_selection() : scene_->get_selected_primitives();
        for (const primitive* prim : list)
            out << prim->id << " ";
    }
    out << "</selection>\n";
    if (!user_data.empty())
        out << "<user_data>\n" << user_data << "\n</user_data>\n";
    return out.str();
}

std::vector<primitive*> sg_animation_key_interface::read_selection(const std::string& text,
                                                                   std::string& user_data) const
{
    std::vector<primitive*> out;
    user_data.clear();
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        if (token == "<selection>") {
            while (in >> token && token != "</selection>") {
                const int32_t id = string_utils::to_int(token); // not a number: 0
                if (id < 0 || scene_ == nullptr)
                    continue;
                if (primitive* prim = scene_->get_root().find_by_id(id))
                    out.push_back(prim);
            }
            VESK_ASSERT(token == "</selection>", "token == ::std::string( \"</selection>\" )");
        } else if (token == "<user_data>") {
            std::string line;
            std::string body;
            std::getline(in, line); // rest of the tag's line
            bool first = true;
            while (std::getline(in, line)) {
                if (line == "</user_data>")
                    break;
                if (!first)
                    body += '\n';
                body += line;
                first = false;
            }
            user_data = body;
        }
    }
    return out;
}

} // namespace vesk::sg

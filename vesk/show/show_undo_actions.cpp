#include "vesk/show/show_undo_actions.h"

#include "vesk/show/layer.h"
#include "vesk/show/layer_container.h"
#include "vesk/show/layer_container_xml.h"
#include "vesk/show/layer_editing.h"
#include "vesk/show/layer_xml.h"
#include "vesk/show/sequence.h"
#include "vesk/show/sequence_interface.h"
#include "vesk/show/sequence_xml.h"
#include "vesk/show/show_controller_module.h"
#include "vesk/show/sub_sequence.h"

#include <algorithm>
#include <sstream>

namespace vesk::show {

namespace {

void undo_element(std::string& out, const char* tag, int32_t value)
{
    out += "<";
    out += tag;
    out += ">\n";
    out += std::to_string(value);
    out += "\n</";
    out += tag;
    out += ">\n";
}

void undo_write_iteration(std::string& out, int32_t sequence_id, const sub_sequence& sub)
{
    out += "<sub_seq_iter>\n";
    undo_element(out, "sequence_id", sequence_id);
    undo_element(out, "sub_sequence_id", sub.id);
    undo_element(out, "sub_sequence_screen_id", sub.screen_id);
    std::ostringstream text;
    write_sub_sequence(text, sub);
    out += "<sub_sequence>\n";
    out += text.str();
    out += "\n</sub_sequence>\n";
    out += "</sub_seq_iter>\n";
}

xml_stream::ptr undo_parse(const std::string& text)
{
    std::istringstream in(text);
    return xml_stream::create(in, true);
}

bool undo_recording(const undoable_object& target)
{
    const auto& manager = *undo_manager::instance();
    return target.is_undo_enabled() && manager.is_enable_ && !manager.is_processing();
}

// The sub-sequence an iteration names by its sequence and screen, or null.
sub_sequence* undo_find(sequence_interface& show, const xml_stream& iteration)
{
    int32_t sequence_id = 0;
    int32_t screen_id = 0;
    if (!iteration.get_value("sequence_id", sequence_id) || !iteration.get_value("sub_sequence_screen_id", screen_id))
        return nullptr;
    sequence* owner = show.find_sequence(sequence_id);
    return owner ? owner->find_sub_sequence_by_screen(screen_id) : nullptr;
}

sub_sequence* undo_find_sub_sequence(sequence_interface& show, int32_t sub_sequence_id)
{
    for (sequence* owner : show.sequences)
        if (sub_sequence* found = owner->find_sub_sequence(sub_sequence_id))
            return found;
    return nullptr;
}

// The saved layer of an add_layer_action read into a temporary layer with the sub-sequence, its index and
// whether all three were found.
struct undo_saved_layer {
    sub_sequence* owner = nullptr;
    int32_t index = -1;
    std::unique_ptr<layer> row;
};

undo_saved_layer undo_read_saved_layer(sequence_interface& show, const undo_action& action)
{
    undo_saved_layer saved;
    const auto& data = action.undo_data();
    if (!data || data->tag() != add_layer_action_name)
        return saved;
    int32_t sub_sequence_id = 0;
    const auto text = data->get_sub_stream("layer");
    if (!data->get_value("sub_sequence_id", sub_sequence_id) || !data->get_value("layer_index", saved.index) || !text ||
        text->get_sub_streams("layer").empty())
        return saved;
    saved.owner = undo_find_sub_sequence(show, sub_sequence_id);
    if (!saved.owner)
        return saved;
    saved.row = std::make_unique<layer>(std::string(), saved.owner->data);
    std::istringstream in(text->get_sub_streams("layer").front()->to_string());
    read_layer(in, *saved.row);
    return saved;
}

} // namespace

std::unique_ptr<undo_action> create_add_layer_action(undoable_object& target, int32_t sub_sequence_id,
                                                     int32_t layer_index, const layer& added,
                                                     const std::string& description)
{
    if (!undo_recording(target))
        return nullptr;
    auto action = std::make_unique<undo_action>(&target, std::string(add_layer_action_name), description);
    std::string out = "<add_layer_action>\n";
    undo_element(out, "sub_sequence_id", sub_sequence_id);
    undo_element(out, "layer_index", layer_index);
    std::ostringstream text;
    write_layer(text, added);
    out += "<layer>\n";
    out += text.str();
    out += "\n</layer>\n";
    out += "\n</add_layer_action>\n";
    action->set_undo_data(undo_parse(out));
    return action;
}

std::unique_ptr<undo_action> make_add_layer_inverse(const undo_action& action)
{
    auto inverse = std::make_unique<undo_action>(action.target(), action.name(), action.description());
    inverse->set_undo_data(action.undo_data());
    return inverse;
}

void undo_add_layer_action(sequence_interface& show, const undo_action& action)
{
    const undo_saved_layer saved = undo_read_saved_layer(show, action);
    if (saved.owner && saved.row)
        saved.owner->remove_layer(saved.row->id);
}

void redo_add_layer_action(sequence_interface& show, const undo_action& action)
{
    const undo_saved_layer saved = undo_read_saved_layer(show, action);
    if (saved.owner && saved.row)
        saved.owner->add_layer_copy(*saved.row, saved.index, false);
}

bool apply_clip_save_action(sequence_interface& show, const undo_action& action)
{
    const auto& data = action.undo_data();
    if (!data)
        return false;
    int32_t sub_sequence_id = -1;
    int32_t container_id = -1;
    data->get_value("sub_sequence_id", sub_sequence_id);
    data->get_value("container_id", container_id);
    const sub_sequence* owner = undo_find_sub_sequence(show, sub_sequence_id);
    const std::shared_ptr<layer_container> clip = owner ? owner->find_container(container_id) : nullptr;
    if (!clip)
        return false;
    const auto saved = data->get_sub_stream("layer_container");
    if (!saved || saved->get_sub_streams("lc_v4").empty())
        return true;
    std::istringstream in(saved->get_sub_streams("lc_v4").front()->to_string());
    read_layer_container(in, *clip);
    // Every parameter is re-evaluated from the restored keys.
    for (auto& [id, parameter] : clip->parameters) {
        parameter.changed = true;
        parameter.default_key.changed = true;
    }
    for (auto& [id, keys] : clip->keyframes)
        for (auto& key : keys)
            if (key)
                key->changed = true;
    return true;
}

void apply_keyframe_editor_clip_action(show_controller_module& editor, sequence_interface& show,
                                       const undo_action& action)
{
    if (apply_clip_save_action(show, action))
        editor.call_update_callback(6);
}

std::string write_modify_sub_sequences_text(const sequence& source, const std::vector<int32_t>& sub_sequence_ids)
{
    std::string out = "<modify_sub_sequences_action>\n";
    for (const sub_sequence* sub : source.sub_sequences) {
        if (!sub_sequence_ids.empty() &&
            std::find(sub_sequence_ids.begin(), sub_sequence_ids.end(), sub->id) == sub_sequence_ids.end())
            continue;
        undo_write_iteration(out, source.id, *sub);
    }
    out += "</modify_sub_sequences_action>\n";
    return out;
}

std::unique_ptr<undo_action> create_modify_sub_sequences_action(undoable_object& target, const sequence& source,
                                                                const std::string& description)
{
    if (!undo_recording(target))
        return nullptr;
    auto action = std::make_unique<undo_action>(&target, std::string(modify_sub_sequences_action_name), description);
    action->set_undo_data(undo_parse(write_modify_sub_sequences_text(source, {})));
    return action;
}

std::unique_ptr<undo_action> make_modify_sub_sequences_inverse(undoable_object& target, sequence_interface& show,
                                                               const undo_action& action)
{
    const auto& data = action.undo_data();
    if (!data || data->tag() != modify_sub_sequences_action_name)
        return nullptr;
    std::string out = "<modify_sub_sequences_action>\n";
    for (const auto& iteration : data->get_sub_streams("sub_seq_iter")) {
        const sub_sequence* sub = undo_find(show, *iteration);
        if (!sub)
            continue;
        int32_t sequence_id = 0;
        iteration->get_value("sequence_id", sequence_id);
        undo_write_iteration(out, sequence_id, *sub);
    }
    out += "</modify_sub_sequences_action>\n";
    auto inverse = std::make_unique<undo_action>(&target, action.name(), action.description());
    inverse->set_undo_data(undo_parse(out));
    return inverse;
}

void apply_modify_sub_sequences_action(sequence_interface& show, const undo_action& action)
{
    const auto& data = action.undo_data();
    if (!data || data->tag() != modify_sub_sequences_action_name)
        return;
    for (const auto& iteration : data->get_sub_streams("sub_seq_iter")) {
        sub_sequence* sub = undo_find(show, *iteration);
        const auto saved = iteration->get_sub_stream("sub_sequence");
        if (!sub || !saved || saved->get_sub_streams("sequence").empty())
            continue;
        std::istringstream in(saved->get_sub_streams("sequence").front()->to_string());
        read_sub_sequence(in, *sub);
    }
}

show_edit_undo::show_edit_undo(sequence_interface& show) : show_(show)
{
    set_edit_undo_hook(
        [this](sequence& target, std::string_view operation, bool done) { on_edit(target, operation, done); });
}

show_edit_undo::~show_edit_undo()
{
    set_edit_undo_hook({});
}

void show_edit_undo::on_edit(sequence& target, std::string_view operation, bool done)
{
    // Edits may run other edits: only the outermost bracket records.
    if (!done) {
        if (depth_++ == 0) {
            pending_ = create_modify_sub_sequences_action(*this, target, std::string(operation));
            before_ = pending_ ? write_modify_sub_sequences_text(target, {}) : std::string();
        }
        return;
    }
    if (depth_ == 0 || --depth_ > 0)
        return;
    // An edit that changed nothing leaves nothing to undo.
    if (pending_ && write_modify_sub_sequences_text(target, {}) != before_)
        undo_manager::instance()->push_action(std::move(pending_));
    pending_.reset();
    before_.clear();
}

std::unique_ptr<undo_action> show_edit_undo::make_inverse_action(const undo_action& action)
{
    if (action.name() == add_layer_action_name)
        return make_add_layer_inverse(action);
    return make_modify_sub_sequences_inverse(*this, show_, action);
}

void show_edit_undo::undo(const undo_action& action)
{
    if (action.name() == add_layer_action_name)
        undo_add_layer_action(show_, action);
    else
        apply_modify_sub_sequences_action(show_, action);
}

void show_edit_undo::redo(const undo_action& action)
{
    if (action.name() == add_layer_action_name)
        redo_add_layer_action(show_, action);
    else
        apply_modify_sub_sequences_action(show_, action);
}

} // namespace vesk::show

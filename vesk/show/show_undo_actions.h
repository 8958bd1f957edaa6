#pragma once

// The show's undo actions for the time line's sequence edits. Each edit of layer_editing.h is bracketed by the
// edit undo hook; show_edit_undo installs that hook and records, around the outermost bracket, one
// "modify_sub_sequences_action" holding the whole content of the edited sequence's sub-sequences as they were
// before. Undo and redo follow the undo manager's protocol: the inverse captures the present content of the
// same sub-sequences, then the action's content is read back into them.
//
// Action text ("modify_sub_sequences_action"), each element on lines of its own:
//   <modify_sub_sequences_action> then per sub-sequence <sub_seq_iter> with <sequence_id>, <sub_sequence_id>,
//   <sub_sequence_screen_id> and <sub_sequence>, whose single child is the sub-sequence's <sequence> text.
// A sub-sequence is found again by its sequence id and screen id, not by its own id, so an action still applies
// after the sub-sequence has been given a new id. Missing sequences or screens and actions of another name make
// the replay do nothing for that part; nothing is reported.
//
// Threads: main thread only, like the undo manager.

#include "vesk/core/undo_manager.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::show {

class sequence;
class sequence_interface;

class layer;
class show_controller_module;

inline constexpr std::string_view modify_sub_sequences_action_name = "modify_sub_sequences_action";
inline constexpr std::string_view add_layer_action_name = "add_layer_action";

// An "add_layer_action" of the target for a layer just added at layer_index of the sub-sequence: <sub_sequence_id>,
// <layer_index> and the layer's <layer> text as it now stands; null when the target's recording or the undo
// manager is off. The caller pushes it; its inverse is a copy (same name, description and data).
std::unique_ptr<undo_action> create_add_layer_action(undoable_object& target, int32_t sub_sequence_id,
                                                     int32_t layer_index, const layer& added,
                                                     const std::string& description);
std::unique_ptr<undo_action> make_add_layer_inverse(const undo_action& action);
// Undo: removes the saved layer (by its id) again; a layer at the base layer's place stays.
void undo_add_layer_action(sequence_interface& show, const undo_action& action);
// Redo: puts a copy of the saved layer, with its saved ids, back at its index; it becomes current.
void redo_add_layer_action(sequence_interface& show, const undo_action& action);

// The action text holding the present content of the sequence's sub-sequences with the given ids (every
// sub-sequence when the list is empty).
std::string write_modify_sub_sequences_text(const sequence& source, const std::vector<int32_t>& sub_sequence_ids);
// A "modify_sub_sequences_action" of the target holding that text as its undo data; null when the target's
// recording or the undo manager is off.
std::unique_ptr<undo_action> create_modify_sub_sequences_action(undoable_object& target, const sequence& source,
                                                                const std::string& description);
// The inverse: the same sub-sequences (found by sequence and screen) as they are now; null for another name.
std::unique_ptr<undo_action> make_modify_sub_sequences_inverse(undoable_object& target, sequence_interface& show,
                                                               const undo_action& action);
// Reads the saved content back into the existing sub-sequences.
void apply_modify_sub_sequences_action(sequence_interface& show, const undo_action& action);

// Clip save actions ("kf_editor_save_layer_container", "canvas_save_layer_container", made by the keyframe
// editor and the preview window manager with <sub_sequence_id>, <container_id> and <layer_container>): the
// saved clip text is read back into the existing clip and every keyframe parameter, default key and key of
// the clip is marked changed. False, with nothing changed, when the sub-sequence or the clip no longer exists.
bool apply_clip_save_action(sequence_interface& show, const undo_action& action);
// The keyframe editor's undo slot: the same, then its update callback with kind 6 when the clip was restored.
void apply_keyframe_editor_clip_action(show_controller_module& editor, sequence_interface& show,
                                       const undo_action& action);

// Records the time line's sequence edits of one show while it exists: installs the edit undo hook on
// construction and removes it on destruction. It also replays the "add_layer_action"s made for it.
class show_edit_undo : public undoable_object {
public:
    explicit show_edit_undo(sequence_interface& show);
    ~show_edit_undo() override;

    std::string name() const override { return "show_edit_undo"; }
    std::unique_ptr<undo_action> make_inverse_action(const undo_action& action) override;
    void undo(const undo_action& action) override;
    void redo(const undo_action& action) override;

private:
    void on_edit(sequence& target, std::string_view operation, bool done);

    sequence_interface& show_;
    int depth_ = 0;
    std::string before_;
    std::unique_ptr<undo_action> pending_;
};

} // namespace vesk::show

#pragma once

// The time line's edits of a sequence's layers and clips: inserting, moving and copying layers; moving,
// copying, placing and trimming the selected clips; inserting and removing time; stepping the selection to the
// next or previous clip. Clip times are compared in whole microseconds; "frames" are whole frames at the global
// frame rate. The base clip (type 14) is never edited here: placing, trimming and the time operations skip it,
// moving and copying skip clips on a base layer. Missing layers, indexes out of range and empty selections
// make an edit do nothing (or answer null); nothing is logged.
//
// Undo: the show's undo actions record the sequence around each sequence-level edit through the hook below
// (empty until they are installed); the sub-sequence edits are recorded by the sequence edit or the caller
// that runs them.
//
// Threads: main thread only.

#include "vesk/timing/time.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace vesk::show {

class layer;
class layer_container;
class sequence;
class sub_sequence;

// Called with done false before a sequence-level edit changes anything, and with done true after it; the
// operation is the edit's function name.
using edit_undo_hook = std::function<void(sequence& target, std::string_view operation, bool done)>;
// Installs the show's undo recording (empty: none); main thread.
void set_edit_undo_hook(edit_undo_hook hook);

// Sub-sequence an edit applies to in insert_time and remove_time: every sub-sequence.
inline constexpr int32_t every_screen = -100;

// Clip edges of trim_selected_containers.
inline constexpr int32_t edge_out_point = 0;
inline constexpr int32_t edge_in_point = 1;

// Layers.
// A new layer with a new id, named with the sub-sequence's layer-name prefix (or its name), a blank and a
// number; after the current layer when asked and there is one, else at the end; it becomes current.
layer* insert_layer(sub_sequence& target, bool after_current);
// Moves (or copies, as "Copy of <name>" with new layer and clip ids) the layer at from in front of the layer
// now at to (to may be the number of layers: the end). Null for indexes outside the list.
layer* move_layer(sub_sequence& target, int32_t from, int32_t to, bool copy);
// The layers the time line shows: of each visible sub-sequence all layers, or only its base layers when it is
// minimized.
std::vector<layer*> get_displayed_layers(const sequence& target);

// Lookups.
bool contains_container(const layer& row, const layer_container& clip);
layer* find_container_layer(const sub_sequence& target, const layer_container& clip);
layer* find_container_layer(const sequence& target, const layer_container& clip);
sub_sequence* find_sub_sequence_of_container(const sequence& target, int32_t container_id);

// The selected clips.
// Moves (or copies) each selected clip by x frames (the frame sum cut towards zero, never before 0) and k
// layers down the list; a copy gets a new clip id and takes the selection from its source.
void move_selected_containers(sub_sequence& target, double frames, int32_t layers, bool copy);
// Puts a layer below each layer holding selected clips and copies the selection onto it; the copies become
// the selection.
void duplicate_selection_to_new_layers(sequence& target);
void move_selected_starts_to(sequence& target, const timing::time& t);
void move_selected_ends_to(sequence& target, const timing::time& t);
void move_selected_fade_in_ends_to(sequence& target, const timing::time& t);
void move_selected_fade_out_starts_to(sequence& target, const timing::time& t);
// The start goes to t with the end kept; keys stay at their show times and a media clip's in point follows
// (unless locked).
void trim_selected_starts_to(sequence& target, const timing::time& t);
void trim_selected_ends_to(sequence& target, const timing::time& t);
// Moves the out point (edge 0) or in point (edge 1) of each selected clip by x frames; an open clip's out
// point is closed x frames before the end of the sequence (duration given).
void trim_selected_containers(sub_sequence& target, double frames, int32_t edge, const timing::time& duration);
void trim_selected_containers(sequence& target, double frames, int32_t edge);
// Steps the selection of each sub-sequence to the next (previous) clip of its current layer, from the single
// selected clip on that layer or else from t; locked current layers are left alone.
void select_next_container(sequence& target, const timing::time& t);
void select_previous_container(sequence& target, const timing::time& t);

// Time. amount is reduced in place to what fits (insert: no clip pushed past the sequence's end; remove: no
// clip before 0, each clip keeping a frame) and the reduced amount is applied. Regions are those of the master
// sub-sequence, whatever screen is asked.
void insert_time(sequence& target, const timing::time& at, timing::time& amount, int32_t screen_id, bool regions);
void remove_time(sequence& target, const timing::time& at, timing::time& amount, int32_t screen_id, bool regions);

} // namespace vesk::show

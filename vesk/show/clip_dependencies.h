#pragma once

// Which clips take their picture from which layers. FX Stack clips mix up to two source layers, Proxy and
// Virtual Projector clips show one, Particle System and FX Graph clips feed layers into their particles or
// graph, and any clip may take its alpha from one further layer. Before the time line moves the selection to
// another layer it asks whether such a reference would start showing a different picture, to warn the user.
//
// Two clips overlap when each starts before the other ends, an open clip (duration 0) never ending; times in
// whole microseconds.
//
// Threads: main thread only.

#include <cstdint>
#include <memory>
#include <vector>

namespace vesk::show {

class layer_container;
class sequence;

// Whether the clip takes a picture from the layer: by its type's source fields, then its alpha-transfer source.
bool references_layer(const layer_container& clip, int32_t layer_id);
bool containers_overlap(const layer_container& a, const layer_container& b);
// Whether another clip of the sequence that overlaps the clip refers to the clip's layer; false for a null clip
// or one on no layer of the sequence.
bool is_container_layer_used(const sequence& target, const std::shared_ptr<layer_container>& clip);
// Those other clips, in the sequence's clip order.
std::vector<std::shared_ptr<layer_container>>
get_containers_using_layer_of(const sequence& target, const std::shared_ptr<layer_container>& clip);
// Whether moving the selection from one layer to another changes what a source shows: the selection (base
// clips aside) lies in one sub-sequence, the move changes its layer position, and a selected clip's layer is
// used by an overlapping clip. The destination sub-sequence is expanded (minimized cleared) whatever the answer,
// once it is known. skip answers false at once.
bool selection_move_changes_sources(sequence& target, int32_t from_layer_id, int32_t to_layer_id, bool skip);

} // namespace vesk::show

#include "vesk/show/sequence_interface.h"

#include "vesk/show/sequence_management.h"
#include "vesk/show/show_ids.h"

namespace vesk::show {

sequence_interface::sequence_interface(show_data* show) : data(show)
{
    add_sequence();
}

sequence_interface::~sequence_interface()
{
    for (auto* owned : sequences)
        delete owned;
    sequences.clear();
}

namespace {

sequence* sequence_interface_add(sequence_interface& list, bool composition)
{
    if (list.sequences.size() >= static_cast<size_t>(sequence_interface::max_sequences))
        return nullptr;
    const int32_t new_id = list.generate_sequence_id();
    const std::string new_name = (composition ? "Composition " : "Sequence ") + std::to_string(new_id);
    auto* made = new sequence(new_name, new_id, list.data, list.scene, composition);
    list.sequences.push_back(made);
    list.set_current_sequence_id(new_id);
    return made;
}

} // namespace

sequence* sequence_interface::add_sequence()
{
    return sequence_interface_add(*this, false);
}

sequence* sequence_interface::add_composition()
{
    return sequence_interface_add(*this, true);
}

sequence* sequence_interface::duplicate_sequence(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= sequences.size())
        return nullptr;
    if (sequences.size() >= static_cast<size_t>(max_sequences))
        return nullptr;
    const sequence& source = *sequences[static_cast<size_t>(index)];
    const int32_t new_id = generate_sequence_id();
    auto* made = new sequence(source, source.name + " new", new_id, data, scene);
    sequences.push_back(made);
    set_current_sequence_id(new_id);
    return made;
}

void sequence_interface::set_current_sequence_id(int32_t new_id)
{
    // The sequence being left stops even when the requested one does not exist.
    if (auto* current = find_sequence(current_sequence_id); current && current->id != new_id)
        stop_sequence(*current);
    if (find_sequence(new_id))
        current_sequence_id = new_id;
}

int32_t sequence_interface::generate_sequence_id()
{
    return take_id(next_sequence_id);
}

sequence* sequence_interface::find_sequence(int32_t wanted) const
{
    for (auto* searched : sequences) {
        if (searched->id == wanted)
            return searched;
    }
    return nullptr;
}

sequence* sequence_interface::get_current_sequence(bool follow) const
{
    auto* current = find_sequence(current_sequence_id);
    if (!current || !follow || !follow_composition)
        return current;
    const auto selected = current->get_single_selected_container();
    if (!selected || selected->get_clip_type() != clip_type_composition)
        return current;
    if (auto* played = find_sequence(selected->state.composition.id))
        return played;
    return current;
}

sub_sequence* sequence_interface::get_master_sub_sequence(bool follow) const
{
    const auto* current = get_current_sequence(follow);
    return current ? current->find_sub_sequence_by_screen(-1) : nullptr;
}

int32_t sequence_interface::get_current_sub_sequence_id(bool follow) const
{
    const auto* current = get_current_sequence(follow);
    if (!current)
        return -1;
    int32_t found = -1;
    for (const auto* searched : current->sub_sequences) {
        if (searched->screen_id == current->current_screen_id)
            found = searched->id;
    }
    return found;
}

} // namespace vesk::show

#include "editing_support.h"
#include "vesk/show/sequence_management.h"
#include "vesk/show/show_ids.h"

#include <set>
#include <vector>

namespace vesk::show::test {
namespace {

using editing_sequences = editing_fixture;

TEST_F(editing_sequences, a_counter_read_negative_hands_out_its_absolute_value_and_unknown_ids_keep_the_current)
{
    std::vector<int32_t> stopped;
    set_sequence_stopper([&stopped](sequence& left) { stopped.push_back(left.id); });
    show.sequences.next_sequence_id = -7;
    const auto* added = show.sequences.add_sequence();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->id, 7);
    EXPECT_EQ(added->name, "Sequence 7");
    EXPECT_EQ(show.sequences.next_sequence_id, -6);
    EXPECT_EQ(show.sequences.current_sequence_id, 7);
    show.sequences.set_current_sequence_id(7); // already current: nothing stops
    show.sequences.set_current_sequence_id(12345);
    EXPECT_EQ(show.sequences.current_sequence_id, 7);
    set_sequence_stopper({});
    // Adding left sequence 1; the unknown id still stopped the current sequence.
    EXPECT_EQ(stopped, (std::vector<int32_t>{1, 7}));
}

TEST_F(editing_sequences, counters_are_lifted_above_every_id_in_use)
{
    auto& row = add_layer();
    auto highest = clip(row, editing_seconds(1), editing_seconds(1));
    renumber_ids(show.sequences); // small ids: the process-wide counters have run on in earlier tests
    highest->set_container_id(41);
    first().id = 30;
    show.sequences.current_sequence_id = 30;
    auto& counters = id_counters();
    counters.next_container_id = 3; // a counter read from a file, below the ids in use
    update_id_generators(show.sequences);
    EXPECT_EQ(clip(row, editing_seconds(5), editing_seconds(1))->id, 42);
    EXPECT_EQ(show.sequences.next_sequence_id, 31);
    EXPECT_EQ(counters.next_layer_id, row.id + 1);

    sequence_interface empty(&show);
    for (auto* owned : empty.sequences)
        delete owned;
    empty.sequences.clear();
    update_id_generators(empty);
    EXPECT_EQ(empty.next_sequence_id, 1);
    EXPECT_EQ(counters.next_sub_sequence_id, 1);
    EXPECT_EQ(counters.next_layer_id, 1);
    EXPECT_EQ(counters.next_container_id, 1);
}

TEST_F(editing_sequences, renumbering_counts_from_zero_in_list_order_and_keeps_references_to_earlier_layers)
{
    auto* second = show.sequences.add_sequence();
    first().id = 4;
    second->id = 9;
    show.sequences.current_sequence_id = 9;
    auto& source = add_layer();
    auto& proxy_row = add_layer();
    auto proxy = clip(proxy_row, editing_seconds(0), editing_seconds(5), clip_type_proxy);
    proxy->state.fx_src_1 = source.id;
    renumber_ids(show.sequences);
    EXPECT_EQ(first().id, 0);
    EXPECT_EQ(second->id, 1);
    EXPECT_EQ(show.sequences.current_sequence_id, 1);
    EXPECT_EQ(master().id, 0);
    // Base layer 0, then the two added layers; the clips follow the same walk.
    EXPECT_EQ(master().layers[0]->id, 0);
    EXPECT_EQ(source.id, 1);
    EXPECT_EQ(proxy_row.id, 2);
    EXPECT_EQ(master().layers[0]->containers.front()->id, 0);
    EXPECT_EQ(proxy->id, 1);
    EXPECT_EQ(proxy->state.fx_src_1, 1);
}

TEST_F(editing_sequences, renewing_a_sequence_repoints_references_in_both_directions_and_links)
{
    auto& own_row = add_layer();
    auto& later_row = add_layer();
    auto user = clip(own_row, editing_seconds(0), editing_seconds(5));
    user->state.alpha_transfer.source_layer = later_row.id; // a layer listed after the clip's own
    user->state.fx_graph_source.sources[3] = own_row.id;
    const int32_t outside = 987654;
    user->state.fx_src_2 = outside;
    auto* screen = first().create_sub_sequence(5);
    screen->linked_id = master().id;
    std::set<int32_t> old_layers;
    for (const auto* row : first().get_layers())
        old_layers.insert(row->id);
    const int32_t old_clip = user->id;
    const int32_t old_master = master().id;

    renew_ids(first());

    EXPECT_NE(master().id, old_master);
    EXPECT_EQ(screen->linked_id, master().id);
    for (const auto* row : first().get_layers())
        EXPECT_FALSE(old_layers.contains(row->id)) << row->name;
    EXPECT_NE(user->id, old_clip);
    EXPECT_EQ(user->state.alpha_transfer.source_layer, later_row.id);
    EXPECT_EQ(user->state.fx_graph_source.sources.at(3), own_row.id);
    EXPECT_EQ(user->state.fx_src_2, outside);
    EXPECT_EQ(master().current_layer_id, later_row.id);
}

} // namespace
} // namespace vesk::show::test

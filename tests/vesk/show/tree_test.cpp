#include "vesk/show/layer.h"
#include "vesk/show/layer_proxy.h"
#include "vesk/show/sequence.h"
#include "vesk/show/sequence_interface.h"
#include "vesk/show/sequence_proxy.h"
#include "vesk/show/show_data.h"
#include "vesk/show/show_ids.h"
#include "vesk/show/sub_sequence.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

namespace vesk::show {
namespace {

timing::time tree_seconds(double s)
{
    return timing::time(s * 1e6);
}

// A show whose first sequence's master screen has two ordinary layers above the base layer.
struct tree_fixture : ::testing::Test {
    show_data show;
    sequence& first() { return *show.sequences.sequences.front(); }
    sub_sequence& master() { return *first().sub_sequences.front(); }
    layer* add_layer(const std::string& layer_name)
    {
        layer blank(layer_name, &show);
        return master().add_layer_copy(blank, -1, true);
    }
};

TEST(tree_ids, a_counter_never_hands_out_a_negative_id)
{
    constexpr int32_t lowest = std::numeric_limits<int32_t>::min();
    constexpr int32_t highest = std::numeric_limits<int32_t>::max();
    struct step {
        int32_t counter;
        int32_t id;
        int32_t counter_after;
    };
    // The lowest int32 has no absolute value: taking it as an id gave a negative id (the "none" range).
    const step steps[] = {
        {1, 1, 2}, {-5, 5, -4}, {0, 0, 1}, {lowest, highest, lowest + 2}, {highest, highest, lowest},
    };
    for (const auto& s : steps) {
        int32_t counter = s.counter;
        EXPECT_EQ(take_id(counter), s.id) << "counter " << s.counter;
        EXPECT_EQ(counter, s.counter_after) << "counter " << s.counter;
    }
    int32_t counter = highest;
    for (int i = 0; i < 4; ++i)
        EXPECT_GE(take_id(counter), 0);
}

TEST_F(tree_fixture, a_new_show_holds_one_sequence_with_a_master_screen_and_its_base_clip)
{
    ASSERT_EQ(show.sequences.sequences.size(), 1u);
    EXPECT_EQ(first().name, "Sequence 1");
    EXPECT_EQ(first().id, 1);
    EXPECT_EQ(show.sequences.current_sequence_id, 1);
    EXPECT_EQ(first().duration, show.sequence_show_time);
    ASSERT_EQ(first().sub_sequences.size(), 1u);
    EXPECT_EQ(master().screen_id, -1);
    EXPECT_EQ(master().name, "Root");
    ASSERT_EQ(master().layers.size(), 1u);
    const layer& base = *master().layers.front();
    EXPECT_EQ(base.name, "Root");
    ASSERT_EQ(base.containers.size(), 1u);
    EXPECT_EQ(base.containers.front()->get_clip_type(), clip_type_base);
    EXPECT_TRUE(base.containers.front()->start.is_zero());
    EXPECT_TRUE(base.containers.front()->duration.is_zero());
    EXPECT_TRUE(base.is_base_layer());
    const auto canvas = std::map<int32_t, std::pair<double, double>>{{-1, {1920.0, 1080.0}}};
    EXPECT_EQ(first().resolutions, canvas);
    EXPECT_EQ(show.sequences.cross_fade_snapshot.id, -1);
    EXPECT_FALSE(show.sequences.cross_fade_snapshot.feeds_screens);
}

TEST_F(tree_fixture, clips_go_only_on_unlocked_ordinary_layers)
{
    show.clip_show_time = tree_seconds(4);
    const int32_t base_id = master().layers.front()->id;
    EXPECT_FALSE(first().add_container(base_id, tree_seconds(1), clip_type_media));
    layer* locked = add_layer("locked");
    locked->lock = true;
    EXPECT_FALSE(first().add_container(locked->id, tree_seconds(1), clip_type_media));
    EXPECT_FALSE(first().add_container(987654, tree_seconds(1), clip_type_media));
    layer* open = add_layer("open");
    const auto clip = first().add_container(open->id, tree_seconds(1), clip_type_media);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->duration, tree_seconds(4));
    EXPECT_EQ(clip->get_clip_type(), clip_type_media);
    // Clips stay sorted by start whatever the order they come in.
    first().add_container(open->id, tree_seconds(0.5), clip_type_cue);
    ASSERT_EQ(open->containers.size(), 2u);
    EXPECT_EQ(open->containers.front()->get_clip_type(), clip_type_cue);
    // A copy is a new clip with its own id and the source's type.
    const auto copy = master().add_container_copy(open->id, *clip);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->id, clip->id);
    EXPECT_EQ(copy->get_clip_type(), clip_type_media);
    EXPECT_FALSE(master().add_container_copy(base_id, *clip));
}

TEST_F(tree_fixture, the_base_layer_stays_and_removing_moves_the_current_layer)
{
    const int32_t base_id = master().layers.front()->id;
    layer* a = add_layer("a");
    layer* b = add_layer("b");
    layer* c = add_layer("c");
    const int32_t a_id = a->id, b_id = b->id, c_id = c->id;
    EXPECT_FALSE(master().remove_layer(base_id));
    EXPECT_FALSE(master().remove_layer(424242));
    EXPECT_TRUE(master().remove_layer(b_id));
    EXPECT_EQ(master().current_layer_id, c_id);
    EXPECT_TRUE(master().remove_layer(c_id));
    EXPECT_EQ(master().current_layer_id, a_id);
    EXPECT_EQ(master().layers.size(), 2u);
    // The base clip is never re-typed.
    const int32_t base_clip = master().layers.front()->containers.front()->id;
    first().set_container_type(base_clip, clip_type_media);
    EXPECT_EQ(master().layers.front()->containers.front()->get_clip_type(), clip_type_base);
}

TEST_F(tree_fixture, a_layer_copy_lands_where_asked_and_becomes_current)
{
    layer* a = add_layer("a");
    // With base and a there are two layers: -1, 2 and beyond append; 1 goes before a.
    for (const int32_t index : {-1, 2, 7, 1}) {
        SCOPED_TRACE(index);
        sub_sequence& screen = master();
        const size_t before = screen.layers.size();
        layer* copy = screen.add_layer_copy(*a, index, true);
        ASSERT_EQ(screen.layers.size(), before + 1);
        EXPECT_EQ(screen.layers[index == 1 ? 1 : before], copy);
        EXPECT_EQ(screen.current_layer_id, copy->id);
        EXPECT_NE(copy->id, a->id);
        screen.remove_layer(copy->id);
    }
}

TEST_F(tree_fixture, an_fx_stack_clip_takes_the_layer_before_it_from_position_two)
{
    layer* one = add_layer("one");
    layer* two = add_layer("two");
    const auto low = first().add_container(one->id, tree_seconds(0), clip_type_media);
    const auto high = first().add_container(two->id, tree_seconds(0), clip_type_media);
    low->state.fx_src_1 = low->state.fx_src_2 = 77;
    first().set_container_type(low->id, clip_type_fx_stack);
    first().set_container_type(high->id, clip_type_fx_stack);
    EXPECT_EQ(low->state.fx_src_1, 77);
    EXPECT_EQ(low->state.fx_src_2, 77);
    EXPECT_EQ(high->state.fx_src_1, one->id);
    EXPECT_EQ(high->state.fx_src_2, one->id);
}

// Every layer, clip and sub-sequence id of the show, each once.
void tree_collect_ids(const show_data& show, std::multiset<int32_t>& layer_ids, std::multiset<int32_t>& clip_ids,
                      std::multiset<int32_t>& screen_ids)
{
    for (const auto* s : show.sequences.sequences) {
        for (const auto* screen : s->sub_sequences) {
            screen_ids.insert(screen->id);
            for (const auto* l : screen->layers) {
                layer_ids.insert(l->id);
                for (const auto& clip : l->containers)
                    clip_ids.insert(clip->id);
            }
        }
    }
}

TEST_F(tree_fixture, a_duplicate_has_new_ids_everywhere_and_points_at_its_own_layers)
{
    layer* source_layer = add_layer("source");
    layer* fx_layer = add_layer("fx");
    first().add_container(source_layer->id, tree_seconds(0), clip_type_media);
    const auto fx = first().add_container(fx_layer->id, tree_seconds(0), clip_type_fx_stack);
    fx->state.fx_src_1 = source_layer->id;
    fx->state.fx_src_2 = 9999; // outside the sequence: stays
    sub_sequence* screen = first().create_sub_sequence(3);
    screen->linked_id = master().id;
    master().linked_id = 123456; // a link outside the sequence
    master().regions.push_back({"r", tree_seconds(1), tree_seconds(2), 1});
    first().resolutions[-1] = {1280.0, 720.0};

    sequence* copy = show.sequences.duplicate_sequence(0);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name, "Sequence 1 new");
    EXPECT_EQ(show.sequences.current_sequence_id, copy->id);
    ASSERT_EQ(copy->sub_sequences.size(), 2u);
    EXPECT_EQ(copy->sub_sequences[1]->linked_id, copy->sub_sequences[0]->id);
    EXPECT_EQ(copy->sub_sequences[0]->linked_id, -1);
    EXPECT_EQ(copy->sub_sequences[0]->regions.size(), 1u);
    EXPECT_EQ(copy->resolutions[-1], std::make_pair(1280.0, 720.0));
    ASSERT_EQ(copy->sub_sequences[0]->layers.size(), 3u);
    const layer* copied_source = copy->sub_sequences[0]->layers[1];
    const auto& copied_fx = copy->sub_sequences[0]->layers[2]->containers.front();
    EXPECT_EQ(copied_fx->state.fx_src_1, copied_source->id);
    EXPECT_EQ(copied_fx->state.fx_src_2, 9999);
    EXPECT_EQ(copied_fx->state.color_correction->id, copied_fx->id);

    // Copy the copy too: ids stay unique across every copy of the show.
    ASSERT_TRUE(show.sequences.duplicate_sequence(1));
    std::multiset<int32_t> layer_ids, clip_ids, screen_ids;
    tree_collect_ids(show, layer_ids, clip_ids, screen_ids);
    for (const auto* ids : {&layer_ids, &clip_ids, &screen_ids}) {
        for (const int32_t id : *ids) {
            EXPECT_EQ(ids->count(id), 1u) << "id " << id;
            EXPECT_GE(id, 0);
        }
    }
}

TEST_F(tree_fixture, a_show_holds_at_most_ninety_nine_sequences_and_compositions)
{
    for (int i = 1; i < 97; ++i)
        ASSERT_TRUE(show.sequences.add_sequence());
    ASSERT_TRUE(show.sequences.add_composition()); // the 98th
    const int32_t next = show.sequences.next_sequence_id;
    sequence* last = show.sequences.duplicate_sequence(0); // the 99th
    ASSERT_TRUE(last);
    EXPECT_EQ(show.sequences.sequences.size(), 99u);
    const int32_t current = show.sequences.current_sequence_id;
    EXPECT_FALSE(show.sequences.add_sequence());
    EXPECT_FALSE(show.sequences.add_composition());
    EXPECT_FALSE(show.sequences.duplicate_sequence(0));
    EXPECT_EQ(show.sequences.sequences.size(), 99u);
    EXPECT_EQ(show.sequences.next_sequence_id, next + 1);
    EXPECT_EQ(show.sequences.current_sequence_id, current);
}

TEST_F(tree_fixture, a_composition_is_named_and_timed_as_one)
{
    sequence* composition = show.sequences.add_composition();
    ASSERT_TRUE(composition);
    EXPECT_EQ(composition->name, "Composition " + std::to_string(composition->id));
    EXPECT_TRUE(composition->is_composition);
    EXPECT_EQ(composition->duration, show.composition_show_time);
    EXPECT_EQ(composition->sub_sequences.front()->name, "Composition");
    sequence* copy = show.sequences.duplicate_sequence(1);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->is_composition);
    EXPECT_EQ(copy->sub_sequences.front()->name, "Composition");
}

TEST_F(tree_fixture, a_render_copy_shares_clips_but_keeps_the_one_being_played)
{
    layer* l = add_layer("played");
    const auto fx = first().add_container(l->id, tree_seconds(0), clip_type_fx_stack);
    const auto media = first().add_container(l->id, tree_seconds(10), clip_type_media);
    l->current_container_id = fx->id;

    sequence_proxy proxy(first());
    EXPECT_FALSE(proxy.feeds_screens);
    EXPECT_EQ(proxy.id, first().id);
    ASSERT_EQ(proxy.sub_sequences.size(), 1u);
    const layer* copied = proxy.sub_sequences.front()->layers.back();
    EXPECT_NE(dynamic_cast<const layer_proxy*>(copied), nullptr);
    EXPECT_EQ(copied->id, l->id);
    // The played FX clip object stays with the copy; the tree goes on with an equal fresh one.
    EXPECT_EQ(copied->find_container(fx->id), fx);
    EXPECT_NE(l->find_container(fx->id), fx);
    EXPECT_EQ(l->find_container(fx->id)->id, fx->id);
    // Other clips are shared.
    EXPECT_EQ(copied->find_container(media->id), media);
}

} // namespace
} // namespace vesk::show

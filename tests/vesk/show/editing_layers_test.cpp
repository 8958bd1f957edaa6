#include "editing_support.h"

#include <optional>
#include <string>
#include <vector>

namespace vesk::show::test {
namespace {

using editing_layers = editing_fixture;

std::vector<std::string> editing_names(const sub_sequence& sub)
{
    std::vector<std::string> names;
    for (const auto* row : sub.layers)
        names.push_back(row->name);
    return names;
}

TEST_F(editing_layers, a_new_layer_is_numbered_by_the_prefix_or_name_and_lands_after_the_current_one)
{
    add_layer();
    add_layer();
    EXPECT_EQ(editing_names(master()), (std::vector<std::string>{"Root", "Root 1", "Root 2"}));
    master().current_layer_id = master().layers[0]->id;
    auto* made = insert_layer(master(), true);
    EXPECT_EQ(made->name, "Root 3");
    EXPECT_EQ(master().layers[1], made);
    EXPECT_EQ(master().current_layer_id, made->id);
    master().rename_layers_name = "Deck";
    master().rename_layers_start = 10;
    EXPECT_EQ(insert_layer(master(), false)->name, "Deck 13"); // four layers before it, numbering from 10
    EXPECT_EQ(master().layers.back()->name, "Deck 13");
}

TEST_F(editing_layers, moving_a_layer_goes_in_front_of_the_target_and_copying_renews_ids)
{
    struct move_case {
        int32_t from;
        int32_t to;
        std::optional<int32_t> lands; // none: refused
    };
    const move_case cases[] = {
        {0, 3, 2}, {3, 0, 0}, {1, 4, 3}, {4, 0, std::nullopt}, {0, 5, std::nullopt}, {-1, 0, std::nullopt}};
    for (const auto& c : cases) {
        show_data local;
        auto& sub = *local.sequences.sequences.front()->sub_sequences.front();
        for (int i = 0; i < 3; ++i)
            insert_layer(sub, false);
        const auto before = sub.layers;
        auto* moved = move_layer(sub, c.from, c.to, false);
        if (!c.lands) {
            EXPECT_EQ(moved, nullptr) << c.from << " -> " << c.to;
            EXPECT_EQ(sub.layers, before);
            continue;
        }
        ASSERT_NE(moved, nullptr) << c.from << " -> " << c.to;
        EXPECT_EQ(moved, before[static_cast<size_t>(c.from)]);
        EXPECT_EQ(sub.layers[static_cast<size_t>(*c.lands)], moved) << c.from << " -> " << c.to;
        EXPECT_EQ(sub.layers.size(), 4u);
    }

    auto& row = add_layer();
    auto held = clip(row, editing_seconds(2), editing_seconds(3));
    const int32_t current = master().current_layer_id;
    auto* copy = move_layer(master(), 1, 0, true);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name, "Copy of Root 1");
    EXPECT_EQ(master().layers[0], copy);
    EXPECT_NE(copy->id, row.id);
    ASSERT_EQ(copy->containers.size(), 1u);
    EXPECT_NE(copy->containers.front()->id, held->id);
    EXPECT_EQ(row.containers.front(), held);
    EXPECT_EQ(master().current_layer_id, current);
}

TEST_F(editing_layers, the_selection_moves_and_copies_by_frames_and_layers_never_before_zero)
{
    auto& upper = add_layer();
    auto& lower = add_layer();
    auto moved = clip(upper, editing_frames(10), editing_frames(20), clip_type_media, true);
    move_selected_containers(master(), -30.0, 0, false);
    EXPECT_EQ(moved->start.total_frames(), 0);

    moved->start = editing_frames(10);
    move_selected_containers(master(), -30.0, 0, true);
    ASSERT_EQ(upper.containers.size(), 2u);
    const auto& copied = upper.containers.front()->id == moved->id ? upper.containers.back() : upper.containers.front();
    EXPECT_EQ(copied->start.total_frames(), 0);
    EXPECT_TRUE(copied->selected);
    EXPECT_FALSE(moved->selected);

    // Onto the next layer: the clip keeps its id; 12.7 frames are cut to 12.
    const int32_t id = copied->id;
    move_selected_containers(master(), 12.7, 1, false);
    ASSERT_EQ(lower.containers.size(), 1u);
    EXPECT_EQ(lower.containers.front()->id, id);
    EXPECT_EQ(lower.containers.front()->start.total_frames(), 12);
    EXPECT_EQ(upper.containers.size(), 1u);
    // Past the last layer nothing moves.
    move_selected_containers(master(), 0.0, 1, false);
    EXPECT_EQ(lower.containers.size(), 1u);
}

TEST_F(editing_layers, duplicating_the_selection_puts_copies_on_new_layers_right_below)
{
    auto& a = add_layer();
    auto& b = add_layer();
    auto on_a = clip(a, editing_seconds(1), editing_seconds(2), clip_type_media, true);
    auto on_b = clip(b, editing_seconds(4), editing_seconds(2), clip_type_media, true);
    duplicate_selection_to_new_layers(first());
    ASSERT_EQ(master().layers.size(), 5u);
    EXPECT_EQ(master().layers[1], &a);
    EXPECT_EQ(master().layers[3], &b);
    for (const auto& [source, below] : {std::pair{on_a, master().layers[2]}, std::pair{on_b, master().layers[4]}}) {
        EXPECT_FALSE(source->selected);
        ASSERT_EQ(below->containers.size(), 1u);
        EXPECT_TRUE(below->containers.front()->selected);
        EXPECT_EQ(below->containers.front()->start, source->start);
        EXPECT_NE(below->containers.front()->id, source->id);
    }
}

TEST_F(editing_layers, placing_the_selection_against_a_time)
{
    auto& row = add_layer();
    auto placed = clip(row, editing_frames(50), editing_frames(30), clip_type_media, true);
    move_selected_ends_to(first(), timing::time());
    EXPECT_EQ(placed->start.total_frames(), 50);
    move_selected_ends_to(first(), editing_frames(100));
    EXPECT_EQ(placed->start.total_frames(), 70);
    EXPECT_EQ(placed->end().total_frames(), 100);
    move_selected_ends_to(first(), editing_frames(10)); // would start before 0
    EXPECT_EQ(placed->start.total_frames(), 0);

    placed->state.fade_in = 1.5;
    move_selected_fade_in_ends_to(first(), editing_seconds(1));
    EXPECT_EQ(placed->start, editing_seconds(-0.5)); // neither snapped nor bounded

    placed->start = editing_seconds(10);
    placed->duration = editing_seconds(10);
    placed->state.fade_out = 2.0;
    move_selected_fade_out_starts_to(first(), editing_seconds(30));
    EXPECT_EQ(placed->start, editing_seconds(22)); // fade-out start 18 s -> 30 s

    trim_selected_ends_to(first(), editing_seconds(25));
    EXPECT_EQ(placed->duration, editing_seconds(3));
    trim_selected_ends_to(first(), editing_seconds(5)); // before the start: unchanged
    EXPECT_EQ(placed->duration, editing_seconds(3));

    move_selected_starts_to(first(), editing_seconds(2));
    EXPECT_EQ(placed->start, editing_seconds(2));
    // The base clip is never placed.
    master().layers[0]->containers.front()->selected = true;
    move_selected_starts_to(first(), editing_seconds(4));
    EXPECT_TRUE(master().layers[0]->containers.front()->start.is_zero());
}

TEST_F(editing_layers, trimming_a_start_keeps_the_end_the_keys_and_the_media_in_point)
{
    struct trim_case {
        double t;
        bool lock_in_point;
        double start;
        double duration;
        double offset_start;
        double key_relative; // the key at show time 15 s, relative to the clip start
    };
    const trim_case cases[] = {
        {12, false, 12, 8, 3, 3},
        {12, true, 12, 8, 1, 3},
        {25, false, 10, 10, 1, 5}, // ends before t: unchanged
        {8, false, 8, 12, 1, 7},   // earlier: the in point stays, keys move later relative to the start
    };
    for (const auto& c : cases) {
        show_data local;
        auto& sub = *local.sequences.sequences.front()->sub_sequences.front();
        auto& row = *insert_layer(sub, false);
        auto trimmed = clip(sub, row, editing_seconds(10), editing_seconds(10), clip_type_media, true);
        trimmed->state.offset_start = editing_seconds(1);
        trimmed->state.offset_end = editing_seconds(30);
        trimmed->state.lock_in_point = c.lock_in_point;
        ASSERT_NE(trimmed->add_keyframe(editing_seconds(15), 0), nullptr);
        trim_selected_starts_to(*local.sequences.sequences.front(), editing_seconds(c.t));
        EXPECT_EQ(trimmed->start, editing_seconds(c.start)) << c.t;
        EXPECT_EQ(trimmed->duration, editing_seconds(c.duration)) << c.t;
        EXPECT_EQ(trimmed->state.offset_start, editing_seconds(c.offset_start)) << c.t << " lock " << c.lock_in_point;
        ASSERT_EQ(trimmed->keyframes[0].size(), 1u) << c.t;
        EXPECT_EQ(trimmed->keyframes[0].front()->get_time(), editing_seconds(c.key_relative)) << c.t;
    }
}

TEST_F(editing_layers, trimming_by_frames_closes_an_open_clip_before_the_sequence_end)
{
    first().duration = editing_frames(1000);
    auto& row = add_layer();
    auto open = clip(row, editing_frames(100), timing::time(), clip_type_media, true);
    auto closed = clip(row, editing_frames(200), editing_frames(50), clip_type_media, true);
    trim_selected_containers(first(), -25.0, edge_out_point);
    EXPECT_EQ(open->duration.total_frames(), 875);
    EXPECT_EQ(closed->duration.total_frames(), 25);
    trim_selected_containers(first(), 10.0, edge_in_point);
    EXPECT_EQ(closed->start.total_frames(), 210);
    EXPECT_EQ(closed->end().total_frames(), 225);
    trim_selected_containers(first(), -100.0, edge_out_point);
    EXPECT_TRUE(closed->duration.is_zero()); // never negative
}

TEST_F(editing_layers, time_is_inserted_and_removed_within_the_sequence_and_each_clip_keeps_a_frame)
{
    first().duration = editing_seconds(100);
    auto& row = add_layer();
    auto late = clip(row, editing_seconds(80), editing_seconds(15)); // ends at 95 s
    auto early = clip(row, editing_seconds(10), editing_seconds(5)); // ends before 60 s: untouched
    timing::time amount = editing_seconds(10);
    insert_time(first(), editing_seconds(60), amount, every_screen, false);
    EXPECT_EQ(amount, editing_seconds(5));
    EXPECT_EQ(late->start, editing_seconds(85));
    EXPECT_EQ(early->start, editing_seconds(10));

    late->start = editing_seconds(65);
    late->duration = editing_seconds(10);
    amount = editing_seconds(10);
    remove_time(first(), editing_seconds(60), amount, every_screen, false);
    EXPECT_EQ(amount, editing_seconds(10));
    EXPECT_EQ(late->start, editing_seconds(55));

    auto across = clip(row, editing_seconds(58), editing_seconds(5));
    late->start = editing_seconds(65);
    amount = editing_seconds(10);
    remove_time(first(), editing_seconds(60), amount, every_screen, false);
    EXPECT_EQ(amount.total_frames(), editing_seconds(5).total_frames() - 1);
    EXPECT_EQ(across->duration.total_frames(), 1);
    EXPECT_EQ(late->start, editing_seconds(65) - amount);

    // Regions of the master follow when asked, whatever screen is edited; another screen's clips stay.
    master().regions.push_back({"r", editing_seconds(70), editing_seconds(5), master().generate_region_id()});
    auto* screen = first().create_sub_sequence(3);
    auto& screen_row = add_layer(*screen);
    auto other = clip(*screen, screen_row, editing_seconds(70), editing_seconds(1));
    amount = editing_seconds(2);
    insert_time(first(), editing_seconds(60), amount, 3, true);
    EXPECT_EQ(master().regions.front().start, editing_seconds(72));
    EXPECT_EQ(other->start, editing_seconds(72));
    EXPECT_EQ(late->start, editing_seconds(65) - editing_seconds(5) + editing_frames(1));
}

TEST_F(editing_layers, the_selection_steps_along_the_current_layer_unless_it_is_locked)
{
    auto& row = add_layer();
    auto a = clip(row, editing_seconds(0), editing_seconds(2));
    auto b = clip(row, editing_seconds(5), editing_seconds(2));
    auto c = clip(row, editing_seconds(10), editing_seconds(2));
    select_next_container(first(), editing_seconds(3)); // in a gap: the next clip after t
    EXPECT_TRUE(b->selected);
    select_next_container(first(), editing_seconds(0));
    EXPECT_TRUE(c->selected);
    EXPECT_FALSE(b->selected);
    select_next_container(first(), editing_seconds(0)); // the last stays
    EXPECT_TRUE(c->selected);
    select_previous_container(first(), editing_seconds(0));
    EXPECT_TRUE(b->selected);
    EXPECT_FALSE(c->selected);
    b->selected = false;
    select_previous_container(first(), editing_seconds(11)); // covers t
    EXPECT_TRUE(c->selected);
    row.lock = true;
    select_next_container(first(), editing_seconds(0));
    EXPECT_TRUE(c->selected);
    EXPECT_FALSE(a->selected);
}

TEST_F(editing_layers, a_minimized_screen_shows_only_its_base_layer_and_a_hidden_one_nothing)
{
    add_layer();
    auto* screen = first().create_sub_sequence(2);
    add_layer(*screen);
    screen->minimized = true;
    auto shown = get_displayed_layers(first());
    EXPECT_EQ(shown, (std::vector<layer*>{master().layers[0], master().layers[1], screen->layers[0]}));
    master().visible = false;
    EXPECT_EQ(get_displayed_layers(first()), (std::vector<layer*>{screen->layers[0]}));
}

TEST_F(editing_layers, sequence_edits_are_bracketed_for_undo)
{
    std::vector<std::string> recorded;
    set_edit_undo_hook([&recorded](sequence&, std::string_view operation, bool done) {
        recorded.push_back(std::string(operation) + (done ? " done" : " begin"));
    });
    auto& row = add_layer();
    clip(row, editing_seconds(1), editing_seconds(1), clip_type_media, true);
    move_selected_starts_to(first(), editing_seconds(3));
    set_edit_undo_hook({});
    EXPECT_EQ(recorded, (std::vector<std::string>{"move_selected_starts_to begin", "move_selected_starts_to done"}));
}

} // namespace
} // namespace vesk::show::test

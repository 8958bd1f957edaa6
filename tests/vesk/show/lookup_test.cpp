#include "vesk/show/layer.h"
#include "vesk/show/sequence.h"
#include "vesk/show/sequence_interface.h"
#include "vesk/show/show_data.h"
#include "vesk/show/sub_sequence.h"

#include <gtest/gtest.h>

namespace vesk::show {
namespace {

timing::time lookup_seconds(double s)
{
    return timing::time(s * 1e6);
}

struct lookup_fixture : ::testing::Test {
    show_data show;
    sequence& seq() { return *show.sequences.sequences.front(); }
    sub_sequence& master() { return *seq().sub_sequences.front(); }
    layer* add_layer()
    {
        layer blank("l", &show);
        return master().add_layer_copy(blank, -1, true);
    }
    std::shared_ptr<layer_container> add_clip(layer* l, double start, double length, int32_t type = clip_type_media)
    {
        auto clip = seq().add_container(l->id, lookup_seconds(start), type);
        clip->duration = lookup_seconds(length);
        return clip;
    }
};

TEST_F(lookup_fixture, the_clip_at_a_time)
{
    layer* l = add_layer();
    const auto first = add_clip(l, 0, 10);
    const auto second = add_clip(l, 20, 10);
    struct row {
        double at;
        int32_t id; // -1: none
    };
    // The last clip starting at or before the time decides, end included; earlier clips are not looked at.
    for (const row r : {row{0, first->id}, row{10, first->id}, row{15, -1}, row{20, second->id}, row{30, second->id},
                        row{30.5, -1}}) {
        const auto found = l->get_container_at(lookup_seconds(r.at));
        EXPECT_EQ(found ? found->id : -1, r.id) << "at " << r.at;
    }
    layer* open_layer = add_layer();
    const auto open = add_clip(open_layer, 5, 0);
    const auto later = add_clip(open_layer, 100, 1);
    for (const row r : {row{4, -1}, row{5, open->id}, row{99, open->id}, row{100, later->id}}) {
        const auto found = open_layer->get_container_at(lookup_seconds(r.at));
        EXPECT_EQ(found ? found->id : -1, r.id) << "open layer at " << r.at;
    }
}

TEST_F(lookup_fixture, an_open_clip_lasts_until_the_next_clip_or_the_show_end)
{
    layer* l = add_layer();
    const auto open = add_clip(l, 5, 0);
    const auto closed = add_clip(l, 20, 3);
    const auto last_open = add_clip(l, 40, 0);
    struct row {
        const layer_container* clip;
        timing::time end;
    };
    for (const row r : {row{open.get(), lookup_seconds(20)}, row{closed.get(), lookup_seconds(23)},
                        row{last_open.get(), show.max_show_time}}) {
        EXPECT_EQ(l->get_container_end(*r.clip), r.end) << "clip at " << r.clip->start.to_string();
    }
    EXPECT_EQ(show.max_show_time, timing::time::from_timecode(30, 0, 0, 0));
}

TEST_F(lookup_fixture, lookups_by_id_screen_and_layer)
{
    layer* a = add_layer();
    const auto clip = add_clip(a, 1, 1);
    sub_sequence* screen = seq().create_sub_sequence(4);
    layer blank("on screen", &show);
    layer* b = screen->add_layer_copy(blank, -1, true);
    const auto other = add_clip(b, 2, 1);
    EXPECT_EQ(seq().find_container(other->id), other);
    EXPECT_FALSE(seq().find_container(-5));
    EXPECT_EQ(seq().find_layer(b->id), b);
    EXPECT_EQ(seq().find_layer(-5), nullptr);
    EXPECT_EQ(seq().find_sub_sequence_by_layer(b->id), screen);
    EXPECT_EQ(seq().find_sub_sequence_by_screen(4), screen);
    EXPECT_EQ(seq().find_sub_sequence_by_screen(9), nullptr);
    EXPECT_EQ(master().get_layer_index(a->id), 1);
    EXPECT_EQ(master().get_layer_index(b->id), -1);
    EXPECT_EQ(seq().get_containers().size(), 4u); // two base clips and two clips
    EXPECT_EQ(seq().get_layers().size(), 4u);
    EXPECT_TRUE(seq().is_container_before(clip->id, other->id));
    EXPECT_FALSE(seq().is_container_before(other->id, clip->id));
    EXPECT_FALSE(seq().is_container_before(clip->id, -5));
    EXPECT_EQ(show.sequences.find_sequence(1), &seq());
    EXPECT_EQ(show.sequences.find_sequence(2), nullptr);
    EXPECT_EQ(show.sequences.get_master_sub_sequence(), &master());

    seq().set_current_layer(b->id);
    EXPECT_EQ(master().current_layer_id, -1);
    EXPECT_EQ(screen->current_layer_id, b->id);
    EXPECT_EQ(seq().current_screen_id, 4);
    EXPECT_EQ(seq().get_current_layer(), b);
    EXPECT_EQ(seq().get_current_layer_id(), b->id);
    EXPECT_EQ(show.sequences.get_current_sub_sequence_id(), screen->id);
}

TEST_F(lookup_fixture, selection_skips_base_clips_and_locked_layers)
{
    layer* a = add_layer();
    layer* locked = add_layer();
    const auto early = add_clip(a, 1, 1);
    const auto late = add_clip(a, 5, 1, clip_type_cue);
    const auto held = add_clip(locked, 1, 1);
    locked->lock = true;
    const auto& base = master().layers.front()->containers.front();
    struct row {
        const char* what;
        void (*select)(sub_sequence&);
        bool early, late;
    };
    const row rows[] = {
        {"all", [](sub_sequence& s) { s.select_all(); }, true, true},
        {"from 5 s", [](sub_sequence& s) { s.select_from(lookup_seconds(5)); }, false, true},
        {"before 5 s", [](sub_sequence& s) { s.select_before(lookup_seconds(5)); }, true, false},
        {"media", [](sub_sequence& s) { s.select_media(); }, true, false},
    };
    for (const auto& r : rows) {
        master().unselect_all();
        r.select(master());
        EXPECT_EQ(early->selected, r.early) << r.what;
        EXPECT_EQ(late->selected, r.late) << r.what;
        EXPECT_FALSE(held->selected) << r.what;
        EXPECT_FALSE(base->selected) << r.what;
    }
    held->selected = true;
    master().unselect_all();
    EXPECT_FALSE(held->selected);

    late->selected = true;
    early->selected = true;
    EXPECT_EQ(seq().get_selected_container_ids(), (std::vector<int32_t>{early->id, late->id}));
    EXPECT_FALSE(seq().get_single_selected_container());
    seq().remove_selected_containers();
    EXPECT_TRUE(a->containers.empty());
    EXPECT_EQ(master().layers.front()->containers.size(), 1u);
}

TEST_F(lookup_fixture, selecting_one_clip_moves_its_screen_clock_to_the_clip)
{
    layer* a = add_layer();
    const auto one = add_clip(a, 1, 1);
    const auto two = add_clip(a, 7, 1);
    one->selected = true;
    seq().select_single_container(two->id);
    EXPECT_FALSE(one->selected);
    EXPECT_TRUE(two->selected);
    EXPECT_EQ(seq().get_single_selected_container(), two);
    EXPECT_DOUBLE_EQ(master().clock.get_current_time(), 7e6);
    EXPECT_EQ(master().get_clock_step(), 0.0);
    master().own_clock = true;
    master().clock.set_speed(-2.0);
    EXPECT_DOUBLE_EQ(master().get_clock_step(), 0.6);
}

TEST_F(lookup_fixture, the_time_line_edits_the_selected_clips_screen_by_screen)
{
    sub_sequence* screen = seq().create_sub_sequence(2);
    std::vector<int32_t> edited;
    set_selected_clips_editor([&edited](sub_sequence& target, const timing::time& at, bool flag) {
        EXPECT_EQ(at, lookup_seconds(3));
        EXPECT_TRUE(flag);
        edited.push_back(target.id);
    });
    seq().edit_selected_at(lookup_seconds(3), true);
    set_selected_clips_editor({});
    EXPECT_EQ(edited, (std::vector<int32_t>{master().id, screen->id}));
    seq().edit_selected_at(lookup_seconds(3), true); // no time line: nothing, no failure
}

TEST_F(lookup_fixture, canvas_sizes)
{
    EXPECT_EQ(seq().get_sub_sequence_resolution(-1), std::make_pair(1920, 1080));
    EXPECT_EQ(seq().get_sub_sequence_resolution(3), std::make_pair(0, 0));
    seq().root_aspect_ratio_locked = true;
    seq().set_sub_sequence_width(-1, 1280.0);
    EXPECT_DOUBLE_EQ(seq().resolutions[-1].second, 1280.0 / (1920.0 / 1080.0));
    seq().set_sub_sequence_height(-1, 1080.0);
    EXPECT_DOUBLE_EQ(seq().resolutions[-1].first, 1920.0);
    seq().root_aspect_ratio_locked = false;
    seq().set_sub_sequence_height(-1, 500.0);
    EXPECT_DOUBLE_EQ(seq().resolutions[-1].first, 1920.0);
    // A screen's side needs the scene; without one nothing is stored.
    seq().set_sub_sequence_width(3, 800.0);
    EXPECT_EQ(seq().resolutions.count(3), 0u);
}

TEST_F(lookup_fixture, the_previous_clip_edge_is_strictly_earlier_and_not_zero)
{
    layer* a = add_layer();
    layer* b = add_layer();
    add_clip(a, 0, 4);
    add_clip(a, 10, 5);
    const auto selected = add_clip(b, 6, 1);
    selected->selected = true;
    struct row {
        double at;
        bool starts_only, only_selected;
        double edge;
    };
    for (const row r : {row{12, false, false, 10}, row{10, false, false, 7}, row{12, true, false, 10},
                        row{9, true, false, 6}, row{5, false, false, 4}, row{3, false, false, 0},
                        row{12, false, true, 7}, row{6, true, true, 0}, row{0, false, false, 0}}) {
        const auto edge = master().find_previous_clip_edge(lookup_seconds(r.at), r.starts_only, r.only_selected);
        EXPECT_EQ(edge, lookup_seconds(r.edge))
            << "at " << r.at << " starts " << r.starts_only << " selected " << r.only_selected;
        EXPECT_TRUE(edge < lookup_seconds(r.at) || edge.is_zero());
    }
}

TEST_F(lookup_fixture, the_base_clip_keeps_the_screen_ppr_flag)
{
    EXPECT_FALSE(master().get_ppr());
    master().set_ppr(true);
    EXPECT_TRUE(master().layers.front()->containers.front()->state.media_layer_play);
    EXPECT_TRUE(master().get_ppr());
}

TEST_F(lookup_fixture, the_shown_sequence_can_follow_the_selected_composition_clip)
{
    sequence* composition = show.sequences.add_composition();
    show.sequences.set_current_sequence_id(1);
    layer* a = add_layer();
    const auto clip = add_clip(a, 0, 10, clip_type_composition);
    clip->state.composition.id = composition->id;
    clip->selected = true;
    EXPECT_EQ(show.sequences.get_current_sequence(true), &seq());
    show.sequences.follow_composition = true;
    EXPECT_EQ(show.sequences.get_current_sequence(true), composition);
    EXPECT_EQ(show.sequences.get_current_sequence(false), &seq());
    clip->state.composition.id = 555;
    EXPECT_EQ(show.sequences.get_current_sequence(true), &seq());
}

} // namespace
} // namespace vesk::show

#include "tests/vesk/show/show_test_support.h"

#include "vesk/media/media_record.h"
#include "vesk/media/media_system.h"
#include "vesk/show/fixture_values.h"

#include <gtest/gtest.h>

namespace vesk::show {
namespace {

using test::seconds;
using test::show_fixture;

// A player that plays and pauses, for the free-run switch.
class fixture_player : public player {
public:
    bool is_playing() const override { return playing; }
    void play() override { playing = true; }
    void pause() override { playing = false; }
    bool playing = true;
};

struct fixture_values_fixture : show_fixture {
    fixture_values_fixture() { row = add_layer(); }
    std::shared_ptr<layer_container> clip_of(int32_t type)
    {
        auto clip = add_clip(row, next_start, type, 1.0);
        next_start += 2.0;
        return clip;
    }
    layer* row = nullptr;
    double next_start = 0.0;
};

TEST_F(fixture_values_fixture, controls_set_defaults_by_clip_type)
{
    struct row_case {
        int32_t type;
        int32_t control;
        double x;
        double opacity;
        double speed;
    };
    const row_case cases[] = {
        {clip_type_media, 5, 0.5, 0.5, 1.0},   {clip_type_fx_stack, 5, 0.5, 0.5, 1.0},
        {clip_type_media, 15, 2.0, 1.0, 2.0},  {clip_type_fx_stack, 15, 2.0, 1.0, 1.0},
        {clip_type_media, 999, 2.0, 1.0, 1.0},
    };
    for (const row_case& r : cases) {
        auto clip = clip_of(r.type);
        apply_fixture_controls(*row, *clip, {{r.control, r.x}}, nullptr);
        EXPECT_DOUBLE_EQ(clip->opacity, r.opacity) << "type " << r.type << " control " << r.control;
        EXPECT_DOUBLE_EQ(clip->speed, r.speed) << "type " << r.type << " control " << r.control;
    }
    auto clip = clip_of(clip_type_media);
    apply_fixture_controls(*row, *clip, {{128, 1.8}, {149, -3.0}, {131, 0.25}}, nullptr);
    EXPECT_DOUBLE_EQ(clip->state.color_correction->gamma_r, 1.8);
    EXPECT_DOUBLE_EQ(clip->state.color_correction->gamma_b, 1.8);
    EXPECT_DOUBLE_EQ(clip->state.color_correction->gain_r, 0.25);
    EXPECT_DOUBLE_EQ(clip->state.cmix, 0.0);
}

TEST_F(fixture_values_fixture, in_and_out_point_controls_in_whole_frames)
{
    struct row_case {
        std::map<int32_t, double> controls;
        bool lock_in;
        int64_t in_ms;
        int64_t out_frames; // -1: compare out_ms
        int64_t out_ms;
    };
    const row_case cases[] = {
        // In at 10 s, out 5 s before the 60 s end.
        {{{151, 0}, {152, 10}, {153, 0}, {154, 0}, {155, 0}, {156, 5}, {157, 0}, {158, 0}}, false, 10000, -1, 55000},
        // Out worth 70 s: out is one frame and pulls the in point back to frame 0.
        {{{151, 0}, {152, 10}, {156, 10}, {157, 1}}, false, 0, 1, 0},
        // A locked in point keeps its value.
        {{{152, 10}, {156, 5}}, true, 1000, -1, 55000},
    };
    for (const row_case& r : cases) {
        auto clip = clip_of(clip_type_media);
        clip->state.offset_start = seconds(1.0);
        clip->state.offset_end = seconds(60.0);
        clip->state.lock_in_point = r.lock_in;
        apply_fixture_controls(*row, *clip, r.controls, nullptr);
        EXPECT_EQ(clip->state.offset_start.milliseconds(), r.in_ms);
        if (r.out_frames >= 0)
            EXPECT_EQ(clip->state.offset_end.total_frames(), r.out_frames);
        else
            EXPECT_EQ(clip->state.offset_end.milliseconds(), r.out_ms);
    }
    // Other clip types ignore the points.
    auto stack = clip_of(clip_type_fx_stack);
    stack->state.offset_start = seconds(1.0);
    apply_fixture_controls(*row, *stack, {{152, 10}}, nullptr);
    EXPECT_EQ(stack->state.offset_start.milliseconds(), 1000);
}

TEST_F(fixture_values_fixture, playlists_and_media_by_index)
{
    media::media_system system;
    for (const char* name : {"b.mov", "a.mov", "c.mov"}) {
        media::media record;
        record.set_name(name);
        system.get_library().set_media(record);
    }
    system.get_library().add_playlist("One", {"a.mov"});
    system.get_library().add_playlist("Two", {"c.mov", "b.mov"});
    system.get_library().add_playlist("Three", {});
    const auto names = system.get_library().get_playlist_names();
    auto clip = clip_of(clip_type_media);
    struct row_case {
        double x;
        std::string playlist;
    };
    const std::vector<row_case> cases = {{0.0, "All Playback Media"},
                                         {2.0, *std::next(names.begin())},
                                         {static_cast<double>(names.size()) + 1.0, "All Playback Media"}};
    for (const row_case& r : cases) {
        apply_fixture_controls(*row, *clip, {{148, r.x}}, &system);
        EXPECT_EQ(clip->state.playlist_name, r.playlist) << r.x;
    }
    clip->state.playlist_name = "Two";
    apply_fixture_controls(*row, *clip, {{147, 1.7}}, &system);
    EXPECT_EQ(clip->state.media_name, "c.mov");
    apply_fixture_controls(*row, *clip, {{147, 5.0}}, &system); // outside: unchanged
    EXPECT_EQ(clip->state.media_name, "c.mov");
}

TEST_F(fixture_values_fixture, the_free_run_switch_pauses_and_resumes_a_free_running_clip)
{
    auto owned = std::make_unique<fixture_player>();
    fixture_player* p = owned.get();
    row->players[0] = std::move(owned);
    auto clip = clip_of(clip_type_media);
    apply_fixture_controls(*row, *clip, {{150, 0.0}}, nullptr); // not free running: ignored
    EXPECT_TRUE(p->playing);
    clip->set_default_keyframe_value(9, 1.0);
    apply_fixture_controls(*row, *clip, {{150, 0.0}}, nullptr);
    EXPECT_FALSE(p->playing);
    apply_fixture_controls(*row, *clip, {{150, 1.0}}, nullptr);
    EXPECT_TRUE(p->playing);
}

TEST_F(fixture_values_fixture, an_unlinked_clip_or_an_unknown_fixture_changes_nothing)
{
    auto clip = clip_of(clip_type_media);
    int calls = 0;
    dmx_manager::instance().set_controls_source([&](int32_t fixture, int32_t mode, bool active) {
        ++calls;
        EXPECT_EQ(mode, 0);
        EXPECT_TRUE(active);
        return fixture == 3 ? std::map<int32_t, double>{{5, 0.25}} : std::map<int32_t, double>{};
    });
    apply_fixture_values(*row, *clip);
    EXPECT_EQ(calls, 0);
    clip->state.linked_fixture_id = 9;
    apply_fixture_values(*row, *clip);
    EXPECT_DOUBLE_EQ(clip->opacity, 1.0);
    clip->state.linked_fixture_id = 3;
    apply_fixture_values(*row, *clip);
    EXPECT_DOUBLE_EQ(clip->opacity, 0.25);
}

} // namespace
} // namespace vesk::show

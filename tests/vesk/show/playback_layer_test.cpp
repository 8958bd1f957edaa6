// Layer playback: which clip is current, what a change of clip starts and stops, fades, cross mix, slide
// shows and which layers of a sequence play.

#include "vesk/show/layer.h"
#include "vesk/show/sequence.h"
#include "vesk/show/sub_sequence.h"
#include "vesk/timing/clock/clocks.h"

#include "playback_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vesk::show {
namespace {

using test::playback_fixture;
using test::seconds;

TEST_F(playback_fixture, the_clip_under_the_play_head_is_current_and_a_later_clip_wins_an_overlap)
{
    layer* row = add_layer();
    const int32_t a = add_clip(row, 0, clip_type_empty, 10)->id;
    const int32_t b = add_clip(row, 8, clip_type_empty, 12)->id;    // overlaps a from 8 s
    const int32_t open = add_clip(row, 30, clip_type_empty, 0)->id; // open: lasts until the next clip
    const int32_t d = add_clip(row, 40, clip_type_empty, 5)->id;
    // In the order given: forward, backward into a clip, into gaps, past the end.
    const struct {
        double t;
        int32_t current;
    } cases[] = {{5, a},  {9, b},   {19.9, b}, {25, -1}, {35, open}, {39.9, open},
                 {41, d}, {50, -1}, {9.5, b},  {2, a},   {7.99, a},  {30, open}};
    for (const auto& c : cases) {
        row->set_time(seconds(c.t), false);
        EXPECT_EQ(row->current_container_id, c.current) << "at " << c.t << " s";
    }
}

TEST_F(playback_fixture, an_open_clip_with_nothing_after_it_lasts_for_the_show_s_whole_length)
{
    layer* row = add_layer();
    const int32_t open = add_clip(row, 5, clip_type_empty, 0)->id;
    row->set_time(timing::time(show.data().max_show_time.microseconds() - 1e6), false);
    EXPECT_EQ(row->current_container_id, open);
    row->set_time(show.data().max_show_time, false);
    EXPECT_EQ(row->current_container_id, -1);
}

TEST_F(playback_fixture, the_fade_level_follows_fade_in_and_fade_out)
{
    layer* row = add_layer();
    const struct {
        double fade_in, fade_out, start, duration, t, level;
    } cases[] = {
        {1, 0, 0, 10, 0.5, 0.5},  {0, 1, 0, 10, 9.75, 0.25}, {1, 1, 0, 10, 5, 1.0},
        {0, 0, 0, 10, 0.1, 1.0},  {2, 0, 4, 10, 4.5, 0.25},  {0, 1, 0, 0, 9.75, 1.0}, // an open clip never fades out
        {1, 1, 0, 10, 10.0, 0.0}, {1, 1, 0, 10, 9.0, 1.0},
    };
    for (const auto& c : cases) {
        layer_container clip;
        clip.start = seconds(c.start);
        clip.duration = seconds(c.duration);
        clip.state.fade_in = c.fade_in;
        clip.state.fade_out = c.fade_out;
        row->time = seconds(c.t);
        row->update_fade(clip);
        EXPECT_NEAR(clip.state.fade_level, c.level, 1e-9)
            << "fade in " << c.fade_in << " out " << c.fade_out << " at " << c.t;
    }
}

TEST_F(playback_fixture, a_change_of_clip_restarts_the_free_run_clock_and_stops_the_media_it_leaves)
{
    layer* row = add_layer();
    add_media("intro.mov");
    const auto media_clip = add_media_clip(row, 0, 10, "intro.mov");
    add_clip(row, 10, clip_type_empty, 10);
    std::vector<int32_t> cues;
    show_outside_services services;
    services.execute_cue = [&cues](int32_t cue) { cues.push_back(cue); };
    set_show_outside_services(services);
    const auto cue_clip = add_clip(row, 20, clip_type_cue, 5);
    cue_clip->state.cue_id = 77;

    frame(*row, 1);
    EXPECT_TRUE(current(*row).is_open());
    row->free_run_offset_ms = 0.0;
    row->paused = true;
    frame(*row, 2); // same clip: nothing restarts
    EXPECT_EQ(row->free_run_offset_ms, 0.0);
    frame(*row, 11);
    EXPECT_FALSE(current(*row).is_open()) << "leaving a Media clip for an empty clip closes its media";
    EXPECT_FALSE(row->paused);
    EXPECT_NEAR(row->free_run_offset_ms, static_cast<double>(timing::get_milliseconds64()), 5000.0);
    frame(*row, 21);
    frame(*row, 22);
    EXPECT_EQ(cues, std::vector<int32_t>{77}) << "a Cue clip runs its cue once, when it becomes current";
    (void)media_clip;
}

TEST_F(playback_fixture, a_jump_backwards_inside_the_current_clip_keeps_it_and_its_player)
{
    layer* row = add_layer();
    add_media("intro.mov");
    const auto clip = add_media_clip(row, 0, 60, "intro.mov");
    frame(*row, 30);
    frame(*row, 5);
    EXPECT_EQ(row->current_container_id, clip->id);
    EXPECT_EQ(journal->copy_opens().size(), 1u) << "the media is opened once";
}

TEST_F(playback_fixture, a_new_media_with_a_cross_mix_keeps_the_old_media_playing_in_the_outgoing_player)
{
    layer* row = add_layer();
    add_media("first.mov");
    add_media("second.mov");
    const auto first = add_media_clip(row, 0, 10, "first.mov");
    const auto second = add_media_clip(row, 10, 10, "second.mov");
    second->state.cmix = 2.0;
    frame(*row, 5);
    ASSERT_EQ(current(*row).get_file_name(), "first.mov");
    now_ms += 40;
    frame(*row, 10.5);
    EXPECT_EQ(current(*row).get_file_name(), "second.mov");
    EXPECT_EQ(outgoing(*row).get_file_name(), "first.mov");
    EXPECT_EQ(row->outgoing_container, first);
    EXPECT_EQ(row->cross_mix_start_ms, static_cast<int64_t>(now_ms));

    // The same clip given another media mixes that one in too; without cmix the old one is simply replaced.
    now_ms += 40;
    second->state.media_name = "first.mov";
    frame(*row, 11);
    EXPECT_EQ(current(*row).get_file_name(), "first.mov");
    EXPECT_EQ(outgoing(*row).get_file_name(), "second.mov");
    second->state.cmix = 0.0;
    second->state.media_name = "second.mov";
    frame(*row, 12);
    EXPECT_EQ(current(*row).get_file_name(), "second.mov");
    EXPECT_EQ(outgoing(*row).get_file_name(), "second.mov") << "the outgoing player is left to the render";
}

TEST_F(playback_fixture, an_opened_player_gets_speed_volume_and_the_pending_seek)
{
    layer* row = add_layer();
    add_media("intro.mov");
    const auto clip = add_media_clip(row, 0, 10, "intro.mov");
    clip->volume = 0.8;
    clip->state.fade_in = 1.0;
    row->player_volume = 0.5;
    row->pending_seek_container_id = clip->id;
    row->pending_seek_frame = 123;
    frame(*row, 0.25);
    auto& player = current(*row);
    ASSERT_TRUE(player.is_open());
    EXPECT_TRUE(player.accurate);
    EXPECT_NEAR(player.volume, 0.8 * 0.5 * 0.25, 1e-9);
    EXPECT_EQ(player.frame, 123);
    EXPECT_EQ(row->pending_seek_container_id, -1);
}

TEST_F(playback_fixture, an_opened_player_stands_still_then_follows_the_clip_and_show_speed)
{
    add_media("m.mov");
    const struct {
        int32_t decoder_type;
        double clip_speed, show_speed;
        std::vector<double> speeds;
    } cases[] = {
        {1, 1.0, 1.0, {0.0, 1.0}}, // stopped on open, then the clip's pace
        {1, 0.5, 2.0, {0.0, 1.0}},
        {3, 2.0, 1.0, {2.0}}, // a decoder of type 3 is not stopped first
        {1, 1.0, 0.0, {0.0}}, // the show paused: it stays stopped
    };
    for (const auto& c : cases) {
        layer* row = add_layer();
        auto clip = add_media_clip(row, 0, 10, "m.mov");
        clip->speed = c.clip_speed;
        clip->parameters.erase(15); // keep the speed set here
        show.data().show_clock.set_speed(c.show_speed);
        current(*row).decoder_type = c.decoder_type;
        frame(*row, 1);
        EXPECT_EQ(current(*row).speeds, c.speeds)
            << "decoder " << c.decoder_type << ", clip " << c.clip_speed << ", show " << c.show_speed;
        master().remove_layer(row->id);
    }
    show.data().show_clock.set_speed(1.0);
}

TEST_F(playback_fixture, a_slide_show_steps_through_its_playlist_and_wraps)
{
    for (const char* name : {"a.png", "b.png", "c.png"})
        add_media(name);
    system.get_library().add_playlist("stills", {"a.png", "b.png", "c.png"});
    layer* row = add_layer();
    const auto clip = add_media_clip(row, 0, 0, "a.png");
    clip->state.auto_scroll = 5.0;
    clip->state.playlist_name = "stills";
    std::vector<std::string> shown;
    for (int32_t second = 0; second <= 16; ++second) {
        frame(*row, second);
        shown.push_back(current(*row).get_file_name());
        now_ms += 1000;
    }
    // The interval counts from each open; the step is made on the frame after it has passed (more than 5 s)
    // and the new media opens on the next frame.
    std::vector<std::string> expected(7, "a.png");
    expected.insert(expected.end(), 7, "b.png");
    expected.insert(expected.end(), 3, "c.png");
    EXPECT_EQ(shown, expected);
    for (int32_t second = 17; second <= 21; ++second) {
        frame(*row, second);
        now_ms += 1000;
    }
    EXPECT_EQ(current(*row).get_file_name(), "a.png") << "after the last comes the first";
}

TEST_F(playback_fixture, the_sequence_step_decides_which_layers_play)
{
    add_media("m.mov");
    sequence& target = first();
    struct row_case {
        const char* name;
        double opacity;
        bool visible;
        bool or_flag;
        int32_t type;
        bool draw_only_in_composer;
        bool play_all;
        bool kept;
        bool active;
    };
    const row_case cases[] = {
        {"plain", 1.0, true, false, clip_type_media, false, false, false, true},
        {"transparent", 0.0, true, false, clip_type_media, false, false, false, false},
        {"hidden", 1.0, false, false, clip_type_media, false, false, false, false},
        {"or", 1.0, true, true, clip_type_media, false, false, false, false},
        {"or, play all", 1.0, true, true, clip_type_media, false, true, false, true},
        {"proxy for composers", 1.0, true, false, clip_type_proxy, true, false, false, false},
        {"proxy", 1.0, true, false, clip_type_proxy, false, false, false, true},
        {"transparent kept, play all", 0.0, true, false, clip_type_media, false, true, true, true},
        {"transparent kept", 0.0, true, false, clip_type_media, false, false, true, false},
    };
    for (const auto& c : cases) {
        layer* row = add_layer(c.name);
        auto clip = c.type == clip_type_media ? add_media_clip(row, 0, 10, "m.mov") : add_clip(row, 0, c.type, 10);
        clip->opacity = c.opacity;
        clip->parameters.erase(5); // keep the opacity set here
        clip->state.proxy_draw_only_in_composer = c.draw_only_in_composer;
        row->visible = c.visible;
        row->or_flag = c.or_flag;
        target.update_playback(seconds(1), c.kept ? row->id : -1, c.play_all);
        EXPECT_EQ(row->active, c.active) << c.name;
        if (c.type == clip_type_media) {
            EXPECT_EQ(current(*row).is_open(), c.active) << c.name << ": only a playing layer opens its media";
        }
        master().remove_layer(row->id);
    }
}

TEST_F(playback_fixture, a_transparent_layer_that_another_layer_reads_plays_as_its_source)
{
    sequence& target = first();
    add_media("m.mov");
    layer* source = add_layer("source");
    add_media_clip(source, 0, 10, "m.mov")->opacity = 0.0;
    source->containers.front()->parameters.erase(5);
    layer* unused = add_layer("unused");
    add_media_clip(unused, 0, 10, "m.mov")->opacity = 0.0;
    unused->containers.front()->parameters.erase(5);
    layer* reader = add_layer("reader");
    auto proxy = add_clip(reader, 0, clip_type_proxy, 10);
    proxy->state.fx_src_1 = source->id;
    target.update_playback(seconds(1), -1, false);
    EXPECT_TRUE(reader->active);
    EXPECT_TRUE(source->active);
    EXPECT_TRUE(current(*source).is_open());
    EXPECT_FALSE(unused->active);

    // A screen that is switched off stops its layers.
    master().enabled = false;
    target.update_playback(seconds(2), -1, false);
    EXPECT_FALSE(reader->active);
    EXPECT_FALSE(current(*source).is_open());
}

TEST_F(playback_fixture, with_screens_the_master_s_layers_play_only_as_sources)
{
    sequence& target = first();
    add_media("m.mov");
    layer* shown_alone = add_layer("alone");
    add_media_clip(shown_alone, 0, 10, "m.mov");
    layer* source = add_layer("source");
    add_media_clip(source, 0, 10, "m.mov");
    sub_sequence* screen = target.create_sub_sequence(10);
    layer blank("reader", &show.data());
    layer* reader = screen->add_layer_copy(blank, -1, true);
    screen->add_container(reader->id, seconds(0), clip_type_proxy)->state.fx_src_1 = source->id;

    // Without a scene the master is the one screen: its layers play themselves.
    target.update_playback(seconds(1), -1, false);
    EXPECT_TRUE(shown_alone->active);
    int scene_token = 0;
    target.scene = reinterpret_cast<sg::scene_graph*>(&scene_token);
    target.update_playback(seconds(2), -1, false);
    EXPECT_FALSE(shown_alone->active);
    EXPECT_FALSE(current(*shown_alone).is_open());
    EXPECT_TRUE(source->active) << "a screen's layer reads it";
    EXPECT_TRUE(reader->active);
    // Play all (a Controller, a composition) plays them all.
    target.update_playback(seconds(3), -1, true);
    EXPECT_TRUE(shown_alone->active);
    target.scene = nullptr;
}

} // namespace
} // namespace vesk::show

#include "vesk/core/config_singleton.h"
#include "vesk/show/layer.h"
#include "vesk/show/layer_proxy.h"
#include "vesk/show/player.h"
#include "vesk/show/show_data.h"
#include "vesk/timing/frame_rate.h"

#include <gtest/gtest.h>

namespace vesk::show {
namespace {

// A player with a 25 fps media file open that records what the layer asks of it.
struct recording_player : player {
    int64_t frame = 0;
    int64_t in_point = -1, out_point = -1, seeked = -1;
    int32_t mode = -1;
    double play_speed = 0.0;
    bool open_file = true;
    std::string file = "intro.mov";
    bool open(const std::string& path, bool, bool) override
    {
        file = path;
        open_file = true;
        return true;
    }
    std::string get_file_name() const override { return file; }
    bool is_open() const override { return open_file; }
    double get_media_frame_rate() const override { return 25.0; }
    int64_t get_frame(bool) const override { return frame; }
    int64_t get_frame_position(int32_t) const override { return frame; }
    void set_frame(int64_t f, bool) override { seeked = f; }
    void set_in_point(int64_t f) override { in_point = f; }
    void set_out_point(int64_t f) override { out_point = f; }
    void set_play_mode(int32_t m) override { mode = m; }
    double get_speed() const override { return play_speed; }
    void set_speed(double s) override { play_speed = s; }
};

struct lookup_player_fixture : ::testing::Test {
    show_data show;
    std::unique_ptr<layer> l;
    std::shared_ptr<layer_container> clip = std::make_shared<layer_container>();
    recording_player* current = nullptr;

    void SetUp() override
    {
        set_player_factory([] { return std::make_unique<recording_player>(); });
        l = std::make_unique<layer>("l", &show);
        set_player_factory({});
        current = static_cast<recording_player*>(l->current_player());
        clip->set_container_id(5);
        clip->state.media_mode = clip_type_media;
        clip->start = timing::time(10e6);
        clip->duration = timing::time(60e6);
        clip->state.offset_start = timing::time(2e6);
        clip->play_mode = 3;
        clip->speed = 0.5;
        l->insert_container(clip);
        l->current_container_id = 5;
        l->time_invalid = false;
    }
};

TEST(lookup_player, without_decoding_a_layer_has_closed_null_players)
{
    layer l("l", nullptr);
    ASSERT_NE(l.current_player(), nullptr);
    EXPECT_FALSE(l.current_player()->open("clip.mov", false, true));
    EXPECT_FALSE(l.current_player()->is_open());
    EXPECT_EQ(l.get_player_frame(0), -1);
    EXPECT_EQ(l.get_player_time_ms(0), -1);
}

TEST_F(lookup_player_fixture, the_player_follows_the_clip_being_played)
{
    const double show_fps = static_cast<double>(timing::get_frame_rate()) / 1000.0;
    // 4 s into the clip at half speed, from an in point of 2 s: the media should show frame 2 x 25 + 2 x 25.
    l->time = timing::time(14e6);
    current->frame = 100;
    l->sync_player(1.0);
    EXPECT_EQ(current->in_point, static_cast<int64_t>(timing::time(2e6).total_frames() * 25.0 / show_fps));
    EXPECT_EQ(current->out_point, -1); // an out point of 0 is left alone
    EXPECT_EQ(current->mode, 3);
    EXPECT_EQ(current->play_speed, 0.5);
    EXPECT_EQ(current->seeked, -1); // on time: no seek
    EXPECT_EQ(l->get_player_time_ms(0), 4000.0);

    current->frame = 90; // more than two show frames behind
    l->sync_player(2.0);
    EXPECT_EQ(current->play_speed, 1.0);
    EXPECT_EQ(current->seeked, 100);

    // Free-running clips keep their own speed and are never sought.
    current->seeked = -1;
    clip->free_run = true;
    l->sync_player(2.0);
    EXPECT_EQ(current->play_speed, 0.5);
    EXPECT_EQ(current->seeked, -1);

    // A paused layer keeps the player's speed; an invalid layer time touches nothing.
    clip->free_run = false;
    l->paused = true;
    l->sync_player(3.0);
    EXPECT_EQ(current->play_speed, 0.5);
    l->time_invalid = true;
    current->mode = -1;
    l->sync_player(1.0);
    EXPECT_EQ(current->mode, -1);
}

TEST_F(lookup_player_fixture, a_render_copy_takes_the_open_player_only_without_the_cross_fade_optimisation)
{
    for (const bool optimise : {true, false}) {
        SCOPED_TRACE(optimise);
        config_singleton::set_menu_setting(41, optimise);
        set_player_factory([] {
            auto made = std::make_unique<recording_player>();
            made->open_file = false;
            made->file.clear();
            return made;
        });
        current = static_cast<recording_player*>(l->current_player());
        current->frame = 77;
        layer_proxy copy(*l);
        set_player_factory({});
        if (optimise) {
            EXPECT_EQ(l->current_player(), current);
            continue;
        }
        EXPECT_EQ(copy.current_player(), current);
        auto* fresh = static_cast<recording_player*>(l->current_player());
        ASSERT_NE(fresh, current);
        EXPECT_EQ(fresh->file, "intro.mov");
        EXPECT_EQ(fresh->seeked, 77);
    }
    config_singleton::set_menu_setting(41, true);
}

} // namespace
} // namespace vesk::show

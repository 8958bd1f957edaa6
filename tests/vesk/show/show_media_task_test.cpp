#include "tests/vesk/show/show_test_support.h"
#include "tests/vesk/show/state_test_support.h"

#include "vesk/core/undo_manager.h"
#include "vesk/media/media_property_id.h"
#include "vesk/media/media_record.h"
#include "vesk/media/media_system.h"
#include "vesk/media/media_task.h"
#include "vesk/show/layer_container_xml.h"
#include "vesk/threading/action_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <sstream>
#include <thread>

namespace vesk::show {
namespace {

using test::seconds;
using test::show_fixture;

// A show handed a real media system whose library holds a few media.
struct media_task_fixture : show_fixture {
    media_task_fixture()
    {
        for (const char* name : {"tone.wav", "clip.mov", "still.png", "model.obj"}) {
            media::media record;
            record.set_name(name);
            record.set_extension(std::string(name).substr(std::string(name).find('.')));
            system.get_library().set_media(record);
        }
        show.set_media_system(&system);
        undo_manager::instance()->clear();
        show.data().default_media_play_mode = 2;
        show.data().default_media_volume = 0.7;
        row = add_layer();
    }
    ~media_task_fixture() override
    {
        show.set_media_system(nullptr);
        undo_manager::instance()->clear();
    }
    void notify(std::shared_ptr<media::media_task> task, int32_t kind = media::media_task_notification::kind_finished)
    {
        observable source("MEDIA_TASK_MANAGER");
        show.on_notification(&source, std::make_shared<media::media_task_notification>(kind, std::move(task)));
        show.process_media_task_notifications();
    }
    void double_click(std::set<std::string> names, bool double_click = true)
    {
        auto task = std::make_shared<media::media_task_select_medias>();
        task->media_names_ = std::move(names);
        task->double_click_selection_ = double_click;
        notify(task);
    }
    void select_playlist(const std::string& name)
    {
        auto task = std::make_shared<media::media_task_select_playlist>();
        task->playlist_name_ = name;
        notify(task);
    }

    media::media_system system;
    layer* row = nullptr;
};

TEST_F(media_task_fixture, only_the_used_and_unused_playlists_recompute_the_used_media)
{
    add_clip(row, 0.0, clip_type_media, 1.0)->state.media_name = "clip.mov";
    struct row_case {
        const char* playlist;
        bool recomputes;
    };
    const row_case cases[] = {{"used", false}, {"Unused ", false}, {"All Media", false}, {"Used", true}};
    for (const row_case& r : cases) {
        select_playlist(r.playlist);
        EXPECT_EQ(show.is_media_used("clip.mov"), r.recomputes) << r.playlist;
    }

    // A finished library refresh recomputes only while the library shows one of those two.
    add_clip(row, 2.0, clip_type_media, 1.0)->state.media_name = "tone.wav";
    system.get_library().set_current_filter("All Media");
    notify(std::make_shared<media::media_task_refresh_library>());
    EXPECT_FALSE(show.is_media_used("tone.wav"));
    system.get_library().set_current_filter("Unused");
    notify(std::make_shared<media::media_task_refresh_library>(), 3); // not finished
    EXPECT_FALSE(show.is_media_used("tone.wav"));
    notify(std::make_shared<media::media_task_refresh_library>());
    EXPECT_TRUE(show.is_media_used("tone.wav"));
}

TEST_F(media_task_fixture, a_double_clicked_media_goes_to_the_selected_clips_as_one_undo_step)
{
    auto media_clip = add_clip(row, 0.0, clip_type_media, 1.0);
    auto empty_clip = add_clip(row, 2.0, clip_type_empty, 1.0);
    auto base_clip = master().layers.front()->containers.front();
    ASSERT_EQ(base_clip->get_clip_type(), clip_type_base);
    for (const auto& clip : {media_clip, empty_clip, base_clip})
        clip->selected = true;

    double_click({"tone.wav"});
    for (const auto& clip : {media_clip, empty_clip}) {
        EXPECT_EQ(clip->get_clip_type(), clip_type_media);
        EXPECT_EQ(clip->state.media_name, "tone.wav");
        EXPECT_EQ(clip->state.file_extension, ".wav");
        EXPECT_EQ(clip->get_default_keyframe_value(18), 2.0);
        EXPECT_DOUBLE_EQ(clip->get_default_keyframe_value(14), 0.7);
    }
    EXPECT_EQ(empty_clip->state.clip_color, show.data().default_clip_colors[clip_type_media]);
    EXPECT_EQ(base_clip->get_clip_type(), clip_type_base);
    EXPECT_TRUE(base_clip->state.media_name.empty());
    ASSERT_EQ(undo_manager::instance()->undo_count(), 1u);
    const undo_action* step = undo_manager::instance()->next_undo_action();
    EXPECT_EQ(step->name(), "Changed Media");
    // The step keeps the clips as they were: the Empty Clip's text still says type 0.
    const auto saved = step->undo_data()->get_sub_streams("container_iter");
    ASSERT_EQ(saved.size(), 3u);
    const auto of_empty = std::find_if(saved.begin(), saved.end(), [&](const xml_stream::ptr& entry) {
        int id = -1;
        return entry->get_value("container_id", id) && id == empty_clip->id;
    });
    ASSERT_NE(of_empty, saved.end());
    EXPECT_NE((*of_empty)->get_value_text("container").find("<lc_v4>"), std::string::npos);
    std::istringstream before((*of_empty)->get_value_text("container"));
    layer_container restored;
    read_layer_container(before, restored);
    EXPECT_EQ(restored.get_clip_type(), clip_type_empty);
    EXPECT_TRUE(show.pending_update_mask.get_bit_value(1));
    EXPECT_TRUE(show.pending_update_mask.get_bit_value(2));
    EXPECT_TRUE(show.pending_update_mask.get_bit_value(3));

    // A clip that already plays a media keeps its play mode; a video brings no volume default.
    media_clip->play_mode = 0;
    media_clip->volume = 0.1;
    double_click({"clip.mov"});
    EXPECT_EQ(media_clip->state.media_name, "clip.mov");
    EXPECT_EQ(media_clip->play_mode, 0);
    EXPECT_DOUBLE_EQ(media_clip->volume, 0.1);
}

TEST_F(media_task_fixture, a_selection_that_changes_no_clip_records_no_undo_step)
{
    auto clip = add_clip(row, 0.0, clip_type_empty, 1.0);
    clip->selected = true;
    struct row_case {
        std::set<std::string> names;
        bool double_click;
    };
    // A 3D model, an unknown file, two names, none, and a plain (not double-click) selection.
    const row_case cases[] = {{{"model.obj"}, true},
                              {{"notes.xyz"}, true},
                              {{"tone.wav", "clip.mov"}, true},
                              {{}, true},
                              {{"tone.wav"}, false}};
    for (const row_case& r : cases) {
        double_click(r.names, r.double_click);
        EXPECT_EQ(clip->get_clip_type(), clip_type_empty);
        // The step used to be pushed before the media's category was checked: an undo that undid nothing.
        EXPECT_EQ(undo_manager::instance()->undo_count(), 0u) << (r.names.empty() ? "" : *r.names.begin());
    }
}

TEST_F(media_task_fixture, the_media_size_default_follows_keep_media_resolution)
{
    media::media record;
    record.set_name("wide.mov");
    record.set_extension(".mov");
    record.set_property(media::media_property_resolution, math::vector<2, int>{{1920, 1080}});
    system.get_library().set_media(record);
    first().resolutions[-1] = {3840.0, 2160.0};
    auto clip = add_clip(row, 0.0, clip_type_empty, 1.0);
    clip->selected = true;
    struct row_case {
        bool keep;
        double size;
    };
    for (const row_case& r : {row_case{false, 1.0}, row_case{true, 0.5}}) {
        show.data().keep_media_resolution = r.keep;
        clip->set_clip_type(clip_type_empty);
        double_click({"wide.mov"});
        EXPECT_DOUBLE_EQ(clip->get_default_keyframe_value(2), r.size) << "keep " << r.keep;
        EXPECT_DOUBLE_EQ(clip->get_default_keyframe_value(3), r.size) << "keep " << r.keep;
    }
}

// An open player of one media file.
class media_task_player : public player {
public:
    explicit media_task_player(std::string file) : file_(std::move(file)) {}
    bool is_open() const override { return open_; }
    void close() override { open_ = false; }
    std::string get_file_name() const override { return file_; }

private:
    std::string file_;
    bool open_ = true;
};

TEST_F(media_task_fixture, a_changed_media_closes_the_players_that_show_it_on_the_main_thread)
{
    action_queue::instance(); // this thread owns the queue: the change is handled at once
    auto listed = std::make_unique<media_task_player>("/media/clips/clip.mov");
    auto unlisted = std::make_unique<media_task_player>("/media/clips/other.mov");
    media_task_player* a = listed.get();
    media_task_player* b = unlisted.get();
    row->players[0] = std::move(listed);
    row->players[1] = std::move(unlisted);
    system.get_library().media_changed_signal().emit("clip.mov");
    EXPECT_FALSE(a->is_open());
    EXPECT_TRUE(b->is_open());

    // Once the show lets go of the media system, the signal reaches it no more.
    auto again = std::make_unique<media_task_player>("/media/clips/clip.mov");
    media_task_player* c = again.get();
    row->players[0] = std::move(again);
    show.set_media_system(nullptr);
    system.get_library().media_changed_signal().emit("clip.mov");
    EXPECT_TRUE(c->is_open());
}

TEST_F(show_fixture, the_media_views_read_the_used_set_while_the_show_rebuilds_it)
{
    layer* row = add_layer();
    add_clip(row, 0.0, clip_type_media, 1.0)->state.media_name = "clip.mov";
    std::atomic<bool> done{false};
    std::atomic<int> seen{0};
    std::thread reader([&] {
        while (!done.load())
            if (show.is_media_used("clip.mov"))
                seen.fetch_add(1);
    });
    for (int i = 0; i < 2000; ++i)
        show.update_used_media_names();
    done.store(true);
    reader.join();
    EXPECT_TRUE(show.is_media_used("clip.mov"));
    EXPECT_EQ(show.get_used_media_names(), std::set<std::string>{"clip.mov"});
}

TEST_F(show_fixture, a_clip_type_change_and_a_media_name_follow_the_clip_rules)
{
    layer* second = add_layer();
    layer* third = add_layer();
    auto on_third = add_clip(third, 0.0, clip_type_empty, 1.0);
    auto on_second = add_clip(second, 0.0, clip_type_empty, 1.0);
    first().set_container_type(on_third->id, clip_type_fx_stack);
    EXPECT_EQ(on_third->state.fx_src_1, second->id);
    EXPECT_EQ(on_third->state.fx_src_2, second->id);
    first().set_container_type(on_second->id, clip_type_fx_stack);
    EXPECT_EQ(on_second->state.fx_src_1, -1);

    auto locked = add_clip(second, 3.0, clip_type_empty, 1.0);
    locked->state.lock_in_point = true;
    locked->state.offset_start = seconds(2.0);
    locked->state.offset_end = seconds(4.0);
    locked->set_clip_type(clip_type_media);
    EXPECT_EQ(locked->state.offset_start.milliseconds(), 2000);
    EXPECT_EQ(locked->state.offset_end.milliseconds(), 0);

    // Media names go to clips that show a named object; other types are reported and unchanged.
    test::log_mark mark;
    auto cue = add_clip(second, 6.0, clip_type_cue, 1.0);
    set_container_media_name(master(), cue->id, "go", false);
    EXPECT_EQ(cue->state.media_name, "go");
    auto composer_clip = add_clip(second, 8.0, clip_type_composer, 1.0);
    set_container_media_name(master(), composer_clip->id, "x", false);
    EXPECT_TRUE(composer_clip->state.media_name.empty());
    EXPECT_EQ(mark.count_containing("trying to change media name of a none media file clip"), 1u);
    // A still takes the show's clip time when asked to reset the duration.
    show.data().clip_show_time = seconds(7.0);
    auto still = add_clip(second, 10.0, clip_type_media, 1.0);
    set_container_media_name(master(), still->id, "still.png", true);
    EXPECT_EQ(still->duration.milliseconds(), 7000);
}

} // namespace
} // namespace vesk::show

#include "vesk/media/media_library.h"

#include "tests/vesk/media/media_library_test_support.h"
#include "tests/vesk/media/media_test_log.h"
#include "vesk/threading/action_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vesk::media {
namespace {

using test::make_media;

TEST(media_library, starts_with_the_empty_preferred_media_playlist_only)
{
    media_library library;
    EXPECT_EQ(library.get_preferred_playlist_names(), std::set<std::string>{"Preferred Media"});
    EXPECT_TRUE(library.get_playlist_names().empty());
    EXPECT_TRUE(library.get_playlist_medias("Preferred Media").empty());
    EXPECT_EQ(library.get_media_count(), 0u);
    EXPECT_TRUE(library.get_media("nothing.mov").empty());
    EXPECT_EQ(library.get_modification_date("nothing.mov"), timing::date_time());
}

TEST(media_library, stores_independent_copies_by_lower_case_name)
{
    media_library library;
    media record = make_media("Clip.MOV", 10);
    EXPECT_TRUE(library.set_media(record));
    record.set_size(99); // the caller's copy is its own
    EXPECT_EQ(library.get_media("clip.mov").get_size(), 10u);
    EXPECT_EQ(library.get_media("CLIP.mov").get_name(), "Clip.MOV");
    EXPECT_TRUE(library.contains("clip.MOV"));
    EXPECT_FALSE(library.contains("clip"));
    EXPECT_EQ(library.get_media_names(), std::set<std::string>{"clip.mov"});

    // The same file described again replaces the record.
    EXPECT_TRUE(library.set_media(make_media("Clip.MOV", 20)));
    EXPECT_EQ(library.get_media("clip.mov").get_size(), 20u);
    EXPECT_FALSE(library.set_media(media())); // no name: ignored
    EXPECT_EQ(library.get_media_count(), 1u);
}

TEST(media_library, refuses_a_file_whose_name_differs_only_in_case)
{
    // Two files on this system, one key: the second is refused with a warning, never merged.
    media_library library;
    test::warning_log warnings;
    ASSERT_TRUE(library.set_media(make_media("Clip.MOV", 10)));
    EXPECT_FALSE(library.set_media(make_media("clip.mov", 20)));
    EXPECT_EQ(warnings.count("differs only in case"), 1u);
    EXPECT_EQ(library.get_media("clip.mov").get_size(), 10u);
    EXPECT_EQ(library.get_media("clip.mov").get_name(), "Clip.MOV");
    EXPECT_EQ(library.find_case_variant("clip.mov"), "Clip.MOV");
    EXPECT_EQ(library.find_case_variant("Clip.MOV"), "");
    EXPECT_EQ(library.find_case_variant("other.mov"), "");
}

TEST(media_library, find_media_returns_the_vci_clip_of_the_same_stem)
{
    media_library library;
    library.set_media(make_media("Show.mov"));
    EXPECT_TRUE(library.find_media("SHOW.MOV", false).empty()); // only the QuickTime file is stored
    library.set_media(make_media("show.vci"));
    library.set_media(make_media("show.extra.vci"));
    EXPECT_EQ(library.find_media("SHOW.MOV", false).get_name(), "show.vci");
    EXPECT_TRUE(library.find_media("other.mov", false).empty());
}

TEST(media_library, playlists_keep_lower_case_names_and_prefer_preferred_playlists)
{
    media_library library;
    library.set_media(make_media("A.png"));
    library.add_playlist("Show", {"A.png", "Missing.MOV", ""});
    EXPECT_EQ(library.get_playlist("Show").get_media_names(), (std::set<std::string>{"a.png", "missing.mov"}));
    const std::vector<media> medias = library.get_playlist_medias("Show");
    ASSERT_EQ(medias.size(), 2u);
    EXPECT_EQ(medias[0].get_size(), 1000u);
    EXPECT_EQ(medias[1].get_name(), "missing.mov"); // unknown to the library: its name only
    EXPECT_EQ(medias[1].get_property_ids(), std::vector<int>{media_property_name});

    // A name used by both kinds: the preferred playlist answers and receives.
    library.add_playlist("Both", {"x.png"});
    library.add_preferred_playlist("Both", media_library::media_filter());
    library.add_to_playlist("Both", "Y.PNG");
    EXPECT_TRUE(library.playlist_contains("Both", "y.png", false));
    EXPECT_FALSE(library.playlist_contains("Both", "x.png", false));
    EXPECT_TRUE(library.has_user_playlist("Both"));
    library.add_to_playlist("Nowhere", "z.png"); // unknown playlist: nothing
    EXPECT_FALSE(library.has_playlist("Nowhere"));
    EXPECT_FALSE(library.playlist_contains("Nowhere", "z.png", false));
}

TEST(media_library, filtered_playlists_follow_the_medias)
{
    media_library library;
    library.set_media(make_media("big.mov", 5000));
    library.add_preferred_playlist("Big", [](const media& m) { return m.get_size() > 2000; });
    EXPECT_TRUE(library.get_playlist("Big").empty()); // computed as medias arrive or on refresh
    library.refresh_preferred_playlists();
    EXPECT_EQ(library.get_playlist("Big").get_media_names(), std::set<std::string>{"big.mov"});

    library.set_media(make_media("Huge.MOV", 9000));
    library.set_media(make_media("big.mov", 10)); // no longer passes
    EXPECT_EQ(library.get_playlist("Big").get_media_names(), std::set<std::string>{"huge.mov"});

    // A preferred playlist without a filter keeps its members through both recomputations.
    library.add_to_playlist("Preferred Media", "kept.vci");
    library.refresh_preferred_playlist("Preferred Media");
    library.apply_preferred_playlist_filters(make_media("kept.vci"));
    EXPECT_TRUE(library.playlist_contains("Preferred Media", "kept.vci", false));

    // Re-registering a preferred playlist empties it.
    library.add_preferred_playlist("Big", [](const media&) { return true; });
    EXPECT_TRUE(library.get_playlist("Big").empty());
    library.set_current_filter("Big");
    EXPECT_EQ(library.get_current_playlist(), "Big");
    EXPECT_EQ(library.get_playlist("Big").size(), 2u);
}

TEST(media_library, edits_remove_and_clear)
{
    media_library library;
    library.set_media(make_media("a.png"));
    library.set_media(make_media("b.png"));
    library.add_playlist("User", {"a.png", "b.png"});
    library.add_preferred_playlist("All", [](const media&) { return true; });
    library.refresh_preferred_playlists();
    thumbnail picture(2, 2);
    library.set_thumbnail("A.PNG", picture);
    EXPECT_EQ(library.get_thumbnail_count(), 1u);

    library.remove_media("A.png");
    EXPECT_FALSE(library.contains("a.png"));
    EXPECT_EQ(library.get_thumbnail_count(), 0u);
    EXPECT_FALSE(library.playlist_contains("All", "a.png", false));
    EXPECT_TRUE(library.playlist_contains("User", "a.png", false)); // ordinary playlists keep it
    library.remove_media("never.png");                              // nothing happens

    library.set_thumbnail("b.png", picture);
    library.set_thumbnail("b.png", thumbnail(0, 4)); // an empty picture erases the entry
    EXPECT_TRUE(library.get_thumbnail("b.png").empty());

    library.set_current_filter("User"); // an ordinary playlist: only recorded
    EXPECT_EQ(library.get_current_playlist(), "User");
    EXPECT_EQ(library.get_playlist("User").size(), 2u);

    library.set_selected_medias({"b.png"});
    EXPECT_EQ(library.get_selected_medias(), std::set<std::string>{"b.png"});

    library.clear_medias();
    EXPECT_EQ(library.get_media_count(), 0u);
    EXPECT_TRUE(library.has_playlist("User"));
    EXPECT_TRUE(library.get_playlist("User").empty());
    EXPECT_TRUE(library.get_playlist("All").empty());
    library.clear_playlists();
    EXPECT_FALSE(library.has_playlist("User"));
    EXPECT_TRUE(library.has_playlist("All"));
}

TEST(media_library, vci_names_of_a_playlist)
{
    media_library library;
    library.add_playlist("P", {"a.vci", "b.VCI", "c.mov", "d"});
    EXPECT_EQ(library.get_playlist_vci_media_names("P"), (std::set<std::string>{"a.vci", "b.vci"}));
    EXPECT_TRUE(library.get_playlist_vci_media_names("none").empty());
}

TEST(media_library, locks_hold_each_name_once_and_fire_outside_the_mutex)
{
    media_library library;
    std::vector<std::string> events;
    bool free_in_changing = false;
    bool free_in_changed = false;
    auto changing = library.media_changing_signal().connect([&](const std::string& name) {
        events.push_back("changing " + name);
        free_in_changing = test::library_free_from_other_thread(library);
    });
    auto changed = library.media_changed_signal().connect([&](const std::string& name) {
        events.push_back("changed " + name);
        free_in_changed = test::library_free_from_other_thread(library);
    });
    auto release_first = library.lock_media("Clip_v2.vci");
    auto release_second = library.lock_media("Clip_v2.vci");
    EXPECT_TRUE(library.is_media_locked("Clip_v2.vci"));
    EXPECT_FALSE(library.is_media_locked("clip_v2.vci")); // no case folding
    release_first();
    EXPECT_FALSE(library.is_media_locked("Clip_v2.vci")); // held once, released once
    release_second();
    EXPECT_EQ(events, (std::vector<std::string>{"changing Clip_v2.vci", "changing Clip_v2.vci", "changed Clip_v2.vci",
                                                "changed Clip_v2.vci"}));
    EXPECT_TRUE(free_in_changing);
    EXPECT_TRUE(free_in_changed);

    // With versioning on, every version locks its base name.
    library.set_versioning(true, false);
    auto release = library.lock_media("clip_v3.vci");
    EXPECT_TRUE(library.is_media_locked("clip_v7.vci"));
    EXPECT_TRUE(library.is_media_locked("clip"));
    release();
    EXPECT_FALSE(library.is_media_locked("clip_v3.vci"));
}

TEST(media_library, versions_with_prefer_latest_and_pins)
{
    media_library library;
    for (const char* name : {"clip_v2.vci", "clip_v10.vci", "clipper_v1.vci", "other_v1.mov"})
        library.set_media(make_media(name));

    // Versioning off: every name is current, none is "the versioned media".
    EXPECT_TRUE(library.is_current_version("clip_v2.vci"));
    EXPECT_FALSE(library.is_current_versioned_media("clip_v2.vci"));
    EXPECT_TRUE(library.check_version("clip_v2.mov", true, true)); // even with the VCI flag

    library.set_versioning(true, true);
    EXPECT_EQ(library.get_current_version("clip_v2.vci", false), "clip_v10.vci"); // numbers, not text
    EXPECT_FALSE(library.is_current_version("Clip_V2.vci"));
    EXPECT_TRUE(library.is_current_version("clip_v10.vci"));
    EXPECT_TRUE(library.is_current_version("clip_v11.vci"));          // newer than the latest known
    EXPECT_TRUE(library.is_current_version("clip_vx.vci"));           // no version: the default
    EXPECT_FALSE(library.is_current_version("clip_v.mov"));           // version 0 of clip, older than the latest
    EXPECT_FALSE(library.is_current_version("picture_v2.png", true)); // VCI only

    // Pinning a version makes it current whatever prefer latest says, and replaces the earlier pin.
    EXPECT_TRUE(library.select_version("clip_v10.vci", true, true));
    EXPECT_TRUE(library.select_version("CLIP_v2.vci", true, true));
    EXPECT_EQ(library.get_playlist("Preferred Media").get_media_names(), std::set<std::string>{"clip_v2.vci"});
    EXPECT_TRUE(library.is_current_version("clip_v2.vci"));
    EXPECT_FALSE(library.is_current_version("clip_v10.vci"));
    EXPECT_TRUE(library.is_current_versioned_media("clip_v2.vci"));
    EXPECT_EQ(library.find_media("clip_v10.mov", true).get_name(), "clip_v2.vci");
    // A name that merely begins with the base is not a version of it.
    EXPECT_TRUE(library.is_current_version("clipper_v1.vci"));

    // Unpinning leaves the base to prefer latest again.
    EXPECT_TRUE(library.select_version("clip_v2.vci", false, true));
    EXPECT_TRUE(library.get_playlist("Preferred Media").empty());
    EXPECT_TRUE(library.is_current_version("clip_v10.vci"));

    // Refusals change nothing.
    EXPECT_FALSE(library.select_version("clip.vci", true, false));
    EXPECT_FALSE(library.select_version("other_v1.mov", true, true));
    EXPECT_TRUE(library.get_playlist("Preferred Media").empty());

    // Without prefer latest a base with no pin has no current version: the default answers.
    library.set_versioning(true, false);
    EXPECT_TRUE(library.is_current_version("clip_v2.vci"));
    EXPECT_TRUE(library.is_current_version("clip_v10.vci"));
    EXPECT_FALSE(library.is_current_versioned_media("clip_v10.vci"));
    EXPECT_EQ(library.get_current_version("clip_v2.vci", false), "clip_v2.vci");
}

TEST(media_library, version_signals_and_callback_run_after_the_mutex_is_released)
{
    action_queue::instance(); // this thread runs the main-thread actions
    media_library library;
    library.set_media(make_media("clip_v1.vci"));
    library.set_media(make_media("clip_v2.vci"));
    std::atomic<int> callbacks{0};
    bool callback_free = false;
    library.set_versions_changed_callback([&] {
        ++callbacks;
        callback_free = test::library_free_from_other_thread(library);
    });
    bool signal_free = false;
    auto token = library.media_changing_signal().connect(
        [&](const std::string&) { signal_free = test::library_free_from_other_thread(library); });

    library.set_versioning(true, true);
    EXPECT_EQ(callbacks.load(), 1);
    EXPECT_TRUE(library.select_version("clip_v1.vci", true, true));
    EXPECT_TRUE(signal_free);
    EXPECT_TRUE(callback_free);
    EXPECT_EQ(callbacks.load(), 2); // one post per operation

    // From another thread the callback is posted, not waited for: the main thread runs it later.
    std::thread worker([&] { library.select_version("clip_v2.vci", true, true); });
    worker.join();
    EXPECT_EQ(callbacks.load(), 2);
    action_queue::instance()->execute();
    EXPECT_EQ(callbacks.load(), 3);

    library.set_versioning(false, true); // switching versioning off posts it too
    EXPECT_EQ(callbacks.load(), 4);
}

TEST(media_library, watch_tick_posts_only_when_not_paused)
{
    action_queue::instance();
    media_library library;
    int scans = 0;
    library.set_watch_callback([&] { ++scans; });
    EXPECT_TRUE(library.get_watch_folder_parameters().watch_pause);
    EXPECT_EQ(library.get_watch_period_ms(), 300000);
    library.watch_tick();
    EXPECT_EQ(scans, 0);

    watch_folder_parameters parameters;
    parameters.watch_pause = false;
    library.set_watch_folder_parameters(parameters);
    library.watch_tick(); // on the main thread: runs at once
    EXPECT_EQ(scans, 1);
    std::thread timer_thread([&] { library.watch_tick(); });
    timer_thread.join();
    EXPECT_EQ(scans, 1); // queued for the main loop
    action_queue::instance()->execute();
    EXPECT_EQ(scans, 2);

    parameters.watch_frequency = 2;
    library.set_watch_folder_parameters(parameters);
    EXPECT_EQ(library.get_watch_period_ms(), 120000);
    EXPECT_EQ(media_library::watch_period_ms_for(0), 60000); // never a spinning timer
    EXPECT_EQ(media_library::watch_period_ms_for(-5), 60000);
    EXPECT_GT(media_library::watch_period_ms_for(INT32_MAX), 0); // never an overflow
}

TEST(media_library, a_queued_watch_scan_outliving_its_library_does_nothing)
{
    action_queue::instance();
    int scans = 0;
    {
        media_library library;
        library.set_watch_callback([&] { ++scans; });
        watch_folder_parameters parameters;
        parameters.watch_pause = false;
        library.set_watch_folder_parameters(parameters);
        std::thread timer_thread([&] { library.watch_tick(); });
        timer_thread.join();
    }
    action_queue::instance()->execute();
    EXPECT_EQ(scans, 0);
}

TEST(media_library, name_callbacks_run_outside_the_mutex)
{
    media_library library;
    std::string called;
    bool free = false;
    library.set_name_callback(media_library::name_callback_model, [&](const std::string& name) {
        called = name;
        free = test::library_free_from_other_thread(library);
    });
    library.call_name_callback(media_library::name_callback_media, "nothing.mov"); // empty slot
    library.call_name_callback(media_library::name_callback_model, "chair.fbx");
    EXPECT_EQ(called, "chair.fbx");
    EXPECT_TRUE(free);
}

} // namespace
} // namespace vesk::media

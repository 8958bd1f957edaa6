// The media manager's filters the model registers, and the default preferences it writes.
#include "products/sorvel/app/media_system_setup.h"

#include "vesk/media/media_record.h"
#include "vesk/timing/time.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace sorvel {
namespace {

vesk::media::media model_media(const std::string& name, int64_t frames = -1)
{
    vesk::media::media m;
    m.set_name(name);
    m.set_extension(name.substr(name.rfind('.')));
    if (frames >= 0) {
        vesk::timing::time duration;
        duration.set_frames(frames);
        m.set_property(vesk::media::media_property_duration, duration);
    }
    return m;
}

TEST(model_media_filters, classify_media_by_type_and_duration)
{
    vesk::media::media_library library;
    const auto filters = make_media_filters(library, {}, {});
    std::map<std::string, vesk::media::media_library::media_filter> by_name;
    std::vector<std::string> order;
    for (const auto& filter : filters) {
        by_name[filter.name] = filter.test;
        order.push_back(filter.name);
    }
    EXPECT_EQ(order,
              (std::vector<std::string>{"All Media", "All Playback Media", "Image", "Video", "Audio", "3D Object",
                                        "Plugin", "Used", "Unused", "Not converted", "Recently Added"}));

    struct row {
        const char* name;
        vesk::media::media m;
        std::set<std::string> passes; // of the type filters
    };
    const row rows[] = {
        {"one-frame video", model_media("still.mov", 1), {"All Media", "All Playback Media", "Image"}},
        {"video", model_media("clip.mov", 250), {"All Media", "All Playback Media", "Video"}},
        {"image sequence", model_media("shots.seq", 100), {"All Media", "All Playback Media", "Video"}},
        {"picture", model_media("logo.png"), {"All Media", "All Playback Media", "Image"}},
        {"sound", model_media("music.wav", 300), {"All Media", "All Playback Media", "Audio"}},
        {"model", model_media("stage.obj"), {"All Media", "3D Object"}},
        {"look-up table", model_media("look.cube"), {"All Media", "Plugin"}},
    };
    for (const row& r : rows)
        for (const char* filter : {"All Media", "All Playback Media", "Image", "Video", "Audio", "3D Object", "Plugin"})
            EXPECT_EQ(by_name[filter](r.m), r.passes.count(filter) == 1) << r.name << " / " << filter;

    // Dated within the last day: recently added; a year ago: not.
    vesk::media::media recent = model_media("new.png");
    recent.set_modification_date(vesk::timing::date_time::now());
    vesk::media::media old = model_media("old.png");
    vesk::timing::date_time long_ago = vesk::timing::date_time::now();
    long_ago.year -= 1;
    old.set_modification_date(long_ago);
    EXPECT_TRUE(by_name["Recently Added"](recent));
    EXPECT_FALSE(by_name["Recently Added"](old));

    // A convertible file without its ".vci" clip is not converted; once the clip is there it is.
    vesk::media::media source = model_media("talk.mov", 100);
    EXPECT_TRUE(by_name["Not converted"](source));
    library.set_media(model_media("talk.vci", 100));
    EXPECT_FALSE(by_name["Not converted"](source));
    EXPECT_FALSE(by_name["Not converted"](model_media("stage.obj"))) << "a 3D model is not converted";
    EXPECT_FALSE(by_name["Not converted"](model_media("talk.vci"))) << "the clip itself";
}

TEST(model_media_filters, used_and_unused_follow_the_show_and_the_scene)
{
    vesk::media::media_library library;
    const media_use_query show = [](const std::string& name) { return name == "intro.mov"; };
    const media_use_query scene = [](const std::string& name) { return name == "wall.png"; };
    std::map<std::string, vesk::media::media_library::media_filter> by_name;
    for (const auto& filter : make_media_filters(library, show, scene))
        by_name[filter.name] = filter.test;
    for (const auto& [name, used] :
         std::map<std::string, bool>{{"intro.mov", true}, {"wall.png", true}, {"b.png", false}}) {
        EXPECT_EQ(by_name["Used"](model_media(name)), used) << name;
        EXPECT_EQ(by_name["Unused"](model_media(name)), !used) << name;
    }
}

TEST(model_media_filters, unused_without_a_used_test_lists_nothing_instead_of_throwing)
{
    const auto unused = make_unused_filter({});
    bool result = true;
    EXPECT_NO_THROW(result = unused(model_media("any.png")));
    EXPECT_FALSE(result);
}

TEST(model_media_filters, default_preferences)
{
    vesk::media::media_system_preferences preferences;
    preferences.ip_addr_ex = {"kept"};
    apply_default_media_preferences(preferences);
    EXPECT_EQ(preferences.monitored_directory, (std::vector<uint32_t>{7, 9, 10, 16}));
    EXPECT_EQ(preferences.import_base_directory, 5u);
    EXPECT_EQ(preferences.prefered_import_directory,
              (std::map<int32_t, uint32_t>{{1, 7}, {2, 7}, {3, 7}, {4, 7}, {5, 9}, {7, 10}}));
    EXPECT_EQ(preferences.tmp_directory, 11u);
    EXPECT_EQ(preferences.ip_addr_ex, std::vector<std::string>{"kept"});
}

} // namespace
} // namespace sorvel

#include "vesk/media/media_system.h"

#include "tests/vesk/media/media_library_test_support.h"
#include "tests/vesk/media/media_test_log.h"

#include <gtest/gtest.h>

#include <thread>

namespace vesk::media {
namespace {

// A module that writes what happens to it into a shared journal.
class journal_module : public media_system_module {
public:
    journal_module(std::string name, std::vector<std::string>& journal) : name_(std::move(name)), journal_(journal) {}
    ~journal_module() override { journal_.push_back("destroy " + name_); }
    void start() override
    {
        // Every module's owner is set before any module starts.
        owner_at_start_ = get_media_system();
        journal_.push_back("start " + name_);
    }
    void update() override { journal_.push_back("update " + name_); }

    media_system* owner_at_start_ = nullptr;

private:
    std::string name_;
    std::vector<std::string>& journal_;
};

TEST(media_system, fresh_callbacks_offer_only_no_splitting)
{
    media_system system;
    const media_system_callbacks callbacks = system.get_callbacks();
    EXPECT_EQ(callbacks.mode, 0);
    EXPECT_FALSE(callbacks.is_controller());
    EXPECT_EQ(callbacks.get_object_names(), std::vector<std::string>{"No Splitting"});
    EXPECT_EQ(callbacks.get_object_ids(), std::vector<int32_t>{-1});
    EXPECT_EQ(callbacks.get_object_quad(3).vertices(), math::quad().vertices());
    EXPECT_EQ(system.get_view(), nullptr); // slots stay empty until their modules exist

    media_system_callbacks product;
    product.mode = media_system_callbacks::mode_controller;
    product.object_names = [] { return std::vector<std::string>{"Screen A", "Screen B"}; };
    product.object_ids = [] { return std::vector<int32_t>{4, 9}; };
    system.set_callbacks(product);
    const media_system_callbacks copy = system.get_callbacks();
    EXPECT_TRUE(copy.is_controller());
    EXPECT_EQ(copy.get_object_names(), (std::vector<std::string>{"No Splitting", "Screen A", "Screen B"}));
    EXPECT_EQ(copy.get_object_ids(), (std::vector<int32_t>{-1, 4, 9}));
}

TEST(media_system, modules_are_attached_started_updated_and_destroyed_in_order)
{
    std::vector<std::string> journal;
    journal_module* view = nullptr;
    journal_module* undo = nullptr;
    {
        media_system_modules modules;
        modules.view = std::make_unique<journal_module>("view", journal);
        view = static_cast<journal_module*>(modules.view.get());
        modules.event_handler = std::make_unique<journal_module>("event_handler", journal);
        modules.task_manager = std::make_unique<journal_module>("task_manager", journal);
        modules.network_manager = std::make_unique<journal_module>("network_manager", journal);
        modules.undo_manager = std::make_unique<journal_module>("undo_manager", journal);
        undo = static_cast<journal_module*>(modules.undo_manager.get());
        media_system system(std::move(modules));
        EXPECT_EQ(view->owner_at_start_, &system);
        EXPECT_EQ(undo->owner_at_start_, &system);
        EXPECT_EQ(system.get_undo_manager(), undo);
        system.update_modules();
    }
    EXPECT_EQ(journal, (std::vector<std::string>{"start view", "start event_handler", "start task_manager",
                                                 "start network_manager", "start undo_manager", "update event_handler",
                                                 "update task_manager", "update network_manager", "update undo_manager",
                                                 "destroy undo_manager", "destroy network_manager",
                                                 "destroy task_manager", "destroy event_handler", "destroy view"}));
}

TEST(media_system, an_unattached_module_reports_and_answers_null)
{
    std::vector<std::string> journal;
    journal_module module("alone", journal);
    test::error_log errors;
    EXPECT_EQ(module.get_media_system(), nullptr);
    EXPECT_EQ(errors.count("media_system_ != 0"), 1u);
}

TEST(media_system, identical_preferences_only_refresh_the_preference_view)
{
    media_system system;
    system.take_view_refresh();
    const int32_t period = system.get_library().get_watch_period_ms();
    for (int frame = 0; frame < 3; ++frame)
        system.set_preferences(system.get_preferences());
    EXPECT_EQ(system.take_view_refresh(), uint32_t{media_system::refresh_preferences_view});
    EXPECT_EQ(system.get_library().get_watch_period_ms(), period);
    EXPECT_EQ(system.take_view_refresh(), 0u);
}

TEST(media_system, changed_preferences_reach_the_library)
{
    media_system system;
    media_library& library = system.get_library();
    library.set_media(test::make_media("clip_v1.vci"));
    library.set_media(test::make_media("clip_v2.vci"));

    media_system_preferences preferences = system.get_preferences();
    preferences.preferred_media = true;
    preferences.prefer_latest_media = true;
    preferences.watch_folder_parameters.watch_pause = false;
    preferences.watch_folder_parameters.watch_frequency = 3;
    preferences.watch_folder_parameters.watch_directory = "/shows/incoming";
    preferences.watch_folder_parameters.directory_selected = true;
    system.set_preferences(preferences);

    EXPECT_EQ(system.take_view_refresh(),
              uint32_t{media_system::refresh_preferences_view | media_system::refresh_media_views});
    EXPECT_EQ(system.get_preferences(), preferences);
    EXPECT_TRUE(library.is_versioning_enabled());
    EXPECT_FALSE(library.is_current_version("clip_v1.vci"));
    EXPECT_EQ(library.get_watch_folder_parameters(), preferences.watch_folder_parameters);
    EXPECT_EQ(library.get_watch_period_ms(), 180000);

    // A change elsewhere in the record leaves the watch timer alone.
    preferences.auto_delete = true;
    system.set_preferences(preferences);
    EXPECT_EQ(library.get_watch_period_ms(), 180000);
}

TEST(media_system, preferences_and_library_can_be_used_from_several_threads)
{
    // The media-system mutex is taken before the library's; a library user never waits for the media
    // system, so preference stores and library calls interleave without deadlock.
    media_system system;
    std::thread writer([&system] {
        for (int i = 0; i < 200; ++i) {
            media_system_preferences preferences = system.get_preferences();
            preferences.preferred_media = i % 2 == 0;
            system.set_preferences(preferences);
        }
    });
    for (int i = 0; i < 200; ++i) {
        system.get_library().set_media(test::make_media("clip_v" + std::to_string(i) + ".vci"));
        system.get_library().is_current_version("clip_v1.vci");
    }
    writer.join();
    EXPECT_EQ(system.get_library().get_media_count(), 200u);
}

} // namespace
} // namespace vesk::media

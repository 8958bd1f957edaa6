#include "vesk/core/config_singleton.h"
#include "vesk/core/log_stream.h"
#include "vesk/monitoring/monitoring.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vesk::monitoring {
namespace {

// Every test starts from version 1 current and both repositories disabled.
class monitoring_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        front = monitoring_singleton::instance();
        front->use_repository_v1();
        front->repository_v1()->set_enabled(false);
        front->repository_v2()->set_enabled(false);
    }
    monitoring_singleton* front = nullptr;
};

TEST_F(monitoring_test, version_1_is_current_by_default_and_switching_disables_the_one_left)
{
    ASSERT_NE(front->current_repository(), nullptr);
    EXPECT_EQ(front->current_repository(), front->repository_v1().get());

    front->repository_v1()->set_enabled(true);
    EXPECT_EQ(front->use_repository_v2(), front->repository_v1().get());
    EXPECT_EQ(front->current_repository(), front->repository_v2().get());
    EXPECT_FALSE(front->repository_v1()->is_enabled());

    // Selecting the current one again leaves it as it is.
    front->repository_v2()->set_enabled(true);
    EXPECT_EQ(front->use_repository_v2(), front->repository_v2().get());
    EXPECT_TRUE(front->repository_v2()->is_enabled());

    EXPECT_EQ(front->use_repository_v1(), front->repository_v2().get());
    EXPECT_FALSE(front->repository_v2()->is_enabled());
    EXPECT_EQ(front->current_repository(), front->repository_v1().get());
}

TEST(monitoring_singleton, at_creation_the_menu_setting_chooses_the_repository)
{
    const bool saved = config_singleton::get_menu_setting(monitoring_singleton::profiler_v2_menu_setting);
    for (bool v2 : {true, false}) {
        config_singleton::set_menu_setting(monitoring_singleton::profiler_v2_menu_setting, v2);
        monitoring_singleton::destroy();
        auto* front = monitoring_singleton::instance();
        EXPECT_EQ(front->current_repository(),
                  v2 ? static_cast<repository_version*>(front->repository_v2().get()) : front->repository_v1().get());
    }
    config_singleton::set_menu_setting(monitoring_singleton::profiler_v2_menu_setting, saved);
}

TEST_F(monitoring_test, thread_names_go_to_the_current_repository_and_replace_earlier_names)
{
    front->set_thread_name(4242, "first");
    front->set_thread_name(4242, "log_file: x.txt");
    EXPECT_EQ(front->repository_v1()->thread_name(4242), "log_file: x.txt");
    front->use_repository_v2();
    front->set_thread_name(4343, "worker");
    EXPECT_EQ(front->repository_v2()->thread_name(4343), "worker");
    EXPECT_EQ(front->repository_v1()->thread_name(4343), "");
}

TEST_F(monitoring_test, many_threads_name_themselves_at_once)
{
    std::vector<std::thread> threads;
    for (uint32_t i = 0; i < 8; ++i) {
        threads.emplace_back([this, i] {
            for (uint32_t k = 0; k < 200; ++k)
                front->set_thread_name(10000 + i * 1000 + k, "t" + std::to_string(k));
        });
    }
    for (auto& t : threads)
        t.join();
    auto names = front->repository_v1()->thread_names();
    EXPECT_EQ(names.at(10000 + 7 * 1000 + 199), "t199");
    EXPECT_GE(names.size(), 8u * 200u);
}

TEST_F(monitoring_test, scopes_open_sections_only_while_profiling_is_on)
{
    const uint32_t me = current_thread_id();
    {
        profile_scope off("off");
        EXPECT_FALSE(off.active());
        EXPECT_EQ(front->begin_profile("x"), 0u);
        // Switched on while the scope lives: its end must not close anything.
        front->repository_v1()->set_enabled(true);
        front->begin_profile("kept");
    }
    EXPECT_EQ(front->current_repository()->open_sections(me), std::vector<std::string>{"kept"});
    {
        profile_scope outer("outer");
        profile_scope inner("inner");
        EXPECT_TRUE(inner.active());
        EXPECT_EQ(front->current_repository()->open_sections(me), (std::vector<std::string>{"kept", "outer", "inner"}));
        // An end that does not name the innermost section changes nothing.
        front->end_profile("outer");
        EXPECT_EQ(front->current_repository()->open_sections(me).size(), 3u);
    }
    front->end_profile(std::string("kept"));
    EXPECT_TRUE(front->current_repository()->open_sections(me).empty());

    // A scope begun while on ends nothing when the profiler was switched off meanwhile.
    {
        profile_scope left_open("left_open");
        front->repository_v1()->set_enabled(false);
    }
    EXPECT_EQ(front->current_repository()->open_sections(me), std::vector<std::string>{"left_open"});
    front->repository_v1()->set_enabled(true);
    front->end_profile("left_open");
}

TEST_F(monitoring_test, the_graphics_form_times_only_while_gfx_profilers_is_on)
{
    const uint32_t me = current_thread_id();
    const bool saved = config_singleton::get_menu_setting(monitoring_singleton::gfx_profilers_menu_setting);
    front->repository_v1()->set_enabled(true);
    for (bool gfx : {false, true}) {
        config_singleton::set_menu_setting(monitoring_singleton::gfx_profilers_menu_setting, gfx);
        profile_scope scope("gl_vertex::unmap_buffer", profile_scope::kind::graphics);
        EXPECT_EQ(scope.active(), gfx);
        EXPECT_EQ(front->current_repository()->open_sections(me).size(), gfx ? 1u : 0u);
    }
    EXPECT_TRUE(front->current_repository()->open_sections(me).empty());
    config_singleton::set_menu_setting(monitoring_singleton::gfx_profilers_menu_setting, saved);
    EXPECT_EQ(monitoring_singleton::existing(), front);
}

TEST_F(monitoring_test, version_2_through_the_front_end_answers_signatures)
{
    front->use_repository_v2();
    EXPECT_EQ(front->begin_profile("a"), 0u); // disabled
    front->repository_v2()->set_enabled(true);
    const uint32_t signature = front->begin_profile("a");
    EXPECT_NE(signature, 0u);
    front->end_profile("a");
    EXPECT_TRUE(front->current_repository()->open_sections(current_thread_id()).empty());
    front->repository_v2()->set_enabled(false);
}

TEST_F(monitoring_test, sections_of_two_threads_stay_apart)
{
    front->repository_v1()->set_enabled(true);
    const uint32_t me = current_thread_id();
    front->begin_profile("main");
    uint32_t other_id = 0;
    std::thread other([&] {
        other_id = current_thread_id();
        front->begin_profile("other");
        front->end_profile("main");
    });
    other.join();
    EXPECT_EQ(front->current_repository()->open_sections(me), std::vector<std::string>{"main"});
    EXPECT_EQ(front->current_repository()->open_sections(other_id), std::vector<std::string>{"other"});
    front->end_profile("main");
}

} // namespace
} // namespace vesk::monitoring

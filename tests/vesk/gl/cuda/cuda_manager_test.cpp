#include "vesk/gl/cuda/cuda_manager.h"

#include "tests/support/gl_test_support.h"
#include "tests/vesk/gl/cuda/cuda_test_support.h"
#include "vesk/gl/gl_context.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

using platform::nvidia::cuda_driver;
using vesk::gl::cuda::cuda_manager;
using vesk::test::cuda::count_logged;
using vesk::test::cuda::device;

class cuda_manager_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (cuda_manager::exists())
            cuda_manager::destroy();
    }
    void TearDown() override
    {
        if (cuda_manager::exists())
            cuda_manager::destroy();
        cuda_driver::stop_simulation();
    }
};

TEST_F(cuda_manager_test, without_device_it_reports_once_and_every_operation_fails_quietly)
{
    cuda_driver::stop_simulation();
    const int errors_before = count_logged("", 2);
    for (int round = 0; round < 3; ++round) {
        cuda_manager* manager = cuda_manager::instance();
        EXPECT_FALSE(manager->has_device());
        EXPECT_EQ(manager->device(), -1);
        EXPECT_EQ(manager->push_context(), platform::nvidia::cuda_error_no_device);
        cuda_manager::cu_context context = nullptr;
        EXPECT_FALSE(manager->retain_primary_context(context));
        EXPECT_FALSE(manager->get_context(context));
        EXPECT_EQ(context, nullptr);
        cuda_manager::cu_device handle = 0;
        EXPECT_FALSE(manager->get_device(handle));
        uint64_t free_bytes = 1;
        uint64_t total_bytes = 1;
        EXPECT_FALSE(manager->get_memory_info(free_bytes, total_bytes));
        EXPECT_EQ(free_bytes, 0u);
        EXPECT_EQ(total_bytes, 0u);
        EXPECT_EQ(manager->context_count(), 0u);
        cuda_manager::destroy();
    }
    // Once for the whole run, whichever test made the first manager.
    EXPECT_EQ(count_logged("There are no cuda device on this system.", 2), 1);
    EXPECT_EQ(count_logged("This computer doesn't have a valid cuda device.", 1), 1);
    EXPECT_LE(count_logged("", 2), errors_before + 1);
}

TEST_F(cuda_manager_test, chooses_the_highest_capability_among_devices_not_running_tcc)
{
    struct choice {
        std::vector<platform::nvidia::simulated_cuda_device> devices;
        int chosen;
    };
    const choice cases[] = {
        {{device("tcc", 5, 2, true), device("a", 6, 1, false), device("b", 7, 5, false)}, 2},
        {{device("a", 7, 5, false), device("b", 7, 5, false)}, 0},
        {{device("a", 6, 1, false), device("tcc", 8, 6, true)}, 0},
        {{device("a", 7, 0, false), device("b", 7, 2, false), device("c", 6, 9, false)}, 1},
    };
    for (const auto& c : cases) {
        cuda_driver::simulate_devices(c.devices);
        cuda_manager* manager = cuda_manager::instance();
        EXPECT_TRUE(manager->has_device());
        EXPECT_EQ(manager->device(), c.chosen);
        EXPECT_EQ(manager->properties().name, c.devices[static_cast<size_t>(c.chosen)].properties.name);
        cuda_manager::destroy();
    }
}

TEST_F(cuda_manager_test, a_single_tcc_device_is_refused)
{
    cuda_driver::simulate_devices({device("tcc", 8, 0, true)});
    const int before = count_logged("Unsupported device property 'tccDriver'", 2);
    cuda_manager* manager = cuda_manager::instance();
    EXPECT_FALSE(manager->has_device());
    EXPECT_EQ(count_logged("Unsupported device property 'tccDriver'", 2), before + 1);
    EXPECT_NE(manager->push_context(), 0);
    EXPECT_EQ(cuda_driver::counters().primary_context_retains, 0);
}

TEST_F(cuda_manager_test, each_thread_retains_the_primary_context_once_and_destruction_releases_each)
{
    cuda_driver::simulate_devices({device("a", 8, 6, false)});
    cuda_manager* manager = cuda_manager::instance();
    ASSERT_TRUE(manager->has_device());
    // The creating thread got the context pushed.
    EXPECT_EQ(manager->context_count(), 1u);
    EXPECT_EQ(cuda_driver::counters().context_pushes, 1);
    cuda_manager::cu_context current = nullptr;
    cuda_driver::ctx_get_current(current);
    EXPECT_NE(current, nullptr);

    // A second push on the same thread does nothing.
    EXPECT_EQ(manager->push_context(), 0);
    EXPECT_EQ(cuda_driver::counters().context_pushes, 1);
    EXPECT_EQ(cuda_driver::counters().primary_context_retains, 1);

    std::thread worker([manager] {
        EXPECT_EQ(manager->push_context(), 0);
        cuda_manager::cu_context context = nullptr;
        EXPECT_TRUE(manager->retain_primary_context(context));
        EXPECT_NE(context, nullptr);
    });
    worker.join();
    EXPECT_EQ(manager->context_count(), 2u);
    EXPECT_EQ(cuda_driver::counters().primary_context_retains, 2);
    EXPECT_EQ(cuda_driver::primary_context_references(0), 2);

    uint64_t free_bytes = 0;
    uint64_t total_bytes = 0;
    EXPECT_TRUE(manager->get_memory_info(free_bytes, total_bytes));
    EXPECT_EQ(free_bytes, 6ull << 30);
    EXPECT_EQ(total_bytes, 8ull << 30);

    cuda_manager::destroy();
    EXPECT_EQ(cuda_driver::counters().primary_context_releases, 2);
    EXPECT_EQ(cuda_driver::counters().device_resets, 1);

    // The next manager starts over and pushes its context on the creating thread again.
    manager = cuda_manager::instance();
    EXPECT_EQ(manager->context_count(), 1u);
    EXPECT_EQ(cuda_driver::counters().primary_context_retains, 3);
    EXPECT_EQ(cuda_driver::counters().context_pushes, 3);
}

using cuda_manager_gl_test = vesk::test::gl_test;

TEST_F(cuda_manager_gl_test, gl_context_initialisation_makes_the_manager_once)
{
    if (cuda_manager::exists())
        cuda_manager::destroy();
    cuda_driver::simulate_devices({device("a", 8, 6, false)});
    cuda_manager::attach_to_gl_contexts();
    {
        std::unique_ptr<vesk::gl::gl_context> first(
            vesk::gl::gl_context::create_worker_context(vesk::gl::context_type_default));
        ASSERT_NE(first, nullptr);
        ASSERT_TRUE(cuda_manager::exists());
        cuda_manager* made = cuda_manager::instance();
        std::unique_ptr<vesk::gl::gl_context> second(
            vesk::gl::gl_context::create_worker_context(vesk::gl::context_type_default));
        EXPECT_EQ(cuda_manager::instance(), made);
        EXPECT_EQ(cuda_driver::counters().primary_context_retains, 1);
    }
    // The shared window's context lives on, and so does the manager.
    EXPECT_TRUE(cuda_manager::exists());
    vesk::gl::gl_context::set_lifecycle_hooks(nullptr, nullptr);
    cuda_manager::destroy();
    cuda_driver::stop_simulation();
}

} // namespace

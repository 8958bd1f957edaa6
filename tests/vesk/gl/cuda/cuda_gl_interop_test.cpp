#include "vesk/gl/cuda/cuda_gl_buffer.h"
#include "vesk/gl/cuda/cuda_gl_texture.h"

#include "tests/support/gl_test_support.h"
#include "tests/vesk/gl/cuda/cuda_test_support.h"
#include "vesk/gl/texture_2d.h"

#include <GL/glew.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using platform::nvidia::cuda_driver;
using vesk::gl::cuda::cuda_gl_buffer;
using vesk::gl::cuda::cuda_gl_texture;
using vesk::test::cuda::count_logged;
using vesk::test::cuda::device;

constexpr uint32_t texture_rectangle_target = 0x84F5;

class cuda_gl_interop_test : public ::testing::Test {
protected:
    void SetUp() override { cuda_driver::simulate_devices({device("a", 8, 6, false)}); }
    void TearDown() override { cuda_driver::stop_simulation(); }
};

TEST_F(cuda_gl_interop_test, a_texture_is_registered_once_and_again_when_its_name_changes)
{
    {
        cuda_gl_texture view;
        EXPECT_TRUE(view.register_name(7, texture_rectangle_target));
        EXPECT_TRUE(view.register_name(7, texture_rectangle_target));
        EXPECT_EQ(cuda_driver::counters().registrations, 1);

        EXPECT_TRUE(view.register_name(9, texture_rectangle_target));
        EXPECT_EQ(cuda_driver::counters().registrations, 2);
        EXPECT_EQ(cuda_driver::counters().unregistrations, 1);
        EXPECT_EQ(view.gl_name(), 9u);
    }
    EXPECT_EQ(cuda_driver::counters().live_resources, 0);
}

TEST_F(cuda_gl_interop_test, mapping_twice_and_unmapping_twice_are_not_errors)
{
    const int errors_before = count_logged("failed with error", 2);
    cuda_gl_texture view;
    ASSERT_TRUE(view.register_name(7, texture_rectangle_target));
    cuda_gl_texture::cuda_array array = nullptr;
    EXPECT_TRUE(view.map(array));
    EXPECT_NE(array, nullptr);
    EXPECT_TRUE(view.try_map(array));
    EXPECT_NE(array, nullptr);
    view.unmap();
    view.unmap();
    EXPECT_EQ(count_logged("failed with error", 2), errors_before);
}

TEST_F(cuda_gl_interop_test, a_surface_lives_until_the_unmap)
{
    cuda_gl_texture view;
    ASSERT_TRUE(view.register_name(7, texture_rectangle_target));
    cuda_gl_texture::cuda_surface_object surface = 0;
    ASSERT_TRUE(view.create_surface(surface));
    EXPECT_NE(surface, 0u);
    EXPECT_EQ(cuda_driver::counters().live_surfaces, 1);
    // A second surface without an unmap replaces the first.
    ASSERT_TRUE(view.create_surface(surface));
    EXPECT_EQ(cuda_driver::counters().live_surfaces, 1);
    view.unmap();
    EXPECT_EQ(cuda_driver::counters().live_surfaces, 0);
    view.unregister();
    EXPECT_FALSE(view.is_registered());
    EXPECT_EQ(cuda_driver::counters().live_resources, 0);
}

TEST_F(cuda_gl_interop_test, nothing_registered_maps_to_failure_never_to_a_null_array)
{
    cuda_gl_texture view;
    cuda_gl_texture::cuda_array array = nullptr;
    EXPECT_FALSE(view.map(array));
    EXPECT_EQ(array, nullptr);
    cuda_gl_texture::cuda_surface_object surface = 42;
    EXPECT_FALSE(view.create_surface(surface));
    EXPECT_EQ(surface, 42u);
    view.unmap();
    view.unregister();

    cuda_gl_buffer no_buffer(std::shared_ptr<vesk::gl::gl_vbo>{});
    cuda_gl_buffer::cu_device_pointer pointer = 5;
    EXPECT_FALSE(no_buffer.is_registered());
    EXPECT_FALSE(no_buffer.map(pointer));
    EXPECT_EQ(pointer, 0u);
    EXPECT_EQ(cuda_driver::counters().registrations, 0);
}

TEST_F(cuda_gl_interop_test, a_buffer_maps_to_a_device_pointer_and_is_unregistered_at_the_end)
{
    const int errors_before = count_logged("failed with error", 2);
    {
        cuda_gl_buffer buffer(11u);
        ASSERT_TRUE(buffer.is_registered());
        cuda_gl_buffer::cu_device_pointer pointer = 0;
        EXPECT_TRUE(buffer.map(pointer));
        EXPECT_NE(pointer, 0u);
        EXPECT_TRUE(buffer.map(pointer));
        buffer.unmap();
        buffer.unmap();
        EXPECT_TRUE(buffer.map(pointer));
    }
    EXPECT_EQ(cuda_driver::counters().unregistrations, 1);
    EXPECT_EQ(cuda_driver::counters().live_resources, 0);
    EXPECT_EQ(count_logged("failed with error", 2), errors_before);
}

TEST(cuda_gl_interop, without_device_registration_fails_once_reported_and_nothing_maps)
{
    cuda_driver::stop_simulation();
    for (int round = 0; round < 3; ++round) {
        cuda_gl_texture view;
        EXPECT_FALSE(view.register_name(7, texture_rectangle_target));
        cuda_gl_texture::cuda_array array = nullptr;
        EXPECT_FALSE(view.map(array));
        cuda_gl_texture::cuda_surface_object surface = 3;
        EXPECT_FALSE(view.create_surface(surface));
        EXPECT_EQ(surface, 3u);

        cuda_gl_buffer buffer(11u);
        EXPECT_FALSE(buffer.is_registered());
        cuda_gl_buffer::cu_device_pointer pointer = 1;
        EXPECT_FALSE(buffer.map(pointer));
        EXPECT_EQ(pointer, 0u);
    }
    EXPECT_EQ(count_logged("cudaGraphicsGLRegisterImage failed with error: no CUDA-capable device is detected(100)", 2),
              1);
    EXPECT_EQ(
        count_logged("cudaGraphicsGLRegisterBuffer failed with error: no CUDA-capable device is detected(100)", 2), 1);
}

TEST(cuda_gl_interop, a_texture_without_storage_is_refused_by_the_check)
{
    cuda_driver::simulate_devices({device("a", 8, 6, false)});
    vesk::gl::texture_2d empty(false);
    const int before = count_logged("tex.is_valid()", 2);
    cuda_gl_texture view(empty);
    EXPECT_FALSE(view.is_registered());
    EXPECT_EQ(count_logged("tex.is_valid()", 2), before + 1);
    EXPECT_EQ(cuda_driver::counters().registrations, 0);
    cuda_driver::stop_simulation();
}

using cuda_gl_texture_gl_test = vesk::test::gl_test;

TEST_F(cuda_gl_texture_gl_test, a_real_texture_is_registered_by_its_gl_name_and_target)
{
    vesk::gl::texture_2d tex(false);
    tex.put_data(4, 4, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
    ASSERT_TRUE(tex.is_valid());

    // No device: a clean failure.
    cuda_driver::stop_simulation();
    {
        cuda_gl_texture view(tex);
        EXPECT_FALSE(view.is_registered());
    }
    // A simulated device: registered under the texture's own name.
    cuda_driver::simulate_devices({device("a", 8, 6, false)});
    {
        cuda_gl_texture view(tex);
        EXPECT_TRUE(view.is_registered());
        EXPECT_EQ(view.gl_name(), tex.get_id());
        EXPECT_TRUE(view.register_texture(tex));
        EXPECT_EQ(cuda_driver::counters().registrations, 1);
    }
    cuda_driver::stop_simulation();
    EXPECT_EQ(vesk::test::take_gl_errors(), "");
}

} // namespace

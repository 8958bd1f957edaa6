#include "vesk/gl/cuda/cuvid_decoder_manager.h"

#include "tests/platform/nvidia/h264_clip_fixture.h"
#include "tests/vesk/gl/cuda/cuda_test_support.h"
#include "vesk/core/config_singleton.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using platform::nvidia::cuvid_codec_h264;
using platform::nvidia::cuvid_decoder;
using platform::nvidia::cuvid_frame;
using vesk::config_singleton;
using vesk::gl::cuda::cuvid_decoder_manager;
using vesk::test::cuda::count_logged;
namespace clip = vesk::test::h264_clip;

using parameters = cuvid_decoder_manager::parameters;

const parameters small{64, 64, 64, 64, cuvid_codec_h264, false};
const parameters small_alpha{64, 64, 64, 64, cuvid_codec_h264, true};
const parameters clip_size{clip::width, clip::height, clip::width, clip::height, cuvid_codec_h264, false};

// The decoder memory bound (gigabytes), as the configuration section sets it.
void set_h264_max_size(double gigabytes)
{
    std::ostringstream section;
    section.precision(17);
    section << "<config_singleton> <h264_max_size> " << gigabytes << " </h264_max_size> </config_singleton>";
    std::istringstream in(section.str());
    config_singleton::read_xml(in, *config_singleton::instance());
}

class cuvid_decoder_manager_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_max_size_ = config_singleton::instance()->get_h264_max_size();
        previous_verbose_ = config_singleton::get_menu_setting(cuvid_decoder_manager::verbose_setting);
        config_singleton::set_menu_setting(cuvid_decoder_manager::verbose_setting, true);
        pool_ = cuvid_decoder_manager::instance();
    }
    void TearDown() override
    {
        cuvid_decoder_manager::destroy();
        set_h264_max_size(previous_max_size_);
        config_singleton::set_menu_setting(cuvid_decoder_manager::verbose_setting, previous_verbose_);
    }

    cuvid_decoder_manager* pool_ = nullptr;

private:
    double previous_max_size_ = 2.0;
    bool previous_verbose_ = false;
};

TEST_F(cuvid_decoder_manager_test, a_released_decoder_is_handed_to_the_next_request_of_equal_parameters)
{
    auto first = pool_->acquire(small);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->is_valid());
    EXPECT_EQ(pool_->total_count(), 1);
    const cuvid_decoder* address = first.get();

    pool_->release(std::move(first));
    EXPECT_EQ(pool_->free_count(), 1u);
    EXPECT_EQ(pool_->free_bytes(), 64u * 64u * cuvid_decoder::working_bytes_per_pixel);

    // Other parameters (the alpha flag alone differs) get a new decoder.
    auto other = pool_->acquire(small_alpha);
    EXPECT_NE(other.get(), address);
    EXPECT_EQ(pool_->total_count(), 2);

    auto again = pool_->acquire(small);
    EXPECT_EQ(again.get(), address);
    EXPECT_EQ(pool_->total_count(), 2);
    EXPECT_EQ(pool_->free_count(), 0u);
    EXPECT_GE(count_logged("Cuvid Manager - Decoder recycled - Size : 0.000 GB - Count : 0 Total Count : 2", 0), 1);
    pool_->release(nullptr);
    EXPECT_EQ(pool_->free_count(), 0u);
}

TEST_F(cuvid_decoder_manager_test, of_two_matching_idle_decoders_the_one_released_earlier_comes_back)
{
    auto a = pool_->acquire(small);
    auto b = pool_->acquire(small);
    const cuvid_decoder* released_first = b.get();
    pool_->release(std::move(b));
    pool_->release(std::move(a));
    EXPECT_EQ(pool_->acquire(small).get(), released_first);
}

TEST_F(cuvid_decoder_manager_test, trim_destroys_the_oldest_idle_decoders_down_to_the_bound)
{
    const uint64_t each = uint64_t{clip::width} * clip::height * cuvid_decoder::working_bytes_per_pixel;
    std::vector<cuvid_decoder_manager::decoder_ptr> decoders;
    for (int i = 0; i < 3; ++i)
        decoders.push_back(pool_->acquire(clip_size));
    const cuvid_decoder* second = decoders[1].get();
    const cuvid_decoder* third = decoders[2].get();
    for (auto& d : decoders)
        pool_->release(std::move(d));
    ASSERT_EQ(pool_->free_bytes(), 3 * each);

    // Room for two and a half decoders: the oldest goes, whole.
    set_h264_max_size(2.5 * static_cast<double>(each) / static_cast<double>(cuvid_decoder_manager::bytes_per_gb));
    pool_->trim();
    EXPECT_EQ(pool_->free_count(), 2u);
    EXPECT_EQ(pool_->total_count(), 2);
    EXPECT_EQ(pool_->free_bytes(), 2 * each);
    pool_->trim();
    EXPECT_EQ(pool_->free_count(), 2u);
    EXPECT_EQ(pool_->acquire(clip_size).get(), second);

    auto kept = pool_->acquire(clip_size);
    EXPECT_EQ(kept.get(), third);
    pool_->release(std::move(kept));

    // A bound of 0 empties the pool; decoders in use are not touched.
    auto in_use = pool_->acquire(small);
    set_h264_max_size(0.0);
    pool_->trim();
    EXPECT_EQ(pool_->free_count(), 0u);
    EXPECT_EQ(pool_->total_count(), 2);
    EXPECT_TRUE(in_use->is_valid());
    // A bound that is not a number counts as 0 too.
    pool_->release(std::move(in_use));
    set_h264_max_size(-1.0);
    pool_->trim();
    EXPECT_EQ(pool_->free_count(), 0u);
    EXPECT_GE(count_logged("Cuvid Manager - Decoder destroyed", 0), 1);
}

TEST_F(cuvid_decoder_manager_test, after_destroy_all_released_decoders_are_destroyed)
{
    auto held = pool_->acquire(small);
    pool_->release(pool_->acquire(small_alpha));
    EXPECT_FALSE(pool_->destroy_all());
    EXPECT_TRUE(pool_->is_destroyed());
    EXPECT_EQ(pool_->free_count(), 0u);
    EXPECT_GE(count_logged("Cuvid Manager - All decoders destroyed", 0), 1);

    const int released_before = count_logged("Cuvid Manager - Decoder released", 0);
    pool_->release(std::move(held));
    EXPECT_EQ(pool_->free_count(), 0u);
    EXPECT_EQ(count_logged("Cuvid Manager - Decoder released", 0), released_before + 1);
    EXPECT_TRUE(pool_->destroy_all());
}

TEST_F(cuvid_decoder_manager_test, nothing_is_logged_while_the_verbose_setting_is_off)
{
    config_singleton::set_menu_setting(cuvid_decoder_manager::verbose_setting, false);
    const int before = count_logged("Cuvid Manager - ");
    pool_->release(pool_->acquire(small));
    pool_->release(pool_->acquire(small));
    set_h264_max_size(0.0);
    pool_->trim();
    pool_->destroy_all();
    EXPECT_EQ(count_logged("Cuvid Manager - "), before);
}

TEST_F(cuvid_decoder_manager_test, a_decoder_that_cannot_be_made_is_still_returned_and_counted)
{
    auto broken = pool_->acquire(parameters{0, 0, 0, 0, cuvid_codec_h264, false});
    ASSERT_TRUE(broken);
    EXPECT_FALSE(broken->is_valid());
    EXPECT_EQ(pool_->total_count(), 1);
    pool_->release(std::move(broken));
    EXPECT_EQ(pool_->free_bytes(), 0u);
}

TEST_F(cuvid_decoder_manager_test, a_clip_decodes_through_the_pool_and_the_recycled_decoder_starts_clean)
{
    VESK_REQUIRE_TOOL(clip::missing_tools());
    ASSERT_FALSE(clip::bytes().empty()) << "ffmpeg could not make the H.264 clip";
    const auto play = [](cuvid_decoder& decoder, size_t stop_after_bytes) {
        std::vector<cuvid_frame> frames;
        cuvid_frame frame;
        const size_t size = std::min(stop_after_bytes, clip::bytes().size());
        for (size_t at = 0; at < size; at += 512) {
            decoder.decode_stream(clip::data() + at, std::min<size_t>(512, size - at));
            while (decoder.take_frame(frame))
                frames.push_back(std::move(frame));
        }
        if (size == clip::bytes().size()) {
            decoder.end_stream();
            while (decoder.take_frame(frame))
                frames.push_back(std::move(frame));
        }
        return frames;
    };

    // A first clip closes half-way: its decoder goes back to the pool with pictures still inside.
    auto decoder = pool_->acquire(clip_size);
    const cuvid_decoder* address = decoder.get();
    EXPECT_FALSE(play(*decoder, clip::bytes().size() / 2).empty());
    pool_->release(std::move(decoder));

    decoder = pool_->acquire(clip_size);
    ASSERT_EQ(decoder.get(), address);
    EXPECT_EQ(decoder->current_frame(), -1);
    const auto frames = play(*decoder, clip::bytes().size());
    ASSERT_EQ(frames.size(), static_cast<size_t>(clip::frame_count));
    const int first_bar = clip::bar_position(frames[0].rgba, clip::width);
    for (int k = 0; k < clip::frame_count; k += 7) {
        const auto& f = frames[static_cast<size_t>(k)];
        EXPECT_EQ(f.index, k);
        EXPECT_EQ(f.width, clip::width);
        EXPECT_EQ(f.height, clip::height);
        EXPECT_TRUE(clip::near(clip::pixel(f.rgba, clip::width, 40, 60), 255, 0, 0));
        EXPECT_TRUE(clip::near(clip::pixel(f.rgba, clip::width, 240, 60), 0, 0, 255));
        EXPECT_EQ(clip::bar_position(f.rgba, clip::width), first_bar + clip::bar_step * k);
    }
    pool_->release(std::move(decoder));
    EXPECT_EQ(pool_->total_count(), 1);
}

} // namespace

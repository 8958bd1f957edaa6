#include "vesk/gl/cuda/cuvid_frame_upload.h"

#include "tests/platform/nvidia/h264_clip_fixture.h"
#include "tests/support/gl_test_support.h"
#include "vesk/gl/cuda/cuvid_decoder_manager.h"
#include "vesk/gl/texture_2d.h"

#include <GL/glew.h>

#include <gtest/gtest.h>

namespace {

using platform::nvidia::cuvid_frame;
using vesk::gl::cuda::cuvid_decoder_manager;
using vesk::gl::cuda::upload_cuvid_frame;
namespace clip = vesk::test::h264_clip;

std::vector<uint8_t> texture_bytes(vesk::gl::texture& tex)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(tex.width()) * static_cast<size_t>(tex.height()) * 4);
    tex.bind();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(tex.get_target(), 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    glBindTexture(tex.get_target(), 0);
    return bytes;
}

using cuvid_frame_upload_test = vesk::test::gl_test;

TEST_F(cuvid_frame_upload_test, decoded_pictures_reach_a_texture_unchanged)
{
    VESK_REQUIRE_TOOL(clip::missing_tools());
    ASSERT_FALSE(clip::bytes().empty()) << "ffmpeg could not make the H.264 clip";
    auto decoder = cuvid_decoder_manager::instance()->acquire(
        {clip::width, clip::height, clip::width, clip::height, platform::nvidia::cuvid_codec_h264, false});
    ASSERT_TRUE(decoder->decode_stream(clip::data(), clip::bytes().size()));
    ASSERT_TRUE(decoder->end_stream());

    vesk::gl::texture_2d tex(false);
    cuvid_frame frame;
    for (int k = 0; k < 3 && decoder->take_frame(frame); ++k) {
        ASSERT_TRUE(upload_cuvid_frame(frame, tex));
        EXPECT_TRUE(tex.is_flipped());
        ASSERT_EQ(tex.width(), clip::width);
        ASSERT_EQ(tex.height(), clip::height);
        EXPECT_EQ(texture_bytes(tex), frame.rgba) << "picture " << k;
    }
    cuvid_decoder_manager::instance()->release(std::move(decoder));
    cuvid_decoder_manager::destroy();

    cuvid_frame broken;
    broken.width = 4;
    broken.height = 4;
    broken.rgba.resize(10);
    EXPECT_FALSE(upload_cuvid_frame(broken, tex));
    EXPECT_EQ(tex.width(), clip::width);
    EXPECT_EQ(vesk::test::take_gl_errors(), "");
}

} // namespace

#pragma once

// A real H.264 elementary stream made by ffmpeg (libx264, B-frames, so pictures come out reordered):
// 320x240, 25 frames per second, 50 frames. Every picture is red with a blue upper-right block
// (x 160 to 319, y 0 to 179) over a black band (y 180 to 239) in which an 8-pixel white bar moves 6 pixels
// to the right from one picture to the next.

#include "tests/support/test_support.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace vesk::test::h264_clip {

inline constexpr int width = 320;
inline constexpr int height = 240;
inline constexpr int frame_count = 50;
inline constexpr int bar_step = 6;
inline constexpr int bar_row = 210;

// What making the clip needs that is missing, for VESK_REQUIRE_TOOL: ffmpeg with its libx264 encoder.
inline std::string missing_tools()
{
    return missing_ffmpeg_encoder("libx264", "ffmpeg");
}

// The clip's bytes; empty when ffmpeg could not make it.
inline const std::string& bytes()
{
    static const std::string clip = [] {
        if (!have_program("ffmpeg"))
            return std::string();
        temp_dir folder;
        const std::string path = folder.file("clip.h264");
        const std::string command =
            "ffmpeg -hide_banner -loglevel error -y -f lavfi -i \"color=c=red:s=320x240:r=25:d=2,"
            "drawbox=x=160:y=0:w=160:h=180:color=blue:t=fill,drawbox=x=0:y=180:w=320:h=60:color=black:t=fill[a];"
            "color=c=white:s=8x60:r=25:d=2[bar];[a][bar]overlay=x='n*6':y=180\" "
            "-c:v libx264 -pix_fmt yuv420p -bf 2 -g 25 -f h264 \"" +
            path + "\"";
        if (run_command(command) != 0)
            return std::string();
        return read_file(path);
    }();
    return clip;
}

inline const uint8_t* data()
{
    return reinterpret_cast<const uint8_t*>(bytes().data());
}

// The RGBA pixel at (x, y) of a picture of the given width.
struct rgba {
    int r, g, b, a;
};
inline rgba pixel(const std::vector<uint8_t>& picture, int picture_width, int x, int y)
{
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(picture_width) + static_cast<size_t>(x)) * 4;
    return {picture[at], picture[at + 1], picture[at + 2], picture[at + 3]};
}

inline bool near(const rgba& p, int r, int g, int b, int tolerance = 24)
{
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance &&
           p.a == 255;
}

// The left edge of the white bar in the band; -1 when there is none.
inline int bar_position(const std::vector<uint8_t>& picture, int picture_width)
{
    for (int x = 0; x < picture_width; ++x)
        if (near(pixel(picture, picture_width, x, bar_row), 255, 255, 255, 60))
            return x;
    return -1;
}

} // namespace vesk::test::h264_clip

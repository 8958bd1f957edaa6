#pragma once

// Fixtures of the picture tests: reference pixels written as plain netpbm bytes, turned into PNG,
// JPEG, TIFF and EXR files by ImageMagick, and ImageMagick's own decoding of a file for comparison.

#include "tests/support/test_support.h"
#include "vesk/core/log_entry.h"
#include "vesk/core/log_manager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace vesk::picture::fixtures {

inline const std::string convert_tool = "/usr/bin/convert";
inline const std::string identify_tool = "/usr/bin/identify";
inline const std::string compare_tool = "/usr/bin/compare";

// The tools every picture test starts: a missing one fails the test with the package to install.
inline std::string missing_imagemagick()
{
    for (const std::string& tool : {convert_tool, identify_tool, compare_tool})
        if (std::string missing = test::missing_program(tool, "imagemagick"); !missing.empty())
            return missing;
    return {};
}

#define VESK_NEED_IMAGEMAGICK() VESK_REQUIRE_TOOL(::vesk::picture::fixtures::missing_imagemagick())

// Debian ships ImageMagick's EXR coder apart from the others.
#define VESK_NEED_IMAGEMAGICK_EXR()                                                                       \
    do {                                                                                                  \
        VESK_NEED_IMAGEMAGICK();                                                                          \
        VESK_REQUIRE_TOOL(::vesk::test::missing_imagemagick_coder("EXR", "libmagickcore-6.q16-6-extra")); \
    } while (false)

// Pixels with the top row first, 8 bits per channel.
struct image {
    int width = 0;
    int height = 0;
    int channels = 3;
    std::vector<uint8_t> pixels;

    uint8_t at(int x, int y, int c) const { return pixels[(static_cast<size_t>(y) * width + x) * channels + c]; }
};

// Gradients in each channel plus a few saturated patches, odd sizes so row padding would show.
inline image reference_image(int width = 37, int height = 23, int channels = 3)
{
    image result{width, height, channels, {}};
    result.pixels.resize(static_cast<size_t>(width) * height * channels);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &result.pixels[(static_cast<size_t>(y) * width + x) * channels];
            p[0] = static_cast<uint8_t>(x * 255 / (width - 1));
            p[1] = static_cast<uint8_t>(y * 255 / (height - 1));
            p[2] = static_cast<uint8_t>((x * 7 + y * 13) % 256);
            if ((x / 6 + y / 6) % 5 == 0) {
                p[0] = 255;
                p[1] = 0;
            }
            if (channels == 4)
                p[3] = static_cast<uint8_t>(x % 3 == 0 ? 0 : (x * 40 + y) % 256);
        }
    }
    return result;
}

// A smooth picture (JPEG keeps it almost exactly).
inline image smooth_image(int width = 48, int height = 32)
{
    image result{width, height, 3, {}};
    result.pixels.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &result.pixels[(static_cast<size_t>(y) * width + x) * 3];
            p[0] = static_cast<uint8_t>(60 + x * 2);
            p[1] = static_cast<uint8_t>(40 + y * 3);
            p[2] = static_cast<uint8_t>(200 - x - y);
        }
    return result;
}

// Binary PPM (3 channels) or PAM with alpha (4 channels): formats ImageMagick reads without guessing.
inline std::string netpbm_bytes(const image& source)
{
    std::string bytes;
    if (source.channels == 4)
        bytes = "P7\nWIDTH " + std::to_string(source.width) + "\nHEIGHT " + std::to_string(source.height) +
                "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    else
        bytes = "P6\n" + std::to_string(source.width) + " " + std::to_string(source.height) + "\n255\n";
    bytes.append(reinterpret_cast<const char*>(source.pixels.data()), source.pixels.size());
    return bytes;
}

// Writes source beside `path` as netpbm and has ImageMagick turn it into `path` with `options`
// (for example "-compress LZW"); the output format follows path's extension or a "FMT:" prefix.
inline bool make_with_imagemagick(const image& source, const std::string& folder, const std::string& output,
                                  const std::string& options = "")
{
    const std::string input =
        folder + "/source_" + std::to_string(std::rand()) + (source.channels == 4 ? ".pam" : ".ppm");
    test::write_file(input, netpbm_bytes(source));
    return test::run_command(convert_tool + " " + input + " " + options + " " + output + " 2>/dev/null") == 0;
}

// ImageMagick's own decoding of a file, as 8-bit RGB (or RGBA with alpha) pixels, top row first.
inline image decode_with_imagemagick(const std::string& path, const std::string& folder, bool alpha = false,
                                     const std::string& options = "")
{
    const std::string output = folder + "/decoded_" + std::to_string(std::rand()) + (alpha ? ".pam" : ".ppm");
    image result;
    if (test::run_command(convert_tool + " " + path + " " + options +
                          (alpha ? " -alpha on -type TrueColorAlpha" : " -alpha off -type TrueColor") + " -depth 8 " +
                          output) != 0)
        return result;
    const std::string bytes = test::read_file(output);
    size_t at = 0;
    auto next_line = [&] {
        const size_t end = bytes.find('\n', at);
        std::string line = bytes.substr(at, end - at);
        at = end + 1;
        return line;
    };
    if (alpha) {
        for (std::string line = next_line(); line != "ENDHDR" && at < bytes.size(); line = next_line()) {
            if (line.rfind("WIDTH ", 0) == 0)
                result.width = std::stoi(line.substr(6));
            if (line.rfind("HEIGHT ", 0) == 0)
                result.height = std::stoi(line.substr(7));
        }
        result.channels = 4;
    } else {
        next_line(); // P6
        const std::string size = next_line();
        result.width = std::stoi(size);
        result.height = std::stoi(size.substr(size.find(' ') + 1));
        next_line(); // 255
    }
    result.pixels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
    if (result.pixels.size() != static_cast<size_t>(result.width) * result.height * result.channels)
        return image{};
    return result;
}

// The largest difference of one channel between a picture (rows in memory order, `bottom_first` when its
// row 0 is the image's bottom row) and the expected image; 1000 when the sizes differ.
template <class Picture>
int max_difference(const Picture& picture, const image& expected, bool bottom_first, int channels = 3)
{
    if (picture.width() != expected.width || picture.height() != expected.height)
        return 1000;
    int worst = 0;
    for (int y = 0; y < expected.height; ++y) {
        const int row = bottom_first ? expected.height - 1 - y : y;
        for (int x = 0; x < expected.width; ++x)
            for (int c = 0; c < channels; ++c) {
                const int got = picture.data()[(static_cast<size_t>(row) * picture.width() + x) * Picture::depth_ + c];
                const int want = expected.at(x, y, c);
                worst = std::max(worst, std::abs(got - want));
            }
    }
    return worst;
}

// The text of the newest ERROR log entry; empty when there is none.
inline std::string last_error()
{
    const auto entries = log_manager::instance()->messages();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (it->level == log_level::error)
            return it->text;
    return {};
}

inline int64_t last_log_id()
{
    const auto entries = log_manager::instance()->messages();
    return entries.empty() ? -1 : entries.back().id;
}

// True when an ERROR entry newer than `since` (a last_log_id()) contains the text.
inline bool error_logged_since(int64_t since, const std::string& text)
{
    for (const auto& entry : log_manager::instance()->messages())
        if (entry.id > since && entry.level == log_level::error && entry.text.find(text) != std::string::npos)
            return true;
    return false;
}

inline std::string file_prefix(const std::string& path, size_t bytes)
{
    return test::read_file(path).substr(0, bytes);
}

} // namespace vesk::picture::fixtures

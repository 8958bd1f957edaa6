#pragma once

// What the shader-described and plug-in effect tests share: RGBA8 input pictures, and the comparison of a
// read-back with the numpy reference (auto_fx_reference.py).

#include "tests/support/test_support.h"

#include <GL/glew.h>

#include "vesk/gl/texture_rectangle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vesk::media::fx::test_support {

// A picture with every channel varying, bottom row first; seed changes the pattern.
inline std::vector<uint8_t> pattern(int width, int height, int seed)
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            pixels.push_back(static_cast<uint8_t>((x * 17 + seed * 40) % 256));
            pixels.push_back(static_cast<uint8_t>((y * 15 + seed * 90) % 256));
            pixels.push_back(static_cast<uint8_t>((x * 7 + y * 11 + seed * 30) % 256));
            pixels.push_back(static_cast<uint8_t>(128 + (x * 3 + seed) % 128));
        }
    return pixels;
}

// An RGBA8 rectangle texture sampled at the nearest texel.
inline gl::texture_rectangle upload(int width, int height, const std::vector<uint8_t>& pixels)
{
    gl::texture_rectangle texture;
    texture.put_data(width, height, pixels.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    texture.bind();
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    texture.unbind();
    return texture;
}

inline std::string reference_script()
{
    if (const char* source = std::getenv("VESK_SOURCE_DIR"))
        return std::string(source) + "/tests/vesk/media/fx/auto_fx_reference.py";
    return (std::filesystem::path(__FILE__).parent_path() / "auto_fx_reference.py").string();
}

struct picture {
    int width;
    int height;
    std::vector<uint8_t> pixels;
};

// The reference's picture for the case (a JSON object without "sizes"), computed from the inputs.
inline std::vector<uint8_t> reference(const std::string& case_json, const std::vector<picture>& inputs)
{
    test::temp_dir folder;
    std::string sizes;
    std::string files;
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::string file = folder.file("in" + std::to_string(i) + ".bin");
        test::write_file(file, std::string(inputs[i].pixels.begin(), inputs[i].pixels.end()));
        sizes += (i ? ", [" : "[") + std::to_string(inputs[i].width) + ", " + std::to_string(inputs[i].height) + "]";
        files += " " + file;
    }
    std::string json = case_json;
    json.insert(json.rfind('}'), ", \"sizes\": [" + sizes + "]");
    test::write_file(folder.file("case.json"), json);
    const int status = test::run_command("/usr/bin/python3 " + reference_script() + " " + folder.file("case.json") +
                                         files + " " + folder.file("out.bin"));
    EXPECT_EQ(status, 0) << json;
    const std::string out = test::read_file(folder.file("out.bin"));
    return {out.begin(), out.end()};
}

// Every channel within one step of the reference; the first differing pixel is named.
inline ::testing::AssertionResult matches(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected,
                                          int width)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size();
    for (size_t i = 0; i < actual.size(); ++i)
        if (std::abs(int(actual[i]) - int(expected[i])) > 1) {
            const size_t pixel = i / 4;
            return ::testing::AssertionFailure()
                   << "pixel (" << pixel % size_t(width) << ", " << pixel / size_t(width) << ") channel " << i % 4
                   << ": " << int(actual[i]) << ", expected " << int(expected[i]);
        }
    return ::testing::AssertionSuccess();
}

} // namespace vesk::media::fx::test_support

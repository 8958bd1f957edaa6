#include "tests/support/gl_test_support.h"
#include "tests/vesk/gl/texture_gl_worker.h"

#include <GL/glew.h>

#include "vesk/core/config_singleton.h"
#include "vesk/gl/framebuffer.h"
#include "vesk/gl/shared_texture.h"
#include "vesk/gl/tex_manager.h"
#include "vesk/gl/texture_2d.h"
#include "vesk/gl/texture_3d.h"
#include "vesk/gl/texture_formats.h"
#include "vesk/gl/texture_read_back.h"
#include "vesk/gl/texture_rectangle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace vesk::gl {
namespace {

using texture_test = test::gl_test;

// Reads the whole level 0 of the texture bound to target.
std::vector<uint8_t> texture_bytes(texture& tex, uint32_t format, uint32_t type, size_t size)
{
    std::vector<uint8_t> bytes(size, 0xCD);
    tex.bind();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(tex.get_target(), 0, format, type, bytes.data());
    glBindTexture(tex.get_target(), 0);
    return bytes;
}

// Pixel bytes that every format below stores without change: normal half floats and floats, integers
// in range, signed values above the most negative.
std::vector<uint8_t> exact_pattern(uint32_t type, size_t count_components, int seed)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < count_components; ++i) {
        const uint32_t n = static_cast<uint32_t>(i * 2654435761u + static_cast<uint32_t>(seed) * 40503u);
        switch (type) {
        case GL_UNSIGNED_BYTE: bytes.push_back(static_cast<uint8_t>(n >> 7)); break;
        case GL_BYTE:
            bytes.push_back(static_cast<uint8_t>(static_cast<int8_t>(static_cast<int>((n >> 7) % 255) - 127)));
            break;
        case GL_UNSIGNED_SHORT: {
            const uint16_t v = static_cast<uint16_t>(n >> 5);
            bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&v), reinterpret_cast<const uint8_t*>(&v) + 2);
            break;
        }
        case GL_SHORT: {
            const int16_t v = static_cast<int16_t>(static_cast<int>((n >> 5) % 65535) - 32767);
            bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&v), reinterpret_cast<const uint8_t*>(&v) + 2);
            break;
        }
        case GL_HALF_FLOAT: {
            const uint16_t v =
                static_cast<uint16_t>(((n >> 3) & 0x8000u) | ((1u + (n >> 9) % 29u) << 10) | (n & 0x3FFu));
            bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&v), reinterpret_cast<const uint8_t*>(&v) + 2);
            break;
        }
        case GL_UNSIGNED_INT:
        case GL_INT: {
            const uint32_t v = n ^ 0x5A5A1234u;
            bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&v), reinterpret_cast<const uint8_t*>(&v) + 4);
            break;
        }
        case GL_FLOAT: {
            const float v = (static_cast<float>(n % 20001u) - 10000.0f) * 0.03125f + 0.5f;
            bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&v), reinterpret_cast<const uint8_t*>(&v) + 4);
            break;
        }
        case GL_UNSIGNED_INT_2_10_10_10_REV: {
            const uint32_t v = n;
            bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&v), reinterpret_cast<const uint8_t*>(&v) + 4);
            break;
        }
        case GL_UNSIGNED_INT_10F_11F_11F_REV: {
            // Three small floats with exponents below the infinity code.
            const uint32_t r = ((1u + n % 29u) << 6) | ((n >> 5) & 0x3Fu);
            const uint32_t g = ((1u + (n >> 11) % 29u) << 6) | ((n >> 17) & 0x3Fu);
            const uint32_t b = ((1u + (n >> 23) % 29u) << 5) | ((n >> 3) & 0x1Fu);
            const uint32_t v = r | (g << 11) | (b << 22);
            bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&v), reinterpret_cast<const uint8_t*>(&v) + 4);
            break;
        }
        default: ADD_FAILURE() << "no pattern for type " << type;
        }
    }
    return bytes;
}

struct format_case {
    const char* name;
    int32_t internal_format;
    uint32_t format;
    uint32_t type;
    int32_t components; // values per pixel in the pattern (1 for packed types)
};

// Every internal format of the texture layer whose texels hold uploaded bytes unchanged, with the client
// format and type that carry them.
const format_case exact_formats[] = {
    {"legacy 4", 4, GL_RGBA, GL_UNSIGNED_BYTE, 4},
    {"GL_RGBA", GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 4},
    {"GL_RGB", GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 3},
    {"GL_RGBA8", GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4},
    {"GL_RGBA8 from BGRA", GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4},
    {"GL_RGB8", GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, 3},
    {"GL_RG8", GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2},
    {"GL_R8", GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1},
    {"GL_RGBA16", GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, 4},
    {"GL_RGB16", GL_RGB16, GL_RGB, GL_UNSIGNED_SHORT, 3},
    {"GL_RG16", GL_RG16, GL_RG, GL_UNSIGNED_SHORT, 2},
    {"GL_R16", GL_R16, GL_RED, GL_UNSIGNED_SHORT, 1},
    {"GL_RGBA16F", GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 4},
    {"GL_RGB16F", GL_RGB16F, GL_RGB, GL_HALF_FLOAT, 3},
    {"GL_RG16F", GL_RG16F, GL_RG, GL_HALF_FLOAT, 2},
    {"GL_R16F", GL_R16F, GL_RED, GL_HALF_FLOAT, 1},
    {"GL_RGBA32F", GL_RGBA32F, GL_RGBA, GL_FLOAT, 4},
    {"GL_RGB32F", GL_RGB32F, GL_RGB, GL_FLOAT, 3},
    {"GL_RG32F", GL_RG32F, GL_RG, GL_FLOAT, 2},
    {"GL_R32F", GL_R32F, GL_RED, GL_FLOAT, 1},
    {"GL_RGBA8UI", GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE, 4},
    {"GL_RGB8UI", GL_RGB8UI, GL_RGB_INTEGER, GL_UNSIGNED_BYTE, 3},
    {"GL_RG8UI", GL_RG8UI, GL_RG_INTEGER, GL_UNSIGNED_BYTE, 2},
    {"GL_R8UI", GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE, 1},
    {"GL_RGBA8I", GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE, 4},
    {"GL_RGB8I", GL_RGB8I, GL_RGB_INTEGER, GL_BYTE, 3},
    {"GL_RG8I", GL_RG8I, GL_RG_INTEGER, GL_BYTE, 2},
    {"GL_R8I", GL_R8I, GL_RED_INTEGER, GL_BYTE, 1},
    {"GL_RGBA16UI", GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT, 4},
    {"GL_RGB16UI", GL_RGB16UI, GL_RGB_INTEGER, GL_UNSIGNED_SHORT, 3},
    {"GL_RG16UI", GL_RG16UI, GL_RG_INTEGER, GL_UNSIGNED_SHORT, 2},
    {"GL_R16UI", GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT, 1},
    {"GL_RGBA16I", GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT, 4},
    {"GL_RGB16I", GL_RGB16I, GL_RGB_INTEGER, GL_SHORT, 3},
    {"GL_RG16I", GL_RG16I, GL_RG_INTEGER, GL_SHORT, 2},
    {"GL_R16I", GL_R16I, GL_RED_INTEGER, GL_SHORT, 1},
    {"GL_RGBA32UI", GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT, 4},
    {"GL_RGB32UI", GL_RGB32UI, GL_RGB_INTEGER, GL_UNSIGNED_INT, 3},
    {"GL_RG32UI", GL_RG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT, 2},
    {"GL_R32UI", GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, 1},
    {"GL_RGBA32I", GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, 4},
    {"GL_RGB32I", GL_RGB32I, GL_RGB_INTEGER, GL_INT, 3},
    {"GL_RG32I", GL_RG32I, GL_RG_INTEGER, GL_INT, 2},
    {"GL_R32I", GL_R32I, GL_RED_INTEGER, GL_INT, 1},
    {"GL_RGBA8_SNORM", GL_RGBA8_SNORM, GL_RGBA, GL_BYTE, 4},
    {"GL_RGB8_SNORM", GL_RGB8_SNORM, GL_RGB, GL_BYTE, 3},
    {"GL_RG8_SNORM", GL_RG8_SNORM, GL_RG, GL_BYTE, 2},
    {"GL_R8_SNORM", GL_R8_SNORM, GL_RED, GL_BYTE, 1},
    {"GL_RGB16_SNORM", GL_RGB16_SNORM, GL_RGB, GL_SHORT, 3},
    {"GL_RG16_SNORM", GL_RG16_SNORM, GL_RG, GL_SHORT, 2},
    {"GL_R16_SNORM", GL_R16_SNORM, GL_RED, GL_SHORT, 1},
    {"GL_SRGB8", GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE, 3},
    {"GL_SRGB8_ALPHA8", GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 4},
    {"GL_RGB10_A2", GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, 1},
    {"GL_RGB10_A2UI", GL_RGB10_A2UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV, 1},
    {"GL_R11F_G11F_B10F", GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, 1},
};

// Uploads through put_data at an odd size (rows that are not multiples of four bytes) and reads the
// texels back with the same format and type.
TEST_F(texture_test, uploads_read_back_byte_exact_in_every_format_of_both_kinds)
{
    constexpr int width = 7;
    constexpr int height = 5;
    for (const format_case& row : exact_formats) {
        if (row.internal_format == 4 && test::gl_core_profile())
            continue; // component counts are not internal formats of the core profile
        for (int kind = 0; kind < 2; ++kind) {
            SCOPED_TRACE(std::string(row.name) + (kind == 0 ? " rectangle" : " 2d"));
            texture_rectangle rectangle(false);
            texture_2d flat(false);
            texture& tex = kind == 0 ? static_cast<texture&>(rectangle) : static_cast<texture&>(flat);
            const std::vector<uint8_t> pixels =
                exact_pattern(row.type, static_cast<size_t>(width * height * row.components), kind);
            tex.put_data(width, height, pixels.data(), row.format, row.internal_format, row.type, false);
            EXPECT_EQ(test::take_gl_errors(), "");
            ASSERT_TRUE(tex.is_valid());
            EXPECT_EQ(tex.width(), width);
            EXPECT_EQ(tex.height(), height);
            EXPECT_EQ(tex.get_internal_format(), row.internal_format);
            EXPECT_EQ(static_cast<size_t>(bytes_per_pixel(row.format, row.type) * width * height), pixels.size());
            EXPECT_EQ(texture_bytes(tex, row.format, row.type, pixels.size()), pixels);
            EXPECT_EQ(test::take_gl_errors(), "");
        }
    }
}

// The layer's own read-back path: a texture attached to a framebuffer, read with read_pixels.
TEST_F(texture_test, renderable_formats_read_back_through_a_framebuffer)
{
    const format_case renderable[] = {
        {"GL_RGBA8", GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4},
        {"GL_RGBA16", GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, 4},
        {"GL_RGBA16F", GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 4},
        {"GL_RGBA32F", GL_RGBA32F, GL_RGBA, GL_FLOAT, 4},
        {"GL_R8", GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1},
        {"GL_RG16F", GL_RG16F, GL_RG, GL_HALF_FLOAT, 2},
        {"GL_R32F", GL_R32F, GL_RED, GL_FLOAT, 1},
        {"GL_RGBA8UI", GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE, 4},
        {"GL_R32I", GL_R32I, GL_RED_INTEGER, GL_INT, 1},
        {"GL_RGB10_A2", GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, 1},
    };
    constexpr int width = 9;
    constexpr int height = 3;
    for (const format_case& row : renderable) {
        SCOPED_TRACE(row.name);
        texture_rectangle tex;
        const std::vector<uint8_t> pixels =
            exact_pattern(row.type, static_cast<size_t>(width * height * row.components), 3);
        tex.put_data(width, height, pixels.data(), row.format, row.internal_format, row.type, false);
        framebuffer target(0, true);
        target.bind();
        target.attach(tex, 0);
        ASSERT_EQ(glCheckFramebufferStatus(GL_READ_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        std::vector<uint8_t> back(pixels.size(), 0xCD);
        read_pixels(0, 0, width, height, back.data(), row.format, row.type);
        target.unbind();
        EXPECT_EQ(back, pixels);
        EXPECT_EQ(test::take_gl_errors(), "");
    }
}

TEST_F(texture_test, a_fresh_handle_has_no_name_until_bound)
{
    texture_rectangle tex;
    EXPECT_FALSE(tex.is_valid());
    EXPECT_EQ(tex.width(), 0);
    EXPECT_EQ(tex.get_internal_format(), GL_RGB);
    EXPECT_FALSE(tex.is_allocated());
    EXPECT_EQ(tex.type(), 4);
    EXPECT_TRUE(tex.is_type(4));
    EXPECT_FALSE(tex.is_type(1));
    tex.bind();
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    EXPECT_TRUE(tex.is_valid());
    EXPECT_EQ(tex.width(), 0);
    EXPECT_NE(tex.get_id(), 0u);
    EXPECT_TRUE(glIsTexture(tex.get_id()));
}

TEST_F(texture_test, format_questions)
{
    texture_rectangle tex;
    tex.override_internal_format(GL_RGB5_A1);
    EXPECT_FALSE(tex.has_alpha());
    EXPECT_TRUE(has_alpha_channel(GL_RGB5_A1));
    tex.override_internal_format(GL_RGBA8UI);
    EXPECT_TRUE(tex.has_alpha());
    EXPECT_FALSE(has_alpha_channel(GL_RGBA8UI));
    EXPECT_FALSE(has_alpha_channel(GL_RGB10_A2));
    EXPECT_TRUE(has_alpha_channel(GL_BGRA));
    EXPECT_TRUE(tex.is_fixed_point_format());
    tex.override_internal_format(GL_RG16F);
    EXPECT_FALSE(tex.is_fixed_point_format());
    EXPECT_TRUE(is_rgba_format(GL_RGBA16F));
    EXPECT_FALSE(is_rgba_format(GL_RGBA8));

    const std::pair<int32_t, int32_t> bits[] = {
        {3, 24},          {GL_LUMINANCE, 24}, {GL_DEPTH_STENCIL, 64}, {GL_RGB4, 12},           {GL_RGB5, 15},
        {GL_RGB10, 30},   {GL_RGB12, 36},     {GL_RGB5_A1, 16},       {GL_R11F_G11F_B10F, 32}, {GL_RGB9_E5, 32},
        {GL_RGBA8UI, 32}, {GL_RGBA32F, 128},  {GL_RGB32I, 96},        {GL_RGB16_SNORM, 48},    {GL_RGB10_A2UI, 32},
        {GL_BGRA, 128},
    };
    for (const auto& [format, expected] : bits)
        EXPECT_EQ(shared_texture::bits_per_texel(format), expected) << format;
    EXPECT_EQ(bytes_per_pixel(GL_BGRA, GL_UNSIGNED_BYTE), 4);
    EXPECT_EQ(bytes_per_pixel(GL_RGB, GL_HALF_FLOAT), 6);
    EXPECT_EQ(bytes_per_pixel(GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV), 4);

    config_singleton::set_menu_setting(36, true);
    EXPECT_EQ(texture::default_internal_format(), GL_RGBA16F);
    config_singleton::set_menu_setting(36, false);
    EXPECT_EQ(texture::default_internal_format(), GL_RGBA);
}

TEST_F(texture_test, refilling_the_same_shape_keeps_the_storage)
{
    const std::vector<uint8_t> first(16 * 8 * 4, 0x11);
    const std::vector<uint8_t> second(16 * 8 * 4, 0x22);
    texture_rectangle tex;
    tex.put_data(16, 8, first.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    const auto storage = tex.storage();
    const uint32_t name = tex.get_id();
    // No pixels and no force: the texels stay as they are.
    tex.put_data(16, 8, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
    EXPECT_EQ(tex.storage(), storage);
    EXPECT_EQ(texture_bytes(tex, GL_RGBA, GL_UNSIGNED_BYTE, first.size()), first);
    tex.put_data(16, 8, second.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    EXPECT_EQ(tex.storage(), storage);
    EXPECT_EQ(tex.get_id(), name);
    EXPECT_EQ(texture_bytes(tex, GL_RGBA, GL_UNSIGNED_BYTE, second.size()), second);
    // ensure_size with the same shape changes nothing either.
    tex.ensure_size(16, 8, GL_RGBA8);
    EXPECT_EQ(texture_bytes(tex, GL_RGBA, GL_UNSIGNED_BYTE, second.size()), second);
}

TEST_F(texture_test, non_positive_sizes_are_refused)
{
    texture_rectangle tex;
    tex.put_data(0, 8, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    tex.put_data(8, -1, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    EXPECT_FALSE(tex.is_valid());
    EXPECT_FALSE(tex.is_allocated());
    texture_3d volume;
    volume.put_data(4, 4, 0, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    EXPECT_FALSE(volume.is_valid());
}

TEST_F(texture_test, volumes_upload_every_slice_and_the_slot_form_one)
{
    constexpr int size = 3 * 2 * 4 * 4;
    std::vector<uint8_t> voxels(size);
    for (int i = 0; i < size; ++i)
        voxels[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 + 1);
    texture_3d volume;
    volume.put_data(3, 2, 4, voxels.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    EXPECT_EQ(volume.depth(), 4);
    EXPECT_EQ(texture_bytes(volume, GL_RGBA, GL_UNSIGNED_BYTE, voxels.size()), voxels);

    // One slice replaced in place.
    const std::vector<uint8_t> slice(3 * 2 * 4, 0xEE);
    volume.put_data(3, 2, 4, 2, 1, slice.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    std::vector<uint8_t> expected = voxels;
    std::copy(slice.begin(), slice.end(), expected.begin() + 2 * 24);
    EXPECT_EQ(texture_bytes(volume, GL_RGBA, GL_UNSIGNED_BYTE, expected.size()), expected);

    texture_3d single;
    single.put_data(3, 2, voxels.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
    EXPECT_EQ(single.depth(), 1);
    EXPECT_EQ(texture_bytes(single, GL_RGBA, GL_UNSIGNED_BYTE, 24),
              std::vector<uint8_t>(voxels.begin(), voxels.begin() + 24));
    EXPECT_EQ(test::take_gl_errors(), "");
}

// A 2 x 2 texture with four colours drawn over a 2 x 2 target: which texel lands in which pixel.
struct draw_case {
    bool flipped;
    bool transposed;
    test::rgba8 bottom_left, bottom_right, top_left, top_right;
};

TEST_F(texture_test, drawn_quads_place_texels_as_flipped_and_transposed_ask)
{
    if (test::gl_core_profile())
        GTEST_SKIP() << "client-array drawing is a compatibility-profile path";
    // Texel rows bottom-up: row 0 = red, green; row 1 = blue, white.
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    const test::rgba8 red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
    const draw_case rectangle_cases[] = {
        {false, false, red, green, blue, white},
        {true, false, blue, white, red, green},
        {false, true, red, blue, green, white},
        {true, true, white, green, blue, red},
    };
    // texture_2d's transposed tables differ from the rectangle's when flipped.
    const draw_case flat_cases[] = {
        {false, false, red, green, blue, white},
        {true, false, blue, white, red, green},
        {false, true, red, blue, green, white},
        {true, true, white, blue, green, red},
    };
    for (int kind = 0; kind < 2; ++kind) {
        for (const draw_case& c : kind == 0 ? rectangle_cases : flat_cases) {
            SCOPED_TRACE(std::string(kind == 0 ? "rectangle" : "2d") + " flipped " + std::to_string(c.flipped) +
                         " transposed " + std::to_string(c.transposed));
            texture_rectangle rectangle;
            texture_2d flat;
            texture& tex = kind == 0 ? static_cast<texture&>(rectangle) : static_cast<texture&>(flat);
            tex.put_data(2, 2, texels, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
            tex.bind();
            glTexParameteri(tex.get_target(), GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(tex.get_target(), GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glBindTexture(tex.get_target(), 0);
            tex.set_flipped(c.flipped);
            test::gl_test_target target(2, 2);
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            glColor4f(1, 1, 1, 1);
            tex.draw(0.0f, 0.0f, 1.0f, 1.0f, true, false, c.transposed);
            EXPECT_EQ(target.pixel(0, 0), c.bottom_left);
            EXPECT_EQ(target.pixel(1, 0), c.bottom_right);
            EXPECT_EQ(target.pixel(0, 1), c.top_left);
            EXPECT_EQ(target.pixel(1, 1), c.top_right);
            EXPECT_EQ(test::take_gl_errors(), "");
        }
    }
}

// A GLSL program that draws the rectangle path's vertex array: attribute 0 positions in the unit
// square, attribute 1 texel coordinates.
GLuint unit_square_program()
{
    const char* vertex_source =
        "#version 330 core\n"
        "layout(location = 0) in vec2 position;\n"
        "layout(location = 1) in vec2 texel;\n"
        "out vec2 coordinate;\n"
        "void main() { coordinate = texel; gl_Position = vec4(position * 2.0 - 1.0, 0.0, 1.0); }\n";
    const char* fragment_source = "#version 330 core\n"
                                  "uniform sampler2DRect image;\n"
                                  "in vec2 coordinate;\n"
                                  "out vec4 colour;\n"
                                  "void main() { colour = texture(image, coordinate); }\n";
    GLuint program = glCreateProgram();
    for (const auto& [type, source] :
         {std::pair{GL_VERTEX_SHADER, vertex_source}, std::pair{GL_FRAGMENT_SHADER, fragment_source}}) {
        GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    return program;
}

// The vertex-array path, the one draw of rectangles on a core-profile context; one vertex array object
// per context.
TEST_F(texture_test, the_vertex_array_draw_feeds_a_glsl_program_in_every_context)
{
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    texture_rectangle tex;
    tex.put_data(2, 2, texels, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
    tex.bind();
    tex.set_parameter(GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    tex.set_parameter(GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    auto draw_and_check = [&] {
        const GLuint program = unit_square_program();
        glUseProgram(program);
        test::gl_test_target target(2, 2);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        tex.set_flipped(true);
        tex.draw_with_vertex_array(0.0f, 0.0f, 1.0f, 1.0f, false, false);
        tex.set_flipped(false);
        EXPECT_FALSE(tex.vertex_array_draw());
        EXPECT_EQ(target.pixel(0, 0), (test::rgba8{0, 0, 255, 255}));
        EXPECT_EQ(target.pixel(1, 1), (test::rgba8{0, 255, 0, 255}));
        glUseProgram(0);
        glDeleteProgram(program);
        EXPECT_EQ(test::take_gl_errors(), "");
    };
    draw_and_check();
    test::texture_gl_worker worker;
    ASSERT_TRUE(worker.has_context());
    worker.run(draw_and_check);
}

TEST_F(texture_test, the_immediate_rectangle_draw_fills_the_callers_primitive)
{
    if (test::gl_core_profile())
        GTEST_SKIP() << "immediate mode is a compatibility-profile path";
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    texture_rectangle tex;
    tex.put_data(2, 2, texels, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
    tex.bind();
    tex.set_parameter(GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    tex.set_parameter(GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    test::gl_test_target target(2, 2);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glColor4f(1, 1, 1, 1);
    glEnable(GL_TEXTURE_RECTANGLE);
    tex.bind();
    glBegin(GL_QUADS);
    tex.draw(0.0f, 0.0f, 1.0f, 1.0f, false, true, false);
    glEnd();
    glDisable(GL_TEXTURE_RECTANGLE);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    EXPECT_EQ(target.pixel(0, 0), (test::rgba8{255, 0, 0, 255}));
    EXPECT_EQ(target.pixel(1, 1), (test::rgba8{255, 255, 255, 255}));
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST_F(texture_test, the_rectangle_texture_matrix_maps_the_unit_square_to_texels)
{
    if (test::gl_core_profile())
        GTEST_SKIP() << "the texture matrix is fixed-function state";
    texture_rectangle tex;
    tex.put_data(640, 480, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    float m[16];
    tex.load_texture_matrix(true);
    glGetFloatv(GL_TEXTURE_MATRIX, m);
    EXPECT_FLOAT_EQ(m[0], 640.0f);
    EXPECT_FLOAT_EQ(m[5], 480.0f);
    EXPECT_FLOAT_EQ(m[13], 0.0f);
    tex.set_flipped(true);
    tex.load_texture_matrix(true);
    glGetFloatv(GL_TEXTURE_MATRIX, m);
    EXPECT_FLOAT_EQ(m[5], -480.0f);
    EXPECT_FLOAT_EQ(m[13], 480.0f); // (0, 0) maps to texel (0, 480)
    tex.reset_texture_matrix();
    glGetFloatv(GL_TEXTURE_MATRIX, m);
    EXPECT_FLOAT_EQ(m[0], 1.0f);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
}

TEST_F(texture_test, read_backs_into_pictures_resize_them_and_refuse_a_wider_format)
{
    test::gl_test_target target(5, 3);
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    picture::picture<uint8_t, 3> colour(2, 2);
    read_pixels_to_picture(0, 0, 5, 3, colour, GL_RGB);
    ASSERT_EQ(colour.width(), 5);
    ASSERT_EQ(colour.size(), 5u * 3u * 3u);
    EXPECT_EQ(colour.get_red(4, 2), 255);
    EXPECT_EQ(colour.get_green(4, 2), 0);
    EXPECT_EQ(colour.get_blue(0, 0), 255);
    picture::picture<uint8_t, 1> grey;
    read_pixels_to_image(1, 1, 2, 2, grey, GL_RED);
    EXPECT_EQ(grey.size(), 4u);
    EXPECT_EQ(grey.get_red(1, 1), 255);
    // Four bytes per pixel into a three-byte picture would write past its end: refused.
    picture::picture<uint8_t, 3> small(1, 1);
    read_pixels_to_picture(0, 0, 5, 3, small, GL_RGBA);
    EXPECT_EQ(small.width(), 1);
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST_F(texture_test, read_gl_buffer_and_cpy_from_tex_copy_pixels)
{
    test::gl_test_target target(6, 4);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    texture_rectangle copy;
    copy.read_gl_buffer(0, 0, 6, 4, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    std::vector<uint8_t> expected;
    for (int i = 0; i < 24; ++i)
        expected.insert(expected.end(), {0, 255, 0, 255});
    EXPECT_EQ(texture_bytes(copy, GL_RGBA, GL_UNSIGNED_BYTE, expected.size()), expected);

    if (!test::gl_core_profile()) {
        std::vector<uint8_t> pattern(6 * 4 * 4);
        for (size_t i = 0; i < pattern.size(); ++i)
            pattern[i] = static_cast<uint8_t>(i * 13);
        texture_rectangle source;
        source.put_data(6, 4, pattern.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
        source.bind();
        source.set_parameter(GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        source.set_parameter(GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        texture_rectangle destination;
        glColor4f(1, 1, 1, 1);
        destination.cpy_from_tex(source);
        EXPECT_EQ(destination.width(), 6);
        EXPECT_EQ(destination.height(), 4);
        EXPECT_EQ(destination.get_internal_format(), GL_RGBA8);
        EXPECT_NE(destination.get_id(), source.get_id());
        EXPECT_EQ(texture_bytes(destination, GL_RGBA, GL_UNSIGNED_BYTE, pattern.size()), pattern);
    }
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST_F(texture_test, an_outside_name_is_wrapped_and_never_deleted)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_RECTANGLE, name);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    {
        texture_rectangle wrapped(GL_RGBA8, name, 4, 4, 1);
        EXPECT_TRUE(wrapped.is_valid());
        EXPECT_TRUE(wrapped.is_allocated());
        EXPECT_EQ(wrapped.get_id(), name);
        texture_rectangle copy = wrapped;
        wrapped.reset();
        EXPECT_FALSE(wrapped.is_valid());
    }
    tex_manager::instance()->gc_release();
    EXPECT_TRUE(glIsTexture(name));
    const auto pending = tex_manager::instance()->pending_deletions();
    EXPECT_EQ(std::count(pending.begin(), pending.end(), name), 0);
    glDeleteTextures(1, &name);
}

TEST_F(texture_test, swap_and_release_texture_pair)
{
    texture_rectangle pair[2];
    pair[0].put_data(4, 4, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    pair[1].set_flipped(true);
    const uint32_t name = pair[0].get_id();
    pair[0].swap(pair[1]);
    EXPECT_FALSE(pair[0].is_valid());
    EXPECT_TRUE(pair[0].is_flipped());
    EXPECT_EQ(pair[1].get_id(), name);
    release_texture_pair(pair);
    EXPECT_FALSE(pair[1].is_valid());
    EXPECT_FALSE(pair[1].is_allocated());
}

} // namespace
} // namespace vesk::gl

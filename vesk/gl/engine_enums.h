#pragma once

// The graphics engine's own names for GL state, translated to GL enums by the engine's translators
// (engine::translate_*_to_gl). Value 0 and values past the last listed have no translation.

#include <cstdint>

namespace vesk::gl {

// Scoped, so that the names do not clash with the texture classes. States 2 to 13 are capabilities (glEnable / glDisable); the others are values a value_keeper reads.
enum class graphic_state : uint32_t {
    blend = 2,
    depth_test = 3,
    line_smooth = 4,
    polygon_smooth = 5,
    point_smooth = 6,
    texture_2d = 7,
    texture_rectangle = 8,
    polygon_offset_line = 9,
    multisample = 10,
    cull_face = 11,
    lighting = 12,
    line_stipple = 13,
    current_color = 15,
    clear_color = 16,
    line_width = 17,
    point_size = 18,
    polygon_mode = 19,
    line_stipple_pattern = 20,
    blend_src = 21,
    blend_dst = 22,
    viewport = 23,
    texture_min_filter = 24,
    texture_mag_filter = 25,
    nearest = 26,
    linear = 27,
};

inline constexpr uint32_t first_capability_state = 2;
inline constexpr uint32_t last_capability_state = 13;

enum class graphic_cull_face_mode : uint32_t { front_and_back = 1, front = 2, back = 3 };

enum class graphic_polygon_mode : uint32_t { point = 1, line = 2, fill = 3 };

enum class graphic_hint_target : uint32_t {
    fragment_shader_derivative = 1,
    texture_compression = 2,
    generate_mipmap = 3,
    perspective_correction = 4,
    point_smooth = 5,
    line_smooth = 6,
    polygon_smooth = 7,
    fog = 8,
};

enum class graphic_hint_mode : uint32_t { dont_care = 1, fastest = 2, nicest = 3 };

} // namespace vesk::gl

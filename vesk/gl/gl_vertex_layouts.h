#pragma once

// The interleaved vertex layouts of the fixed-function drawing: plain records of 32-bit floats with no
// padding, fields in the order of the name (c4f colour r g b a, t2f/t3f texture coordinate, n3f normal,
// v2f/v3f position). Their offsets and sizes are given to GL as pointer offsets and strides. A default
// vertex is what a new client array is filled with: opaque white for the colour layouts, except
// gl_vertex_c4f_n3f_v3f (opaque black); normals default to 0, 0, 1.

namespace vesk::gl {

struct gl_vertex_v2f {
    float x = 0, y = 0;
};

struct gl_vertex_v3f {
    float x = 0, y = 0, z = 0;
};

struct gl_vertex_c4f_v2f {
    float r = 1, g = 1, b = 1, a = 1;
    float x = 0, y = 0;
};

struct gl_vertex_c4f_v3f {
    float r = 1, g = 1, b = 1, a = 1;
    float x = 0, y = 0, z = 0;
};

struct gl_vertex_t2f_v2f {
    float s = 0, t = 0;
    float x = 0, y = 0;
};

struct gl_vertex_t2f_v3f {
    float s = 0, t = 0;
    float x = 0, y = 0, z = 0;
};

struct gl_vertex_t2f_n3f_v3f {
    float s = 0, t = 0;
    float nx = 0, ny = 0, nz = 1;
    float x = 0, y = 0, z = 0;
};

struct gl_vertex_c4f_t2f_v3f {
    float r = 1, g = 1, b = 1, a = 1;
    float s = 0, t = 0;
    float x = 0, y = 0, z = 0;
};

struct gl_vertex_c4f_n3f_v3f {
    float r = 0, g = 0, b = 0, a = 1;
    float nx = 0, ny = 0, nz = 1;
    float x = 0, y = 0, z = 0;
};

struct gl_vertex_c4f_t3f_v3f {
    float r = 1, g = 1, b = 1, a = 1;
    float s = 0, t = 0, p = 0;
    float x = 0, y = 0, z = 0;
};

static_assert(sizeof(gl_vertex_v2f) == 8 && sizeof(gl_vertex_v3f) == 12);
static_assert(sizeof(gl_vertex_c4f_v2f) == 24 && sizeof(gl_vertex_c4f_v3f) == 28);
static_assert(sizeof(gl_vertex_t2f_v2f) == 16 && sizeof(gl_vertex_t2f_v3f) == 20);
static_assert(sizeof(gl_vertex_t2f_n3f_v3f) == 32 && sizeof(gl_vertex_c4f_t2f_v3f) == 36);
static_assert(sizeof(gl_vertex_c4f_n3f_v3f) == 40 && sizeof(gl_vertex_c4f_t3f_v3f) == 40);

} // namespace vesk::gl

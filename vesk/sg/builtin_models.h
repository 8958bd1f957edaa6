#pragma once

// The built-in shapes the model library always holds, registered at every reload before the model files:
// surfaces to project on and empty placeholder models for the kinds that draw themselves.
//
//   name                    shape   name                    shape
//   "Null"                  35      "Pyramid"               28
//   "Circle"                26      "Sphere"                29
//   "Cone"                  23      "Virtual Projector"     32
//   "Cube"                  0       "Projector"             32
//   "Cube Full"             24      "Camera"                32
//   "Cylinder"              25      "Moving Light"          32
//   "Hemisphere"            5       "Particle System"       36
//   "Hemisphere ISO"        9       "Depth Sensor"          38
//   "Hemisphere LOLLY"      10      "Depth Sensor Mesher"   39 (the tables of 24)
//   "Plane"                 27      "Corvax"                31
//                                   "LED Processor"         34
//                                   "Automation"            37
// Shapes 31, 32, 34 to 38 have no tables: their models are empty. Shapes 4 (curved screen) and 13 (flat
// grid) are not registered; the scene effects read their tables by id.
//
// A shape is four tables: positions (x, y, z), normals, texture coordinates (u, v) and triangles of nine
// indices (three vertices, three normals, three texture coordinates, each in corner order), wound
// counter-clockwise seen from the side the normals point to. The room corner (0) and the flat grid's
// faces (13) are fixed tables; the other shapes are generated once to their counts, extents, segment
// counts, normal style and texture layout.
//
// Threads: the tables are built once behind a static initialisation and only read afterwards.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk::sg {

struct builtin_shape {
    std::vector<float> positions; // 3 per vertex
    std::vector<float> normals;   // 3 per normal
    std::vector<float> texcoords; // 2 per texture coordinate
    std::vector<int32_t> faces;   // 9 per triangle
};

// The tables of a shape id; empty tables for an id without any.
const builtin_shape& get_builtin_shape(int shape_id);

struct builtin_model_entry {
    const char* name;
    int shape_id;
};

// A new model of the shape: vertices, normals, texture coordinates (u, v, 0), the triangles with their
// corner wedges, and its bounding box; empty for a shape without tables.
class model_3d;
std::shared_ptr<model_3d> build_builtin_model(int shape_id);

// In registration order.
const std::vector<builtin_model_entry>& get_builtin_model_entries();

} // namespace vesk::sg

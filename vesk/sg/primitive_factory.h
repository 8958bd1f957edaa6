#pragma once

// Making primitives: by kind code and name, by display name (as the editor and the model library name them), and
// as a copy of an existing primitive of any kind. The factory only constructs: no id, no parent, no
// registration with a scene (the callers do that). scene_graph::create_primitive and
// scene_graph::create_primitive_by_name are these calls.
//
// Codes are the kind numbers of primitive.h plus virtual_projector_code (15: a virtual camera shown as a
// virtual projector, yellow). Display names ("LED Processor", "Virtual Camera", "Virtual Projector",
// "Projector", "Camera", "Moving Light", "Varnix", "Corvax", "Particle System", "Depth Sensor",
// "Depth Sensor Mesher", "Null", "Automation", "Curve", "Measurement") are compared exactly; any other name
// makes an object showing the library model of that name.
//
// Registration hook: every code has a built-in maker. A component that brings the full behaviour of a kind
// later (stage automation, camera tracking, depth sensors, importers) registers its own maker and copier for
// that code at start-up, before any scene is read; the last registration wins. Copies of the Corvax and
// automation primitives are refused (one of each per scene), whoever makes them.
//
// Threads: registration at start-up on the main thread; creation on the main thread (the registry is not
// locked).

#include "vesk/sg/primitive.h"

#include <functional>
#include <memory>
#include <string>

namespace vesk::sg {

namespace primitive_factory {

// Makes a primitive of the code with the name as model name and label.
using maker = std::function<std::shared_ptr<primitive>(const std::string& name)>;
// Copies a primitive whose type() is the code.
using copier = std::function<std::shared_ptr<primitive>(const primitive& source)>;

// Replaces the maker (and, when given, the copier) of a code 0 .. 15.
void register_kind(int code, maker make, copier copy = nullptr);
// Puts the built-in makers back (for tests).
void reset_registrations();

// Null, with the error "scene_graph::create_primitive : could not create primitive" (module "scene_graph"),
// for a code outside 0 .. 15.
std::shared_ptr<primitive> create(int code, const std::string& name);
// The code of a display name (0 for any name that is not one).
int code_of_display_name(const std::string& name);
std::shared_ptr<primitive> create_by_name(const std::string& name);
// A copy of the source's class with every field; null for a null source, a Corvax or automation primitive
// (warnings as the scene editor knows them) or an unknown code.
std::shared_ptr<primitive> copy(const primitive* source);

} // namespace primitive_factory

} // namespace vesk::sg

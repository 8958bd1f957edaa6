// The render bodies of the other primitive kinds (primitive_render.h).

#include "vesk/sg/primitive_render.h"

#include "vesk/sg/corvax_primitive.h"
#include "vesk/sg/curve_primitive.h"
#include "vesk/sg/depth_sensor_mesher.h"
#include "vesk/sg/depth_sensor_primitive.h"
#include "vesk/sg/measurement_primitive.h"
#include "vesk/sg/particle_system_primitive.h"

namespace vesk::sg {

void corvax_primitive::render(const render_parameters&) {}
void curve_primitive::render(const render_parameters&) {}
void measurement_primitive::render(const render_parameters&) {}
void depth_sensor_mesher::render(const render_parameters&) {}
void depth_sensor_primitive::render(const render_parameters&) {}
void particle_system_primitive::render(const render_parameters&) {}

} // namespace vesk::sg

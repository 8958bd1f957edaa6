#pragma once

// The factory's entries for the kinds built on `object` and on the depth sensor (internal to the scene
// component; primitive_factory_objects.cpp).

#include "vesk/sg/primitive_factory.h"

namespace vesk::sg::primitive_factory {

struct kind_entry {
    maker make;
    copier copy;
};

namespace object_kinds {
kind_entry object_entry();
kind_entry particle_system_entry();
kind_entry depth_sensor_entry();
kind_entry depth_sensor_mesher_entry();
} // namespace object_kinds

} // namespace vesk::sg::primitive_factory

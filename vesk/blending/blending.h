#pragma once

// The blending component: the blending data of projectors and of the scene.
//
// Index (one header per class)
//   blending_parameters_data.h .. blending_parameters_data: one projector's ramp, gain, gamma, black level;
//                                 <blending_parameters_data>
//   blending_tools.h ............ blending_options (the scene's switches, <blending_options>),
//                                 get_blending_type_name, the blending method numbers
//   blending_interface.h ........ blending_interface: the mask-blending cache and resources plus the options;
//                                 <bi>
//
// The lookup of a projector's blending parameters (fixture preset first, then the scene preset's entry) is
// sg_animation_key_interface::get_blending_parameters in vesk/sg, which knows the scene.

#include "vesk/blending/blending_interface.h"
#include "vesk/blending/blending_parameters_data.h"
#include "vesk/blending/blending_tools.h"

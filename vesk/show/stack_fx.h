#pragma once

// An FX Stack clip's effect stack is the effects framework's stack (vesk/media/fx/stack_fx.h): the clip state
// owns one while its clip type is 3, reads and writes it inside its <fxs> element, and its layer draws it
// every frame with the clip's source layers as inputs.

#include "vesk/media/fx/stack_fx.h"

namespace vesk::show {

using stack_fx = media::fx::stack_fx;

} // namespace vesk::show

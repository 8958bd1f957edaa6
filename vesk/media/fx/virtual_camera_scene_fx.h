#pragma once

// The scene effect of virtual-projector clips, registered as "Rudarar": renders the scene through one
// virtual projector into the bound framebuffer, with the clip's source picture as input 0. Declared here
// with the settings the layer render hands it; the scene effects build the class and register it. Until
// then the factory answers none for the name and a virtual-projector clip draws nothing.
//
// Threads: the thread that draws the show.

#include "vesk/media/fx/light_fx.h"

#include <cstdint>

namespace vesk::media::fx {

class virtual_camera_scene_fx : public light_fx {
public:
    static constexpr const char* registered_fx_name = "Rudarar";

    using light_fx::light_fx;

    // Each assigns its field only. The 3D model is the screen's; the camera is the virtual projector's.
    virtual void set_screen_id(int32_t screen_id) = 0;
    virtual void set_virtual_camera(int32_t projector_id) = 0;
    virtual void set_world_transform(bool on) = 0;
    virtual void set_use_shadows(bool on) = 0;
    virtual void set_normal_shading(double amount) = 0;
    virtual void set_inner_fade(double amount) = 0;
    virtual void set_outer_fade(double amount) = 0;
};

} // namespace vesk::media::fx

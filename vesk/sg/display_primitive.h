#pragma once

// The display behaviour of virtual cameras and projectors (virtual_camera.h, projector.h) that goes beyond
// their fields: the setters that keep the primitive and its view in step, the display kinds with their
// defaults, projector arrays, and a moving light's pan and tilt sent to its DMX fixture. The member
// operations are declared with their classes and defined in display_primitive.cpp.
//
// In step: a display's translation, rotation and scale setters run the primitive's setter and then move the
// current view (get_view_control) the same way; the scale's z is the length of the view's frustum pyramid,
// never below 0.01. set_from_view goes the other way: the view's pose becomes the primitive's translation and
// Euler angles (rotating X, Y, Z) without writing the view back or laying out the array.
//
// Arrays (projector_array, "<pda>"): a projector with `aw` x `ah` cells places its children, in child order,
// on the cells around its own centre cell, on a grid (modes 0 and 1), a circle (2) or an arc (3) in its own
// frame; each child then looks at the common target (`alt`) or straight ahead, takes its pose from its view
// and lays out its own array. A child count that does not fill the cells exactly moves nothing.
//
// DMX: dmx_fixture_control is the scene model's door to the DMX manager for moving lights. The DMX manager
// registers itself when it starts; until then a moving light's pan and tilt go nowhere (logged once).
//
// Threads: the scene thread for the display operations; the DMX registration is guarded, the control's own
// operations are the DMX manager's to guard.

#include "vesk/sg/primitive.h"

#include <cstdint>
#include <memory>

namespace vesk::sg {

class dmx_fixture_control {
public:
    virtual ~dmx_fixture_control() = default;
    // The fixture's pan and tilt ranges in its own DMX units; outputs untouched for an unknown id.
    virtual void get_fixture_pan_tilt_range(int32_t fixture_id, double& pan_min, double& pan_max, double& tilt_min,
                                            double& tilt_max) = 0;
    virtual void set_fixture_pan(int32_t fixture_id, double value) = 0;
    virtual void set_fixture_tilt(int32_t fixture_id, double value) = 0;

    // The registered control, or null.
    static std::shared_ptr<dmx_fixture_control> instance();
    // Replaces the registered control (null unregisters).
    static void set_instance(std::shared_ptr<dmx_fixture_control> control);
};

// Sends normalised pan and tilt (each clamped to 0 .. 1, then scaled to the fixture's range) to the fixture of
// the primitive's current projector key. Nothing without a projector key or without a registered control.
void set_fixture_pan_tilt(const primitive& p, double pan, double tilt);

} // namespace vesk::sg

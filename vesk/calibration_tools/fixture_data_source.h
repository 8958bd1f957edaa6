#pragma once

#include <cstdint>
#include <memory>

namespace vesk::calibration_tools {

// What the calibration of a DMX moving light needs to know about the fixture: the ranges and present
// angles of its pan and tilt controls and how they are inverted. The DMX manager registers itself
// as the source when it starts; until then (and in tests without DMX) there is none, and the fixture
// calibration reports that it cannot run.
// Threads: the registration is guarded; the source's own operations take the fixture mutex.
class fixture_data_source {
public:
    virtual ~fixture_data_source() = default;

    // --- required
    // Ranges in degrees (0 and 65535 when a control is absent); outputs untouched for an unknown id.
    virtual void get_fixture_pan_tilt_range(int32_t fixture_id, double& pan_min, double& pan_max, double& tilt_min,
                                            double& tilt_max) = 0;
    // Present angles in degrees; 0 for an unknown id.
    virtual double get_fixture_pan(int32_t fixture_id) = 0;
    virtual double get_fixture_tilt(int32_t fixture_id) = 0;
    // The invert flags of the pan and tilt controls; false when absent.
    virtual bool is_fixture_pan_inverted(int32_t fixture_id) = 0;
    virtual bool is_fixture_tilt_inverted(int32_t fixture_id) = 0;
    // The head-model flag that reverses the direction of pan (clockwise panning).
    virtual bool is_fixture_pan_reversed(int32_t fixture_id) = 0;

    // The registered source, or null.
    static std::shared_ptr<fixture_data_source> instance();
    // Replaces the registered source (null unregisters).
    static void set_instance(std::shared_ptr<fixture_data_source> source);
};

} // namespace vesk::calibration_tools

#pragma once

// Shared fixtures of the calibration interface tests: a synthetic camera and log inspection.

#include "vesk/calibration/projection_model.h"
#include "vesk/calibration_tools/calibration_3d_interface.h"
#include "vesk/core/log_manager.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vesk::calibration_tools::test {

// Remembers the newest log entry, so that a test looks only at what it caused.
class log_watch {
public:
    log_watch()
    {
        for (const log_entry& entry : log_manager::instance()->messages())
            if (entry.id > last_id_)
                last_id_ = entry.id;
    }
    // Entries logged since construction at `level` whose text contains `text`.
    int count(int32_t level, const std::string& text) const
    {
        int found = 0;
        for (const log_entry& entry : log_manager::instance()->messages())
            if (entry.id > last_id_ && entry.level == level && entry.text.find(text) != std::string::npos)
                ++found;
        return found;
    }

private:
    int64_t last_id_ = -1;
};

// A camera 5 units in front of the origin looking along +z, focal 1.2, aspect 1.1, centred slightly off.
inline calibration::projection_model synthetic_camera()
{
    return calibration::projection_model(1.1, 1.2, 0.0, calibration::vector2{{0.02, -0.03}}, calibration::vector2{},
                                         calibration::matrix3::identity(), calibration::vector3{{0.1, -0.2, 5.0}});
}

// Points spread in a box in front of the synthetic camera (not on one plane), and their images.
inline std::vector<vector3> box_points()
{
    return {vector3{{-1.0, -1.0, 0.0}}, vector3{{1.0, -1.0, 0.5}}, vector3{{1.0, 1.0, 0.0}},
            vector3{{-1.0, 1.0, -0.5}}, vector3{{0.0, 0.0, 1.0}},  vector3{{0.5, -0.5, -1.0}},
            vector3{{-0.5, 0.5, 0.7}},  vector3{{0.3, 0.8, -0.2}}};
}

inline std::vector<vector3> flat_points()
{
    return {vector3{{-1.0, -1.0, 0.0}}, vector3{{1.0, -1.0, 0.0}}, vector3{{1.0, 1.0, 0.0}},
            vector3{{-1.0, 1.0, 0.0}},  vector3{{0.2, 0.3, 0.0}},  vector3{{-0.4, 0.6, 0.0}}};
}

inline std::vector<vector3> images_of(const calibration::projection_model& camera, const std::vector<vector3>& points)
{
    std::vector<vector3> images;
    for (const vector3& p : points) {
        const calibration::vector2 image = camera.project(p);
        images.push_back(vector3{{image[0], image[1], 1.0}});
    }
    return images;
}

// An interface holding the points with their exact images, all active and calibrated.
inline calibration_3d_interface calibrated_interface(const std::vector<vector3>& points)
{
    calibration_3d_interface calibration;
    calibration.set_correspondences(points, images_of(synthetic_camera(), points),
                                    std::vector<bool>(points.size(), true), false, true, false);
    return calibration;
}

inline double distance(const vector3& a, const vector3& b)
{
    return (a - b).length();
}

} // namespace vesk::calibration_tools::test

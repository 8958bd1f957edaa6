#pragma once

#include "vesk/calibration/homography_estimator.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace vesk::calibration_tools {

// The planar counterpart of the 3D calibration interface: a grid of source points in the unit square,
// the destination each should move to, an active flag per point and the homography that maps the
// active sources onto their destinations (a corner-pin warp drives one with a 2 x 2 grid).
// Grid points run column by column, each column from y = 0 to y = 1; a new grid is inactive.
// Invariant: the three lists have one length; operations that find otherwise report it.
// Threads: a plain value; used by the thread of its owner.
class calibration_2d_interface {
public:
    // The largest grid side init_grid accepts.
    static constexpr int max_grid_side = 1024;

    // `file_name` defaults to "points_2d.dat". With `load` the point file is read; without it, or when
    // it cannot be read, the 4 x 4 grid is built.
    explicit calibration_2d_interface(bool load = false, const std::string& file_name = "");

    const calibration::homography_result& get_homography() const { return homography; }
    // Inverse of the homography matrix (zeros when singular).
    calibration::matrix3 get_inverse_homography() const;
    bool get_has_homography() const { return has_homography; }
    bool is_computed() const { return has_homography; }

    const std::vector<calibration::vector2>& get_source_points() const { return source_points_; }
    const std::vector<calibration::vector2>& get_destination_points() const { return destination_points_; }
    const std::vector<bool>& get_active_point_flags() const { return active_point_flags_; }
    const calibration::vector2& get_centroid_offset() const { return centroid_offset; }
    int get_current_point() const { return current_point; }
    int get_grid_columns() const { return grid_columns; }
    int get_grid_rows() const { return grid_rows; }
    const std::string& get_file_name() const { return file_name; }

    void set_current_point_wrapped(int index);
    // Stores the current point's destination (nothing when out of range); with `recompute`, the homography.
    void set_current_destination(const calibration::vector2& point, bool recompute);
    // With more than three active points, first moves the current destination onto the homography's
    // image of the current source; then sets or clears the current point's flag.
    void set_current_point_active(bool active);
    // From the active points: with four or more, the centroid offset and the homography.
    void compute_homography();
    void compute() { compute_homography(); }

    // Rebuilds the grid: columns x rows points, inactive, current point 0, identity homography. A side of 1
    // sits at 0.5; a side below 1 gives no points; a side above max_grid_side is refused (logged).
    void init_grid(int columns, int rows);

    // Reads `file_name`: the count n, n source pairs, n destination pairs, n flags (0 or 1). A missing
    // file is reported on standard error; a damaged one (count beyond what the file holds, a value that
    // is not a number or not finite, a flag other than 0 or 1, a short file) is refused with a logged
    // error. Either way the result is false and nothing changes.
    bool load_points_file();
    // The same reading from a stream; `byte_count` (when not negative) bounds the count.
    bool load_points(std::istream& in, int64_t byte_count);

private:
    std::string file_name;
    std::vector<calibration::vector2> source_points_;
    std::vector<calibration::vector2> destination_points_;
    std::vector<bool> active_point_flags_;
    calibration::vector2 centroid_offset{};
    int32_t grid_columns = 4;
    int32_t grid_rows = 4;
    bool has_homography = false;
    calibration::homography_result homography;
    int32_t current_point = 0;
};

} // namespace vesk::calibration_tools

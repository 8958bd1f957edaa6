#include "vesk/calibration_tools/calibration_2d_interface.h"

#include "vesk/calibration_tools/text_token_reader.h"
#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/math/matrix_functions.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>

namespace vesk::calibration_tools {

calibration_2d_interface::calibration_2d_interface(bool load, const std::string& name)
    : file_name(name.empty() ? std::string("points_2d.dat") : name)
{
    if (!load || !load_points_file())
        init_grid(4, 4);
}

calibration::matrix3 calibration_2d_interface::get_inverse_homography() const
{
    return math::inverse_3x3(homography.h);
}

void calibration_2d_interface::set_current_point_wrapped(int index)
{
    const int n = static_cast<int>(destination_points_.size());
    current_point = index;
    if (current_point >= n)
        current_point = 0;
    else if (current_point < 0)
        current_point = n - 1;
}

void calibration_2d_interface::set_current_destination(const calibration::vector2& point, bool recompute)
{
    VESK_ASSERT(source_points_.size() == destination_points_.size());
    VESK_ASSERT(current_point >= 0);
    if (current_point < 0 || current_point >= static_cast<int>(destination_points_.size()))
        return;
    destination_points_[static_cast<size_t>(current_point)] = point;
    if (recompute)
        compute_homography();
}

void calibration_2d_interface::set_current_point_active(bool active)
{
    // Both checks are reported; the point is still switched when it lies inside every list.
    VESK_ASSERT(source_points_.size() == destination_points_.size());
    VESK_ASSERT(source_points_.size() == active_point_flags_.size());
    if (current_point < 0 || static_cast<size_t>(current_point) >= source_points_.size() ||
        static_cast<size_t>(current_point) >= destination_points_.size() ||
        static_cast<size_t>(current_point) >= active_point_flags_.size())
        return;
    const size_t index = static_cast<size_t>(current_point);
    if (std::count(active_point_flags_.begin(), active_point_flags_.end(), true) > 3) {
        const calibration::matrix3& h = homography.h;
        const double x = source_points_[index][0];
        const double y = source_points_[index][1];
        const double w = h(2, 0) * x + h(2, 1) * y + h(2, 2);
        const double mapped_x = (h(0, 0) * x + h(0, 1) * y + h(0, 2)) / w;
        const double mapped_y = (h(1, 0) * x + h(1, 1) * y + h(1, 2)) / w;
        if (std::isfinite(mapped_x) && std::isfinite(mapped_y))
            destination_points_[index] = calibration::vector2{{mapped_x, mapped_y}};
    }
    active_point_flags_[index] = active;
}

void calibration_2d_interface::compute_homography()
{
    VESK_ASSERT(source_points_.size() == destination_points_.size());
    VESK_ASSERT(source_points_.size() == active_point_flags_.size());
    const size_t n = std::min({source_points_.size(), destination_points_.size(), active_point_flags_.size()});
    calibration::homography_points points;
    calibration::vector2 sum{};
    for (size_t i = 0; i < n; ++i) {
        if (!active_point_flags_[i])
            continue;
        points.source[i] = calibration::vector3{{source_points_[i][0], source_points_[i][1], 0.0}};
        points.target[i] = calibration::vector3{{destination_points_[i][0], destination_points_[i][1], 0.0}};
        sum += source_points_[i];
    }
    const size_t count = points.source.size();
    if (count <= 3)
        return;
    centroid_offset =
        calibration::vector2{{sum[0] / static_cast<double>(count) - 0.5, sum[1] / static_cast<double>(count) - 0.5}};
    calibration::homography_estimator estimator;
    homography = estimator.estimate(points);
    has_homography = true;
}

void calibration_2d_interface::init_grid(int columns, int rows)
{
    if (columns > max_grid_side || rows > max_grid_side) {
        log_error << log_module("calibration_tools") << "calibration_2d_interface::init_grid : a grid of " << columns
                  << " x " << rows << " points is too large (at most " << max_grid_side
                  << " per side); the grid is left as it was." << log_end();
        return;
    }
    source_points_.clear();
    destination_points_.clear();
    active_point_flags_.clear();
    grid_columns = columns;
    grid_rows = rows;
    current_point = 0;
    homography.h = calibration::matrix3::identity();
    auto coordinate = [](int index, int count) {
        return count == 1 ? 0.5 : static_cast<double>(index) / static_cast<double>(count - 1);
    };
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j) {
            const calibration::vector2 point{{coordinate(i, columns), coordinate(j, rows)}};
            source_points_.push_back(point);
            destination_points_.push_back(point);
            active_point_flags_.push_back(false);
        }
}

bool calibration_2d_interface::load_points_file()
{
    std::ifstream file(file_name);
    if (!file) {
        std::cerr << "error: \nunable to find file : " << file_name << std::endl;
        return false;
    }
    std::error_code error;
    const auto size = std::filesystem::file_size(file_name, error);
    return load_points(file, error ? -1 : static_cast<int64_t>(size));
}

bool calibration_2d_interface::load_points(std::istream& in, int64_t byte_count)
{
    text_token_reader reader(in);
    std::string token;
    std::string failure;
    auto next_number = [&](double& value) {
        if (!reader.next(token)) {
            failure = "the file ends early";
            return false;
        }
        if (reader.too_long() || !parse_double(token, value) || !std::isfinite(value)) {
            failure = "\"" + token + "\" is not a finite number";
            return false;
        }
        return true;
    };

    std::vector<calibration::vector2> sources;
    std::vector<calibration::vector2> destinations;
    std::vector<bool> flags;
    int32_t n = 0;
    if (!reader.next(token) || reader.too_long() || !parse_int32(token, n) || n < 0) {
        failure = "the point count is missing or not a count";
    } else if (byte_count >= 0 && static_cast<int64_t>(n) * 10 > byte_count) {
        // Each point takes five values of at least one character and a separator.
        failure = "the count " + std::to_string(n) + " is more than the file holds";
    } else {
        for (auto* list : {&sources, &destinations}) {
            for (int32_t i = 0; i < n && failure.empty(); ++i) {
                calibration::vector2 point;
                if (next_number(point[0]) && next_number(point[1]))
                    list->push_back(point);
            }
        }
        for (int32_t i = 0; i < n && failure.empty(); ++i) {
            bool flag = false;
            if (!reader.next(token) || reader.too_long() || !parse_bool(token, flag))
                failure = "a point's flag is not 0 or 1";
            else
                flags.push_back(flag);
        }
    }
    if (!failure.empty()) {
        log_error << log_module("calibration_tools") << "calibration_2d_interface::load_points_file : " << file_name
                  << " was refused (" << failure << "); the points are left as they were. Correct or delete the file."
                  << log_end();
        return false;
    }
    source_points_ = std::move(sources);
    destination_points_ = std::move(destinations);
    active_point_flags_ = std::move(flags);
    current_point = 0;
    compute_homography();
    return true;
}

} // namespace vesk::calibration_tools

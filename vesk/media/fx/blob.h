#pragma once

// The records that carry detected blobs between effects.
//
// blob_info: one blob found in an image (by the blob extractor and tracker), kept in lists by the blob
// tracking effect and every blob effect (blob_fx.h). blob_point: one element of an fx_data_blob, the form in
// which blob positions leave an effect and enter it from the node graph.
//
// Coordinates: normalised image coordinates 0..1, x from the left edge, y from the bottom row (y grows
// upwards, as in the effects' drawing space); without normalisation positions are pixels and area square
// pixels.
//
// Both records are values: copying a blob_info copies its inflection points too. A blob list keeps its
// order when an element is removed.
//
// Threads: plain values.

#include "vesk/math/vector/vector.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vesk::media::fx {

// A contour point where the mean contour direction before and after differs by more than the extractor's
// minimum angle; x and y always normalised, angle the contour direction there in radians.
struct blob_inflection_point {
    double x = 0;
    double y = 0;
    double angle = 0;
    bool operator==(const blob_inflection_point&) const = default;
};

struct blob_info {
    int32_t id = -1; // -1 from the extractor; the tracker's persistent ids count from 1
    int32_t age = 0; // consecutive frames the tracker matched the blob
    math::vector<2, double> center{};
    double area = 0; // bounding box area / image pixel count
    double contour_length = 0;
    double contour_ratio = 0; // contour points / bounding box perimeter
    double speed = 0;         // length of velocity
    math::vector<2, double> velocity{};
    std::array<double, 16> direction_histogram{}; // 16 bins of 22.5 degrees
    double histogram_asymmetry = 0;
    std::vector<blob_inflection_point> inflection_points;
    math::vector<2, double> min_x_point{};
    math::vector<2, double> max_x_point{};
    math::vector<2, double> min_y_point{};
    math::vector<2, double> max_y_point{};

    bool operator==(const blob_info& other) const = default;
};

using blob_list = std::vector<blob_info>;

struct blob_point {
    double x = 0;
    double y = 0;
    double z = 0; // 0 for points made by image effects
    int32_t id = 0;
    double value = 0; // a scalar that travels with the point (a size, for instance)
    bool operator==(const blob_point&) const = default;
};

// Removes the blob at index; the following blobs move up by one. False (nothing changes) when index is
// past the end.
bool remove_blob(blob_list& blobs, size_t index);

} // namespace vesk::media::fx

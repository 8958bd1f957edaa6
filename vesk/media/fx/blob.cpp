#include "vesk/media/fx/blob.h"

namespace vesk::media::fx {

namespace {

bool same(const math::vector<2, double>& a, const math::vector<2, double>& b)
{
    return a[0] == b[0] && a[1] == b[1];
}

} // namespace

bool blob_info::operator==(const blob_info& other) const
{
    return id == other.id && age == other.age && same(center, other.center) && area == other.area &&
           contour_length == other.contour_length && contour_ratio == other.contour_ratio && speed == other.speed &&
           same(velocity, other.velocity) && direction_histogram == other.direction_histogram &&
           histogram_asymmetry == other.histogram_asymmetry && inflection_points == other.inflection_points &&
           same(min_x_point, other.min_x_point) && same(max_x_point, other.max_x_point) &&
           same(min_y_point, other.min_y_point) && same(max_y_point, other.max_y_point);
}

bool remove_blob(blob_list& blobs, size_t index)
{
    if (index >= blobs.size())
        return false;
    blobs.erase(blobs.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

} // namespace vesk::media::fx

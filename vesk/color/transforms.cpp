#include "vesk/color/transforms.h"

#include "vesk/color/chromaticities.h"
#include "vesk/core/assert.h"
#include "vesk/math/matrix_functions.h"

namespace vesk::color {

namespace transforms_detail {

// The Bradford cone-response matrix and its published inverse (stored, not computed).
const matrix3f bradford{{0.8951f, 0.2664f, -0.1614f, -0.7502f, 1.7135f, 0.0367f, 0.0389f, -0.0685f, 1.0296f}};
const matrix3f bradford_inverse{
    {0.9869929f, -0.1470543f, 0.1599627f, 0.4323053f, 0.5183603f, 0.0492912f, -0.0085287f, 0.0400428f, 0.9684867f}};

struct colorspace_matrices {
    matrix3f rgb_to_xyz;
    matrix3f xyz_to_rgb;
};

colorspace_matrices make_matrices(const matrix3f& rgb_to_xyz)
{
    return {rgb_to_xyz, math::inverse_3x3f(rgb_to_xyz)};
}

// RGB-to-XYZ of each primaries set, and their inverses, computed once.
const colorspace_matrices& matrices_of(primaries p)
{
    static const colorspace_matrices identity{matrix3f::identity(), matrix3f::identity()};
    static const colorspace_matrices rec_709 = make_matrices(
        {{0.412453f, 0.35758f, 0.180423f, 0.212671f, 0.71516f, 0.072169f, 0.019334f, 0.119193f, 0.950227f}});
    static const colorspace_matrices rec_601_625 = make_matrices(
        {{0.430554f, 0.34155f, 0.178352f, 0.222004f, 0.706655f, 0.071341f, 0.020182f, 0.129553f, 0.939322f}});
    static const colorspace_matrices rec_601_525 = make_matrices(
        {{0.393521f, 0.365258f, 0.191677f, 0.212376f, 0.70106f, 0.086564f, 0.018739f, 0.111934f, 0.958385f}});
    static const colorspace_matrices aces_ap0 =
        make_matrices({{0.9525524f, 0.0f, 0.0000936786f, 0.3439665f, 0.7281661f, -0.07213254f, 0.0f, 0.0f, 1.008825f}});
    static const colorspace_matrices aces_ap1 =
        make_matrices({{0.6624542f, 0.1340042f, 0.1561877f, 0.2722287f, 0.6740817f, 0.05368952f, -0.00557465f,
                        0.004060734f, 1.010339f}});
    switch (p) {
    case primaries::rec_709: return rec_709;
    case primaries::rec_601_625: return rec_601_625;
    case primaries::rec_601_525: return rec_601_525;
    case primaries::aces_ap0: return aces_ap0;
    case primaries::aces_ap1: return aces_ap1;
    default: return identity;
    }
}

} // namespace transforms_detail

matrix3f bradford_adaptation(primaries source, primaries destination)
{
    if (source == destination)
        return matrix3f::identity();

    const auto source_white = chromaticities::from_primaries(source).white();
    const auto destination_white = chromaticities::from_primaries(destination).white();
    // An unknown primaries value (already reported) has the white point (0, 0); adapting from or to
    // it would fill the matrix with infinities, so the colours are left as they are.
    if (source_white.y() == 0.0f || destination_white.y() == 0.0f)
        return matrix3f::identity();

    const auto to_xyz = [](const chromaticities::point& white) {
        return math::vector<3, float>{{white.x() / white.y(), 1.0f, (1.0f - white.x() - white.y()) / white.y()}};
    };
    const math::vector<3, float> source_response = transforms_detail::bradford * to_xyz(source_white);
    const math::vector<3, float> destination_response = transforms_detail::bradford * to_xyz(destination_white);

    matrix3f scale;
    for (int i = 0; i < 3; ++i)
        scale(i, i) = source_response[i] == 0.0f ? 0.0f : destination_response[i] / source_response[i];
    return transforms_detail::bradford_inverse * scale * transforms_detail::bradford;
}

matrix3f get_colorspace_matrix(colorspace src, colorspace dst)
{
    if (src == dst)
        return matrix3f::identity();
    if (!VESK_ASSERT(colorspace::begin <= src && src < colorspace::end && colorspace::begin <= dst &&
                     dst < colorspace::end))
        return matrix3f::identity();

    const primaries source_primaries = colorspace_primaries(src);
    const primaries destination_primaries = colorspace_primaries(dst);
    const matrix3f& rgb_to_xyz = transforms_detail::matrices_of(source_primaries).rgb_to_xyz;
    const matrix3f& xyz_to_rgb = transforms_detail::matrices_of(destination_primaries).xyz_to_rgb;
    return xyz_to_rgb * bradford_adaptation(source_primaries, destination_primaries) * rgb_to_xyz;
}

matrix3f build_conversion_matrix(colorspace source, colorspace destination)
{
    return get_colorspace_matrix(source, destination);
}

const matrix3f& get_conversion_matrix(matrix3f& out, colorspace source, colorspace destination)
{
    out = get_colorspace_matrix(source, destination);
    return out;
}

} // namespace vesk::color

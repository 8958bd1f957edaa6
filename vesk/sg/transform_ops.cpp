// Transformation operations (transform_ops.h).

#include "vesk/sg/transform_ops.h"

#include "vesk/sg/primitive.h"

namespace vesk::sg {

void set_scale_axis(primitive& p, int axis, double value, bool to_key, bool uniform)
{
    vector3 scale = p.get_scale_abs();
    if (uniform) {
        const double difference = value - scale[axis];
        for (int i = 0; i < 3; ++i)
            if (i != axis)
                scale[i] += difference;
    }
    scale[axis] = value;
    p.set_scale_abs(scale, to_key);
}

vector3 project_point(const matrix4& m, const vector3& p)
{
    double r[4];
    for (int row = 0; row < 4; ++row)
        r[row] = m(row, 0) * p[0] + m(row, 1) * p[1] + m(row, 2) * p[2] + m(row, 3);
    return vector3{{r[0] / r[3], r[1] / r[3], r[2] / r[3]}};
}

double squared_length(const vector3& v)
{
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}

} // namespace vesk::sg

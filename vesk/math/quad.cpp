#include "vesk/math/quad.h"

#include "vesk/core/assert.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>
#include <sstream>

namespace vesk::math {

quad::quad() : vertices_{{{0.0, 0.0}}, {{0.0, 1.0}}, {{1.0, 1.0}}, {{1.0, 0.0}}} {}

vector<2, double> quad::vertex(int indice) const
{
    // clang-format off
    if (!VESK_ASSERT(indice >= 0 && indice < static_cast< int >( vertices_.size() )))
        return {};
    // clang-format on
    return vertices_[static_cast<size_t>(indice)];
}

void quad::set_vertex(int indice, const vector<2, double>& value)
{
    // clang-format off
    if (!VESK_ASSERT(indice >= 0 && indice < static_cast< int >( vertices_.size() )))
        return;
    // clang-format on
    vertices_[static_cast<size_t>(indice)] = value;
}

vector<2, double> quad::extent() const
{
    return {{vertex(3).x() - vertex(0).x(), vertex(1).y() - vertex(0).y()}};
}

void quad::extend(const vector<2, double>& point)
{
    if (!has_points_) {
        for (int i = 0; i < 4; ++i)
            set_vertex(i, point);
        has_points_ = true;
        return;
    }
    const double min_x = std::min(vertex(0).x(), point.x());
    const double min_y = std::min(vertex(0).y(), point.y());
    const double max_x = std::max(vertex(2).x(), point.x());
    const double max_y = std::max(vertex(2).y(), point.y());
    set_vertex(0, {{min_x, min_y}});
    set_vertex(1, {{min_x, max_y}});
    set_vertex(2, {{max_x, max_y}});
    set_vertex(3, {{max_x, min_y}});
}

void write_quad(std::ostream& stream, const quad& value)
{
    // A fresh stream keeps the persistent number format whatever the caller's stream is set to.
    std::ostringstream text;
    text << value.vertices().size();
    for (const auto& corner : value.vertices())
        for (int i = 0; i < 2; ++i)
            text << ' ' << (std::isfinite(corner[i]) ? corner[i] : 0.0);
    text << " \n";
    stream << text.str();
}

bool read_quad(std::istream& stream, quad& value)
{
    const std::istream::pos_type start = stream.tellg();
    int size = 0;
    stream >> size;
    if (!VESK_ASSERT(size == 4)) {
        stream.clear();
        stream.seekg(start);
        return false;
    }
    vector<2, double> corners[4];
    for (auto& corner : corners)
        stream >> corner[0] >> corner[1];
    if (stream.fail())
        return false;
    for (int i = 0; i < 4; ++i)
        value.set_vertex(i, corners[i]);
    return true;
}

} // namespace vesk::math

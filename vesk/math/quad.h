#pragma once

#include "vesk/math/vector/vector.h"

#include <iosfwd>
#include <vector>

namespace vesk::math {

// A four-cornered 2D shape for texture and screen rectangles. As a bounding box its corners are
// (min x, min y), (min x, max y), (max x, max y), (max x, min y). The default is the unit quad
// (0,0), (0,1), (1,1), (1,0) without points.
// Threads: a value; no locking.
class quad {
public:
    quad();

    // Corner access; a bad index is reported by an assertion and reads (0, 0) / writes nothing.
    vector<2, double> vertex(int indice) const;
    void set_vertex(int indice, const vector<2, double>& value);
    const std::vector<vector<2, double>>& vertices() const { return vertices_; }

    // False until the first point is added with `extend`.
    bool has_points() const { return has_points_; }

    // (x of corner 3 - x of corner 0, y of corner 1 - y of corner 0).
    vector<2, double> extent() const;

    // Grows the box to contain the point; the first point sets all four corners to it.
    void extend(const vector<2, double>& point);

    bool operator==(const quad&) const = default;

private:
    std::vector<vector<2, double>> vertices_;
    bool has_points_ = false;
};

// Text form between the XML tags of the quad's owner: the corner count, then " x y" per corner,
// then " " and a line end. Non-finite coordinates are written as 0; the flag is not written.
void write_quad(std::ostream& stream, const quad& value);

// Reads the text form. A count other than 4 is reported ("size == 4"): the stream goes back to
// the count and the quad is left as it was. A quad whose coordinates cannot be read is left as it
// was too. Returns whether four corners were read.
bool read_quad(std::istream& stream, quad& value);

} // namespace vesk::math

#pragma once

#include "vesk/color/primaries.h"
#include "vesk/math/vector/vector.h"

#include <filesystem>
#include <iosfwd>
#include <vector>

namespace vesk::color {

// CIE xy coordinates of the red, green and blue primaries and of the white point, in that order.
// The default value is the Rec-709 set.
// Threads: a value; the built-in table is read-only after its thread-safe first use.
class chromaticities {
public:
    using point = math::vector<2, float>;

    chromaticities();
    chromaticities(point red, point green, point blue, point white);

    // The built-in chromaticities of a primaries value; a value outside 0..5 is reported
    // ("Unknown primaries") and gives the all-zero set of primaries::unknown.
    static const chromaticities& from_primaries(primaries p);

    // Points in the order red, green, blue, white; (0, 0) for a missing one.
    point red() const { return get(0); }
    point green() const { return get(1); }
    point blue() const { return get(2); }
    point white() const { return get(3); }
    const std::vector<point>& points() const { return points_; }

    // True for the same object, or when each of the four points lies within a squared distance of
    // 5e-5 of the other's (a missing point counting as (0, 0)).
    bool matches(const chromaticities& other) const;

    // The <chromaticities> element: <r>, <g>, <b> and <w> lines of "x y" each. Reading is a probe: a
    // stream that does not start with the element is put back and the value is unchanged; points the
    // element lacks read as (0, 0); an element cut off before its closing tag is reported ("Invalid
    // closing tag!") and leaves the value unchanged.
    void write(std::ostream& out) const;
    void read(std::istream& in);

private:
    point get(size_t index) const { return index < points_.size() ? points_[index] : point{}; }

    std::vector<point> points_;
};

// The first primaries value 0..5 whose built-in chromaticities match `value`; primaries::unknown
// when none does.
primaries primaries_from_chromaticities(const chromaticities& value);

} // namespace vesk::color

#pragma once

#include "vesk/math/vector/vector.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace vesk::color {

// A colour look-up table as read from a ".cube" file.
// Threads: a value; its owner serialises access.
struct cube_lut_data {
    using rgb = math::vector<3, float>;

    static constexpr int32_t status_loaded = 0;
    static constexpr int32_t status_not_loaded = 1;
    static constexpr int32_t status_read_error = 10;  // the file could not be opened or a read failed
    static constexpr int32_t status_end_of_file = 12; // the stream ended before a significant line

    int32_t status = status_not_loaded;
    std::string title;
    std::vector<float> domain_min;
    std::vector<float> domain_max;
    std::vector<rgb> lut_1d;
    std::vector<std::vector<std::vector<rgb>>> lut_3d; // N x N x N, the outer vector holds N

    // Back to "not loaded": status 1, everything emptied (capacity kept).
    void clear();

    // The 3D table as 3 * N^3 floats, outer index slowest, inner fastest: the RGB data of an
    // N x N x N 3D texture. A ragged table is reported; its missing entries read as 0 so the
    // result always holds 3 * N^3 floats.
    std::vector<float> flatten() const;

    // The next line, up to `delimiter`, that is neither empty nor a comment ('#' first). At the
    // end of the stream the status becomes 12, on a failed read 10; the line then holds what the
    // last read gave. A successful read leaves the status alone.
    std::string& read_line(std::string& line, std::istream& stream, char delimiter);
};

} // namespace vesk::color

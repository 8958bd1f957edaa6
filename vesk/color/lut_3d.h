#pragma once

#include "vesk/math/vector/vector.h"

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace vesk::color {

// A colour look-up table as read from a ".cube" file (Cube LUT format 1.0, as its reference reader
// accepts it). Every failure of load_cube_file is given by the status code alone, except a file
// that cannot be opened, which is also logged; the record keeps whatever was read before a failure.
// Threads: a value; its owner serialises access.
class lut_3d {
public:
    using rgb = math::vector<3, float>;

    static constexpr int32_t status_loaded = 0;
    static constexpr int32_t status_not_loaded = 1;
    static constexpr int32_t status_read_error = 10;       // not opened, a read failed, a keyword's values unreadable
    static constexpr int32_t status_end_of_file = 12;      // the file ended before the expected data
    static constexpr int32_t status_line_error = 13;       // no line break within the first 251 characters
    static constexpr int32_t status_unknown_keyword = 20;  // unknown or repeated keyword (both sizes count as one)
    static constexpr int32_t status_title_error = 21;      // TITLE not followed by a double quote
    static constexpr int32_t status_domain_error = 22;     // a domain minimum not below its maximum
    static constexpr int32_t status_size_error = 23;       // size out of range, or no size keyword
    static constexpr int32_t status_table_line_error = 24; // a table line that does not hold three numbers

    static constexpr int32_t max_1d_size = 65536;
    static constexpr int32_t max_3d_size = 256;

    int32_t status = status_not_loaded;
    std::string title;
    std::vector<float> domain_min;                       // (0, 0, 0) once a load starts
    std::vector<float> domain_max;                       // (1, 1, 1) once a load starts
    std::vector<rgb> table_1d;                           // N rows when the file declares LUT_1D_SIZE N
    std::vector<std::vector<std::vector<rgb>>> table_3d; // [r][g][b], N x N x N for LUT_3D_SIZE N

    // Reads a ".cube" file into this record; returns the status, which is also stored.
    int32_t load_cube_file(const std::filesystem::path& path);

    // N of the 3D table, 0 when there is none.
    int32_t get_size() const { return static_cast<int32_t>(table_3d.size()); }

    // Back to "not loaded": status 1, everything emptied (capacity kept).
    void clear();

    // The 3D table as 3 * N^3 floats, red slowest and blue fastest: the RGB data of an N x N x N
    // 3D texture. A ragged table is reported; its missing entries read as 0 so the result always
    // holds 3 * N^3 floats.
    std::vector<float> flatten() const;

    // The next line, up to `delimiter` (with '\n', a carriage return before it is dropped too), that is
    // neither empty nor a comment ('#' first). At the
    // end of the stream the status becomes 12, on a failed read 10; the line then holds what the
    // last read gave. A successful read leaves the status alone.
    std::string& read_line(std::string& line, std::istream& stream, char delimiter);
};

} // namespace vesk::color

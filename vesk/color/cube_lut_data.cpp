#include "vesk/color/cube_lut_data.h"

#include "vesk/core/assert.h"

#include <istream>

namespace vesk::color {

void cube_lut_data::clear()
{
    status = status_not_loaded;
    title.clear();
    domain_min.clear();
    domain_max.clear();
    lut_1d.clear();
    lut_3d.clear();
}

std::vector<float> cube_lut_data::flatten() const
{
    const size_t n = lut_3d.size();
    std::vector<float> values;
    values.reserve(3 * n * n * n);
    bool cubic = true;
    for (size_t i = 0; i < n; ++i) {
        cubic = cubic && lut_3d[i].size() == n;
        for (size_t j = 0; j < n; ++j) {
            const bool has_row = j < lut_3d[i].size();
            cubic = cubic && (!has_row || lut_3d[i][j].size() == n);
            for (size_t k = 0; k < n; ++k) {
                const bool has_entry = has_row && k < lut_3d[i][j].size();
                const rgb entry = has_entry ? lut_3d[i][j][k] : rgb{};
                values.push_back(entry[0]);
                values.push_back(entry[1]);
                values.push_back(entry[2]);
            }
        }
    }
    VESK_ASSERT(cubic, "The 3D look-up table is not cubic: its missing entries are black. Reload the .cube file.");
    return values;
}

std::string& cube_lut_data::read_line(std::string& line, std::istream& stream, char delimiter)
{
    line.clear();
    while (line.empty() || line[0] == '#') {
        if (stream.eof()) {
            status = status_end_of_file;
            break;
        }
        std::getline(stream, line, delimiter);
        if (stream.fail() || stream.bad()) {
            status = status_read_error;
            break;
        }
    }
    return line;
}

} // namespace vesk::color

#include "vesk/color/lut_3d.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"

#include <fstream>
#include <istream>
#include <sstream>

namespace vesk::color {

namespace lut_3d_detail {

// The longest first line the reader looks through for its line break.
constexpr int max_first_line = 251;

// The line separator of the file: "\n" for LF and CR LF files, "\r" for bare carriage returns. A first
// line longer than max_first_line characters sets `status` to 13. Leaves the stream at its start.
char find_separator(std::istream& stream, int32_t& status)
{
    char separator = '\n';
    int count = 0;
    char c = 0;
    while (stream.get(c)) {
        if (c == '\n')
            break;
        if (c == '\r') {
            if (stream.peek() != '\n')
                separator = '\r';
            break;
        }
        if (++count >= max_first_line) {
            status = lut_3d::status_line_error;
            break;
        }
    }
    stream.clear();
    stream.seekg(0);
    return separator;
}

// Table data starts with a number: a word that sorts between "+" and ":" (a digit, "-", ".", ",", "/"
// first, or "+" followed by more).
bool starts_table(const std::string& word)
{
    return std::string("+") < word && word < std::string(":");
}

} // namespace lut_3d_detail

int32_t lut_3d::load_cube_file(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) {
        log_error << "Failed to open LUT file : " << path.string() << log_end();
        status = status_read_error;
        return status;
    }

    status = status_loaded;
    title.clear();
    domain_min = {0.0f, 0.0f, 0.0f};
    domain_max = {1.0f, 1.0f, 1.0f};
    table_1d.clear();
    table_3d.clear();

    const char separator = lut_3d_detail::find_separator(file, status);

    bool title_seen = false;
    bool domain_min_seen = false;
    bool domain_max_seen = false;
    bool size_seen = false;
    std::string line;
    while (status == status_loaded) {
        const std::streampos line_start = file.tellg();
        read_line(line, file, separator);
        if (status != status_loaded)
            break;
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        if (lut_3d_detail::starts_table(keyword)) {
            file.clear();
            file.seekg(line_start);
            break;
        }
        if (keyword == "TITLE" && !title_seen) {
            title_seen = true;
            char quote = 0;
            words >> quote;
            if (quote != '"') {
                status = status_title_error;
                break;
            }
            std::getline(words, title, '"');
        } else if (keyword == "DOMAIN_MIN" && !domain_min_seen) {
            domain_min_seen = true;
            words >> domain_min[0] >> domain_min[1] >> domain_min[2];
        } else if (keyword == "DOMAIN_MAX" && !domain_max_seen) {
            domain_max_seen = true;
            words >> domain_max[0] >> domain_max[1] >> domain_max[2];
        } else if ((keyword == "LUT_1D_SIZE" || keyword == "LUT_3D_SIZE") && !size_seen) {
            size_seen = true;
            int32_t n = 0;
            words >> n; // a failed read leaves 0, out of range
            const bool is_3d = keyword == "LUT_3D_SIZE";
            if (n < 2 || n > (is_3d ? max_3d_size : max_1d_size)) {
                status = status_size_error;
                break;
            }
            const auto size = static_cast<size_t>(n);
            if (is_3d)
                table_3d.assign(size, std::vector<std::vector<rgb>>(size, std::vector<rgb>(size, rgb{})));
            else
                table_1d.assign(size, rgb{});
        } else {
            status = status_unknown_keyword;
            break;
        }
        if (words.fail()) {
            status = status_read_error;
            break;
        }
    }

    if (status == status_loaded) {
        if (!size_seen)
            status = status_size_error;
        else
            for (int channel = 0; channel < 3; ++channel)
                if (!(domain_min[channel] < domain_max[channel]))
                    status = status_domain_error;
    }

    // One table line: three numbers, further words ignored.
    const auto read_entry = [this, &line, &file, separator](rgb& entry) {
        read_line(line, file, separator);
        if (status != status_loaded)
            return false;
        std::istringstream words(line);
        rgb read{};
        words >> read[0] >> read[1] >> read[2];
        if (words.fail()) {
            status = status_table_line_error;
            return false;
        }
        entry = read;
        return true;
    };
    if (status == status_loaded && !table_1d.empty()) {
        for (rgb& entry : table_1d)
            if (!read_entry(entry))
                break;
    } else if (status == status_loaded) {
        // Red varies fastest in the file.
        const size_t n = table_3d.size();
        for (size_t b = 0; b < n && status == status_loaded; ++b)
            for (size_t g = 0; g < n && status == status_loaded; ++g)
                for (size_t r = 0; r < n && status == status_loaded; ++r)
                    read_entry(table_3d[r][g][b]);
    }
    return status;
}

void lut_3d::clear()
{
    status = status_not_loaded;
    title.clear();
    domain_min.clear();
    domain_max.clear();
    table_1d.clear();
    table_3d.clear();
}

std::vector<float> lut_3d::flatten() const
{
    const size_t n = table_3d.size();
    std::vector<float> values;
    values.reserve(3 * n * n * n);
    bool cubic = true;
    for (size_t i = 0; i < n; ++i) {
        cubic = cubic && table_3d[i].size() == n;
        for (size_t j = 0; j < n; ++j) {
            const bool has_row = j < table_3d[i].size();
            cubic = cubic && (!has_row || table_3d[i][j].size() == n);
            for (size_t k = 0; k < n; ++k) {
                const bool has_entry = has_row && k < table_3d[i][j].size();
                const rgb entry = has_entry ? table_3d[i][j][k] : rgb{};
                values.push_back(entry[0]);
                values.push_back(entry[1]);
                values.push_back(entry[2]);
            }
        }
    }
    VESK_ASSERT(cubic, "The 3D look-up table is not cubic: its missing entries are black. Reload the .cube file.");
    return values;
}

std::string& lut_3d::read_line(std::string& line, std::istream& stream, char delimiter)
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
        // A CR LF file reads like an LF file: a blank line is blank there too.
        if (delimiter == '\n' && !line.empty() && line.back() == '\r')
            line.pop_back();
    }
    return line;
}

} // namespace vesk::color

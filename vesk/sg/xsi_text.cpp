#include "vesk/sg/xsi_text.h"

#include "vesk/core/log_stream.h"
#include "vesk/sg/mesh.h"
#include "vesk/sg/model_import.h"

#include <fstream>
#include <iomanip>
#include <iostream>
#include <locale>
#include <sstream>

namespace vesk::sg {

namespace {

constexpr const char* header_text = "xsi 0360txt 0032";

std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// The numbers of a line, each read by stream extraction in the C locale and followed by one separator.
std::vector<double> numbers(const std::string& line)
{
    std::istringstream stream(line);
    stream.imbue(std::locale::classic());
    std::vector<double> values;
    double value = 0;
    while (stream >> value) {
        values.push_back(value);
        stream.ignore(1);
    }
    return values;
}

int64_t leading_integer(const std::string& line)
{
    std::istringstream stream(line);
    stream.imbue(std::locale::classic());
    int64_t value = 0;
    if (!(stream >> value))
        return 0;
    return value;
}

// The lines of a block, read forward; past the end every line is empty.
struct line_cursor {
    const std::vector<std::string>& lines;
    size_t next = 0;

    bool more() const { return next < lines.size(); }
    const std::string& take()
    {
        static const std::string none;
        return next < lines.size() ? lines[next++] : (next++, none);
    }
    void skip(size_t n) { next += n; }
};

void set_corner_indices(model_3d& model, int32_t face, const std::vector<double>& values, bool normal)
{
    const int64_t limit =
        normal ? static_cast<int64_t>(model.normals.size()) : static_cast<int64_t>(model.texcoords.size());
    size_t k = 0;
    for (const int32_t h : model.face_halfedges(face)) {
        if (k >= values.size())
            break;
        const double index = values[k++];
        if (!(index >= 0 && index < static_cast<double>(limit)))
            continue;
        if (normal)
            model.set_normal_wedge(h, static_cast<int32_t>(index));
        else
            model.set_texcoord_wedge(h, static_cast<int32_t>(index));
    }
}

// One line per face of the model, in face order: the corners' normal (or texture) indices.
void read_per_face(line_cursor& lines, model_3d& model, bool normal, size_t corners_per_line)
{
    for (int32_t f = 0; f < model.get_face_count() && lines.more(); ++f) {
        std::vector<double> values = numbers(lines.take());
        if (values.size() > corners_per_line)
            values.resize(corners_per_line);
        set_corner_indices(model, f, values, normal);
    }
}

int32_t add_face_checked(model_3d& model, const std::vector<double>& values)
{
    std::vector<int32_t> corners;
    for (const double v : values) {
        if (!(v >= 0 && v < static_cast<double>(model.get_vertex_count())))
            return -1; // an index outside the vertex list leaves the face out
        corners.push_back(static_cast<int32_t>(v));
    }
    return model.add_face(corners);
}

void read_strips(line_cursor& lines, model_3d& model)
{
    const int64_t strips = leading_integer(lines.take());
    for (int64_t s = 0; s < strips && lines.more(); ++s) {
        while (lines.more() && lines.take().find("SI_TriStrip") == std::string::npos) {
        }
        if (!lines.more())
            return;
        const int64_t count = leading_integer(lines.take());
        // The numbers run across line ends: read them from the rest of the block as one text.
        std::string rest;
        std::vector<size_t> line_ends;
        for (size_t i = lines.next; i < lines.lines.size(); ++i) {
            rest += lines.lines[i] + "\n";
            line_ends.push_back(rest.size());
        }
        std::istringstream stream(rest);
        stream.imbue(std::locale::classic());
        const auto next_number = [&](double& value) {
            if (!(stream >> value))
                return false;
            stream.ignore(1);
            return true;
        };
        std::vector<double> indices;
        double value = 0;
        for (int64_t i = 0; i < count && next_number(value); ++i)
            indices.push_back(value);
        const int32_t face = static_cast<int64_t>(indices.size()) == count ? add_face_checked(model, indices) : -1;
        if (face >= 0) {
            for (const bool normal : {true, false}) {
                std::vector<double> values;
                for (int64_t i = 0; i < count && next_number(value); ++i)
                    values.push_back(value);
                set_corner_indices(model, face, values, normal);
            }
        }
        // Go on from the line the numbers ended in, then past the strip's closing brace.
        const std::streamoff told = static_cast<std::streamoff>(stream.tellg());
        const std::streamoff consumed = told < 0 ? static_cast<std::streamoff>(rest.size()) : told;
        size_t line = 0;
        while (line < line_ends.size() && static_cast<std::streamoff>(line_ends[line]) <= consumed)
            ++line;
        lines.next += line;
        while (lines.more() && lines.take().find('}') == std::string::npos) {
        }
    }
}

} // namespace

std::string model_serializers::read_xsi_block(std::istream& stream)
{
    std::string line;
    std::getline(stream, line);
    if (line.find('{') == std::string::npos)
        return {};
    std::string block = line + "\n";
    int64_t depth = 1;
    while (stream.good() && depth > 0) {
        std::getline(stream, line);
        block += line + "\n";
        if (line.find('{') != std::string::npos)
            ++depth;
        if (line.find('}') != std::string::npos)
            --depth;
    }
    if (stream.eof())
        log_error << log_module("sg") << "XSI parsing error" << log_end();
    return block;
}

void model_serializers::read_xsi_transform(const std::string& block, std::vector<std::array<double, 3>>& points)
{
    const std::vector<std::string> lines = split_lines(block);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find("SI_Transform") == std::string::npos)
            continue;
        double values[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
        for (int k = 0; k < 9; ++k) {
            const size_t at = i + 1 + static_cast<size_t>(k);
            if (at < lines.size()) {
                const std::vector<double> read = numbers(lines[at]);
                if (!read.empty())
                    values[k] = read[0];
            }
        }
        points.push_back({values[6], values[7], values[8]});
        i += 9;
    }
}

void model_serializers::read_xsi_mesh(const std::string& block, model_3d& model)
{
    const std::vector<std::string> all = split_lines(block);
    line_cursor lines{all};
    std::string previous;
    while (lines.more()) {
        const std::string line = lines.take();
        const auto count_from_previous = [&] { return std::max<int64_t>(0, leading_integer(previous)); };
        if (line.find("\"POSITION\"") != std::string::npos) {
            const int64_t n = count_from_previous();
            for (int64_t i = 0; i < n && lines.more(); ++i) {
                std::vector<double> v = numbers(lines.take());
                v.resize(3, 0.0);
                model.add_vertex(vector3{{v[0], v[1], v[2]}});
            }
        } else if (line.find("\"NORMAL\"") != std::string::npos) {
            const int64_t n = count_from_previous();
            for (int64_t i = 0; i < n && lines.more(); ++i) {
                std::vector<double> v = numbers(lines.take());
                v.resize(3, 0.0);
                model.add_normal(vector3{{v[0], v[1], v[2]}});
            }
        } else if (line.find("\"TEX_COORD_UV0\"") != std::string::npos) {
            const int64_t n = count_from_previous();
            for (int64_t i = 0; i < n && lines.more(); ++i) {
                std::vector<double> v = numbers(lines.take());
                v.resize(2, 0.0);
                model.add_texcoord(vector3{{v[0], v[1], 0.0}});
            }
        } else if (line.find("SI_TriangleList") != std::string::npos) {
            const int64_t n = leading_integer(lines.take());
            lines.skip(3);
            for (int64_t i = 0; i < n && lines.more(); ++i) {
                std::vector<double> v = numbers(lines.take());
                v.resize(3, -1.0);
                add_face_checked(model, v);
            }
            lines.skip(1);
            read_per_face(lines, model, true, 3);
            lines.skip(1);
            read_per_face(lines, model, false, 3);
        } else if (line.find("SI_PolygonList") != std::string::npos) {
            const int64_t n = leading_integer(lines.take());
            lines.skip(3);
            std::vector<int64_t> sizes;
            for (int64_t i = 0; i < n && lines.more(); ++i)
                sizes.push_back(leading_integer(lines.take()));
            lines.skip(1);
            for (const int64_t size : sizes) {
                if (!lines.more())
                    break;
                std::vector<double> v = numbers(lines.take());
                if (size >= 0 && static_cast<int64_t>(v.size()) > size)
                    v.resize(static_cast<size_t>(size));
                add_face_checked(model, v);
            }
            lines.skip(1);
            read_per_face(lines, model, true, SIZE_MAX);
            lines.skip(1);
            read_per_face(lines, model, false, SIZE_MAX);
        } else if (line.find("SI_TriStripList") != std::string::npos) {
            read_strips(lines, model);
        }
        previous = lines.next > 0 && lines.next <= all.size() ? all[lines.next - 1] : std::string();
    }
}

bool model_serializers::read_xsi(const std::string& path, model_3d& model)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        std::cerr << "error: \nunable to find file : " << path << "\n";
        return false;
    }
    std::string line;
    std::getline(stream, line);
    if (line.size() < 16 || line.find(header_text) == std::string::npos) {
        log_error << log_module("sg") << "An error has occured during loading. XSI version is not 3.6" << log_end();
        return false;
    }
    std::vector<std::array<double, 3>> points;
    while (stream.good()) {
        const std::streampos start = stream.tellg();
        if (!std::getline(stream, line))
            break;
        if (line.find("SI_Model") == std::string::npos)
            continue;
        stream.seekg(start);
        const std::string block = read_xsi_block(stream);
        const bool mesh = block.find("SI_Mesh") != std::string::npos;
        const bool lists =
            block.find("SI_TriangleList") != std::string::npos || block.find("SI_PolygonList") != std::string::npos;
        if (mesh && (lists || block.find("SI_TriStripList") != std::string::npos))
            read_xsi_mesh(block, model);
        else if (mesh || lists)
            continue;
        else if (block.find("SI_Transform") != std::string::npos)
            read_xsi_transform(block, points);
    }
    for (const auto& p : points)
        model.add_vertex(vector3{{p[0], p[1], p[2]}});
    return true;
}

bool model_serializers::write_xsi_points(const std::string& path, const model_3d& model)
{
    const std::string file = path.find(".xsi") == std::string::npos ? path + ".xsi" : path;
    std::ofstream stream(file);
    if (!stream) {
        std::cerr << "error: \nunable to find file : " << file << "\n";
        return false;
    }
    stream.imbue(std::locale::classic());
    stream << header_text << "\n\n" << std::fixed << std::setprecision(4);
    for (int32_t i = 0; i < model.get_vertex_count(); ++i) {
        const vector3& p = model.get_vertex_position(i);
        stream << "SI_Model MDL-station_" << i << " {\n    SI_Transform SRT-station_" << i << " {\n";
        for (int k = 0; k < 3; ++k)
            stream << "       1.000000,\n";
        for (int k = 0; k < 3; ++k)
            stream << "       0.000000,\n";
        for (int k = 0; k < 3; ++k)
            stream << "       " << p[k] << ",\n";
        stream << "    }\n}\n\n";
    }
    stream.flush();
    return static_cast<bool>(stream);
}

} // namespace vesk::sg

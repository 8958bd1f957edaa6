#include "vesk/sg/obj_reader.h"

#include "vesk/sg/mesh.h"
#include "vesk/sg/model_import.h"

#include <charconv>
#include <fstream>
#include <iterator>

namespace vesk::sg {

namespace {

// A cursor over the file's text with the extraction rules of a C-locale text stream: numbers skip any
// white space before them, a failed read ends the parse.
class text_cursor {
public:
    explicit text_cursor(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    bool at_end() const { return p_ >= end_; }
    bool failed() const { return failed_; }
    int peek() const { return p_ < end_ ? static_cast<unsigned char>(*p_) : -1; }
    void take() { ++p_; }

    static bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

    void skip_space()
    {
        while (p_ < end_ && is_space(*p_))
            ++p_;
    }

    void skip_blanks()
    {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\r'))
            ++p_;
    }

    std::string_view token()
    {
        skip_space();
        const char* start = p_;
        while (p_ < end_ && !is_space(*p_))
            ++p_;
        return {start, static_cast<size_t>(p_ - start)};
    }

    void skip_line()
    {
        while (p_ < end_ && *p_ != '\n')
            ++p_;
        if (p_ < end_)
            ++p_;
    }

    double number()
    {
        skip_space();
        if (p_ < end_ && *p_ == '+')
            ++p_;
        double value = 0.0;
        const auto [next, error] = std::from_chars(p_, end_, value);
        if (error != std::errc{} || next == p_) {
            failed_ = true;
            return 0.0;
        }
        p_ = next;
        return value;
    }

    // An index within a face line: blanks before it are skipped, a minus sign or anything else that is
    // not a digit fails the read (relative indices are not read).
    uint64_t index(bool& negative)
    {
        skip_blanks();
        if (p_ < end_ && *p_ == '-') {
            negative = true;
            ++p_;
        }
        uint64_t value = 0;
        const auto [next, error] = std::from_chars(p_, end_, value);
        if (error != std::errc{} || next == p_) {
            failed_ = true;
            return 0;
        }
        p_ = next;
        return value;
    }

private:
    const char* p_;
    const char* end_;
    bool failed_ = false;
};

} // namespace

bool obj_reader::parse(std::string_view text)
{
    positions.clear();
    texture_coordinates.clear();
    normals.clear();
    faces.clear();
    corner_indices.clear();

    text_cursor in(text);
    bool negative = false;
    std::vector<uint64_t> texture_indices;
    std::vector<uint64_t> normal_indices;
    while (!in.failed() && !in.at_end()) {
        const std::string_view token = in.token();
        if (token.empty())
            break;
        if (token == "v") {
            math::vector<3, double> p;
            for (int i = 0; i < 3 && !in.failed(); ++i)
                p[i] = in.number();
            if (!in.failed())
                positions.push_back(p);
        } else if (token == "vt") {
            math::vector<2, double> t;
            for (int i = 0; i < 2 && !in.failed(); ++i)
                t[i] = in.number();
            if (in.failed())
                break;
            texture_coordinates.push_back(t);
            in.skip_line();
        } else if (token == "vn") {
            math::vector<3, double> n;
            for (int i = 0; i < 3 && !in.failed(); ++i)
                n[i] = in.number();
            if (!in.failed())
                normals.push_back(n);
        } else if (token == "f") {
            face record;
            record.first = static_cast<uint32_t>(corner_indices.size());
            texture_indices.clear();
            normal_indices.clear();
            while (!in.failed() && in.peek() != '\n' && in.peek() != -1) {
                const uint64_t position = in.index(negative);
                if (in.failed())
                    break;
                uint64_t texture = 0;
                uint64_t normal = 0;
                if (in.peek() == '/') {
                    in.take();
                    if (in.peek() != '/')
                        texture = in.index(negative);
                    if (!in.failed() && in.peek() == '/') {
                        in.take();
                        normal = in.index(negative);
                    }
                }
                if (position != 0) {
                    corner_indices.push_back(position);
                    ++record.position_count;
                }
                if (texture != 0)
                    texture_indices.push_back(texture);
                if (normal != 0)
                    normal_indices.push_back(normal);
                in.skip_blanks();
            }
            corner_indices.insert(corner_indices.end(), texture_indices.begin(), texture_indices.end());
            corner_indices.insert(corner_indices.end(), normal_indices.begin(), normal_indices.end());
            record.texture_count = static_cast<uint32_t>(texture_indices.size());
            record.normal_count = static_cast<uint32_t>(normal_indices.size());
            faces.push_back(record);
        } else {
            in.skip_line();
        }
    }
    return !negative && check_indices();
}

bool obj_reader::check_indices() const
{
    for (const face& f : faces) {
        const uint64_t* p = corner_indices.data() + f.first;
        for (uint32_t i = 0; i < f.position_count; ++i, ++p)
            if (*p < 1 || *p > positions.size())
                return false;
        for (uint32_t i = 0; i < f.texture_count; ++i, ++p)
            if (*p < 1 || *p > texture_coordinates.size())
                return false;
        for (uint32_t i = 0; i < f.normal_count; ++i, ++p)
            if (*p < 1 || *p > normals.size())
                return false;
    }
    return true;
}

void obj_reader::build(model_3d& model) const
{
    model.reserve(positions.size(), faces.size(), corner_indices.size() * 2 + 16);
    for (const auto& p : positions)
        model.add_vertex(p);
    model.normals.reserve(normals.size());
    for (const auto& n : normals)
        model.add_normal(n);
    model.texcoords.reserve(texture_coordinates.size());
    for (const auto& t : texture_coordinates)
        model.add_texcoord(vector3{{t[0], t[1], 0.0}});

    std::vector<int32_t> corners;
    for (const face& f : faces) {
        const uint64_t* indices = corner_indices.data() + f.first;
        corners.clear();
        for (uint32_t i = 0; i < f.position_count; ++i)
            corners.push_back(static_cast<int32_t>(indices[i] - 1));
        const int32_t added = model.add_face(corners);
        if (added < 0)
            continue;
        const uint64_t* texture = indices + f.position_count;
        const uint64_t* normal = texture + f.texture_count;
        uint32_t j = 0;
        for (const int32_t h : model.face_halfedges(added)) {
            if (j < f.texture_count)
                model.set_texcoord_wedge(h, static_cast<int32_t>(texture[j] - 1));
            if (j < f.normal_count)
                model.set_normal_wedge(h, static_cast<int32_t>(normal[j] - 1));
            ++j;
        }
    }
}

bool model_serializers::read_obj(const std::string& path, model_3d& model)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::string text;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0, std::ios::beg);
    if (size > 0) {
        text.resize(static_cast<size_t>(size));
        file.read(text.data(), size);
        text.resize(static_cast<size_t>(file.gcount()));
    }
    obj_reader reader;
    if (!reader.parse(text))
        return false;
    reader.build(model);
    return true;
}

} // namespace vesk::sg

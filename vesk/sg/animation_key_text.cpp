#include "vesk/sg/animation_key_text.h"

#include "vesk/core/assert.h"
#include "vesk/core/string_utils.h"
#include "vesk/sg/animation_key.h"

#include <istream>
#include <ostream>
#include <string_view>

namespace vesk::sg {

namespace key_text {

bool open_element(std::istream& in, const char* tag)
{
    const std::streampos start = in.tellg();
    std::string token;
    if (in >> token && token == tag)
        return true;
    in.clear();
    in.seekg(start);
    return false;
}

bool check_close_tag(std::istream& in, const std::string& closing_tag)
{
    std::string token;
    in >> token;
    const std::string expected = "closing tag " + closing_tag + " expected";
    return VESK_ASSERT(token == closing_tag, expected.c_str());
}

void read_int(std::istream& in, int32_t& value, const char* closing_tag)
{
    in >> value;
    if (in)
        check_close_tag(in, closing_tag);
}

void read_double(std::istream& in, double& value, const char* closing_tag)
{
    in >> value;
    if (in)
        check_close_tag(in, closing_tag);
}

void read_bool(std::istream& in, bool& value, const char* closing_tag)
{
    long long number = 0;
    if (in >> number) {
        value = number != 0;
        check_close_tag(in, closing_tag);
    }
}

template <int N>
void read_vector(std::istream& in, math::vector<N, double>& value, const char* closing_tag)
{
    math::vector<N, double> read = value;
    for (int i = 0; i < N; ++i)
        in >> read[i];
    if (!in)
        return;
    value = read;
    check_close_tag(in, closing_tag);
}

template void read_vector<2>(std::istream&, math::vector<2, double>&, const char*);
template void read_vector<3>(std::istream&, math::vector<3, double>&, const char*);

void write_double(std::ostream& out, double value)
{
    string_utils::write_double(out, value);
}

template <int N>
void write_vector(std::ostream& out, const math::vector<N, double>& value)
{
    for (int i = 0; i < N; ++i) {
        if (i > 0)
            out << ' ';
        string_utils::write_double(out, value[i]);
    }
}

template void write_vector<2>(std::ostream&, const math::vector<2, double>&);
template void write_vector<3>(std::ostream&, const math::vector<3, double>&);

} // namespace key_text

std::istream& read_key_name(std::istream& in, std::string& name)
{
    std::string line;
    // The rest of the tag's own line first, then whole lines up to the first that is not empty.
    while (std::getline(in, line)) {
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            break;
    }
    if (!in)
        return in;
    if (line == "</name>") {
        name = "no name";
        return in;
    }
    name = string_utils::xml_unescape_line(line);
    key_text::check_close_tag(in, "</name>");
    return in;
}

void write_key_name(std::ostream& out, const std::string& name)
{
    out << "<name>\n" << string_utils::xml_escape_line(name) << "\n</name>\n";
}

} // namespace vesk::sg

namespace vesk::sg {

std::istream& vertex_weight::read_xml(std::istream& in)
{
    if (!key_text::open_element(in, "<wi>"))
        return in;
    std::string token;
    while (in >> token && token != "</wi>") {
        if (token == "<psi>")
            key_text::read_int(in, psi, "</psi>");
        else if (token == "<w>")
            key_text::read_double(in, w, "</w>");
        else if (token == "<ti>")
            key_text::read_int(in, ti, "</ti>");
    }
    VESK_ASSERT(token == "</wi>", "closing tag </wi> expected");
    return in;
}

std::ostream& vertex_weight::write_xml(std::ostream& out) const
{
    out << "<wi>\n<psi>\n" << psi << "</psi>\n<w>\n";
    key_text::write_double(out, w);
    out << "</w>\n<ti>\n" << ti << "</ti>\n</wi>\n";
    return out;
}

std::istream& vertex_info::read_xml(std::istream& in)
{
    if (!key_text::open_element(in, "<vi>"))
        return in;
    std::string token;
    while (in >> token && token != "</vi>") {
        if (token == "<pos>") {
            key_text::read_vector(in, pos, "</pos>");
        } else if (token == "<wl>") {
            weights.clear();
            while (in >> token && token != "</wl>") {
                if (token != "<wl_iter>")
                    continue;
                vertex_weight weight;
                weight.read_xml(in);
                weights.push_back(weight);
                key_text::check_close_tag(in, "</wl_iter>");
            }
            VESK_ASSERT(token == "</wl>", "closing tag </wl> expected");
        }
    }
    VESK_ASSERT(token == "</vi>", "closing tag </vi> expected");
    return in;
}

std::ostream& vertex_info::write_xml(std::ostream& out) const
{
    out << "<vi>\n<pos>\n";
    key_text::write_vector(out, pos);
    out << "</pos>\n<wl>\n";
    for (const auto& weight : weights) {
        out << "<wl_iter>\n";
        weight.write_xml(out);
        out << "\n</wl_iter>\n";
    }
    out << "</wl>\n</vi>\n";
    return out;
}

} // namespace vesk::sg

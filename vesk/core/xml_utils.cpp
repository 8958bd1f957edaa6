#include "vesk/core/xml_utils.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"

#include <cmath>
#include <istream>
#include <ostream>

namespace vesk {

namespace xml_utils_detail {

std::string line_frame(const std::string& name, const std::string& value)
{
    std::string text;
    text.reserve(name.size() * 2 + value.size() + 8);
    text += '<';
    text += name;
    text += ">\n";
    text += value;
    text += "\n</";
    text += name;
    text += ">\n";
    return text;
}

// The token after a value must close the element; a value that did not convert leaves the stream failed and
// is reported once here instead of as a wrong closing tag.
std::istream& check_close(std::istream& in, const std::string& tag)
{
    if (in.fail()) {
        log_error << log_module("core.xml") << "Cannot read the value of <" << tag
                  << ">: the text is not a number in range or the file ends early. Check or re-save the file."
                  << log_end();
        return in;
    }
    std::string closing_tag;
    in >> closing_tag;
    // clang-format off
    VESK_ASSERT(xml_utils::get_close_tag( tag) == closing_tag);
    // clang-format on
    return in;
}

void write_component(std::ostream& out, double value)
{
    string_utils::write_double(out, value);
}

} // namespace xml_utils_detail

namespace xml_utils {

std::string get_close_tag(const std::string& name)
{
    return "</" + name + ">";
}

std::string get_close_tag_line(const std::string& name)
{
    return "</" + name + ">\n";
}

std::string make_tag_int(const std::string& name, int value)
{
    return xml_utils_detail::line_frame(name, std::to_string(value));
}

std::string make_tag_double(const std::string& name, double value)
{
    return xml_utils_detail::line_frame(name, string_utils::format_double(value));
}

std::string make_tag_string(const std::string& name, const std::string& text)
{
    return xml_utils_detail::line_frame(name, string_utils::xml_escape(text));
}

template <>
std::string to_xml<bool>(const std::string& name, bool value)
{
    return xml_utils_detail::line_frame(name, value ? "1" : "0");
}

template <>
std::string to_xml<int>(const std::string& name, int value)
{
    return make_tag_int(name, value);
}

template <>
std::string to_xml<double>(const std::string& name, double value)
{
    return make_tag_double(name, value);
}

template <>
std::string to_xml<std::string>(const std::string& name, std::string value)
{
    return make_tag_string(name, value);
}

template <>
std::istream& read_value<int>(std::istream& in, const std::string& name, int& out)
{
    in >> out;
    return xml_utils_detail::check_close(in, name);
}

template <>
std::istream& read_value<unsigned>(std::istream& in, const std::string& name, unsigned& out)
{
    in >> out;
    return xml_utils_detail::check_close(in, name);
}

template <>
std::istream& read_value<int64_t>(std::istream& in, const std::string& name, int64_t& out)
{
    in >> out;
    return xml_utils_detail::check_close(in, name);
}

template <>
std::istream& read_value<uint64_t>(std::istream& in, const std::string& name, uint64_t& out)
{
    in >> out;
    return xml_utils_detail::check_close(in, name);
}

template <>
std::istream& read_value<float>(std::istream& in, const std::string& name, float& out)
{
    in >> out;
    return xml_utils_detail::check_close(in, name);
}

template <>
std::istream& read_value<double>(std::istream& in, const std::string& name, double& out)
{
    in >> out;
    return xml_utils_detail::check_close(in, name);
}

template <>
std::istream& read_value<bool>(std::istream& in, const std::string& name, bool& out)
{
    // Read as a number: 0 is false, any other number true.
    long long number = 0;
    if (in >> number)
        out = number != 0;
    return xml_utils_detail::check_close(in, name);
}

template <>
std::istream& read_value<std::string>(std::istream& in, const std::string& name, std::string& out)
{
    std::string word;
    if (in >> word) {
        string_utils::xml_unescape_in_place(word);
        out = std::move(word);
    }
    return xml_utils_detail::check_close(in, name);
}

template <>
std::istream& read_value<std::pair<float, float>>(std::istream& in, const std::string& name,
                                                  std::pair<float, float>& out)
{
    in >> out.first >> out.second;
    return xml_utils_detail::check_close(in, name);
}

std::ostream& write_matrix4(std::ostream& out, const double* values16)
{
    for (int row = 0; row < 4; ++row) {
        if (row > 0)
            out << '\n';
        for (int column = 0; column < 4; ++column) {
            if (column > 0)
                out << ' ';
            xml_utils_detail::write_component(out, values16[row * 4 + column]);
        }
    }
    return out;
}

std::istream& read_matrix4(std::istream& in, double* values16)
{
    for (int k = 0; k < 16; ++k)
        in >> values16[k];
    return in;
}

} // namespace xml_utils

std::ostream& write_vector2d(std::ostream& out, const math::vector<2, double>& value)
{
    xml_utils_detail::write_component(out, value[0]);
    out << ' ';
    xml_utils_detail::write_component(out, value[1]);
    return out;
}

std::istream& read_vector2i(std::istream& in, math::vector<2, int>& value)
{
    return in >> value[0] >> value[1];
}

std::istream& read_vector2d(std::istream& in, math::vector<2, double>& value)
{
    return in >> value[0] >> value[1];
}

std::istream& read_vector3(std::istream& in, math::vector<3, double>& value)
{
    return in >> value[0] >> value[1] >> value[2];
}

namespace math {

std::ostream& operator<<(std::ostream& out, const vector<3, double>& value)
{
    xml_utils_detail::write_component(out, value[0]);
    out << ' ';
    xml_utils_detail::write_component(out, value[1]);
    out << ' ';
    xml_utils_detail::write_component(out, value[2]);
    return out;
}

} // namespace math

// ---------------------------------------------------------------------------------------------------------
// xml_reader

xml_reader::xml_reader(std::istream& stream) : stream_(stream) {}

xml_reader::~xml_reader()
{
    dispatch_pending();
}

void xml_reader::fail(const std::string& what)
{
    log_error << log_module("core.xml") << "Cannot read the tagged text: " << what
              << ". The rest of the element is ignored; check or re-save the file." << log_end();
    stream_.setstate(std::ios_base::failbit);
}

std::string xml_reader::read_tag()
{
    std::string tag;
    std::streambuf* buffer = stream_.rdbuf();
    if (!stream_.good() || buffer == nullptr) {
        stream_.setstate(std::ios_base::failbit);
        return tag;
    }
    using traits = std::char_traits<char>;
    // Skip to the next '<'.
    for (;;) {
        const int c = buffer->sbumpc();
        if (traits::eq_int_type(c, traits::eof())) {
            stream_.setstate(std::ios_base::eofbit | std::ios_base::failbit);
            return tag;
        }
        if (c == '<')
            break;
    }
    // Collect up to the next '>'.
    for (;;) {
        const int c = buffer->sbumpc();
        if (traits::eq_int_type(c, traits::eof())) {
            stream_.setstate(std::ios_base::eofbit | std::ios_base::failbit);
            return tag;
        }
        if (c == '>')
            break;
        if (tag.size() >= max_tag_length) {
            fail("a tag is longer than " + std::to_string(max_tag_length) + " characters");
            return std::string();
        }
        tag += static_cast<char>(c);
    }
    return tag;
}

void xml_reader::skip_tag()
{
    read_tag();
}

void xml_reader::dispatch_children()
{
    if (depth_ >= max_depth) {
        fail("elements are nested deeper than " + std::to_string(max_depth) + " levels");
        return;
    }
    ++depth_;
    auto local = std::move(handlers);
    handlers.clear();

    std::streampos position = stream_.tellg();
    std::string tag = read_tag();
    while (!stream_.fail() && (tag.empty() || tag[0] != '/')) {
        if (!tag.empty() && tag.back() == '/') {
            fail("the empty-element tag <" + tag + "> is not part of this format");
            break;
        }
        const auto handler = local.find(tag);
        if (handler != local.end() && handler->second)
            handler->second();
        else
            dispatch_children();
        dispatch_pending();
        read_tag();
        position = stream_.tellg();
        tag = read_tag();
    }
    if (!stream_.fail())
        stream_.seekg(position);
    --depth_;
}

void xml_reader::dispatch_pending()
{
    if (handlers.empty())
        return;
    dispatch_children();
    handlers.clear();
}

bool xml_reader::begin_element(const std::string& name)
{
    const std::streampos position = stream_.tellg();
    if (position == std::streampos(-1))
        return false;
    const std::string tag = read_tag();
    if (tag == name && !stream_.fail())
        return true;
    // Put the stream back unless it was failed for bad text (then every further read must end).
    if (stream_.bad() || (stream_.fail() && !stream_.eof()))
        return false;
    stream_.clear();
    stream_.seekg(position);
    return false;
}

} // namespace vesk

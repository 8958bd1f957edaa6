#include "vesk/core/string_utils.h"

#include "vesk/core/assert.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>
#include <sstream>
#include <utility>

namespace vesk {

namespace string_utils_detail {

bool is_separator(char c)
{
    return c == '/' || c == '\\';
}

// Position of the last '/' or '\\', npos when none.
size_t last_separator(const std::string& path)
{
    return path.find_last_of("/\\");
}

std::string strip_trailing_separators(const std::string& path)
{
    size_t end = path.size();
    while (end > 0 && is_separator(path[end - 1]))
        --end;
    return path.substr(0, end);
}

// Skips leading white space as a formatted stream extraction does; returns the index of the first other byte.
size_t skip_space(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    return i;
}

} // namespace string_utils_detail

namespace string_utils {

std::vector<std::string> split(const std::string& text, char separator, bool keep_separator)
{
    std::vector<std::string> parts;
    std::string current;
    for (char c : text) {
        if (c != separator) {
            current += c;
            continue;
        }
        if (keep_separator)
            current += c;
        if (!current.empty()) {
            parts.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty())
        parts.push_back(std::move(current));
    return parts;
}

std::vector<std::string> split_by_char(const std::string& text, char separator, bool keep_separator)
{
    return split(text, separator, keep_separator);
}

std::string to_lower(const std::string& text)
{
    std::string lowered = text;
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lowered;
}

bool contains_all_words(const std::string& text, const std::string& query)
{
    if (query.empty())
        return true;
    const std::string lowered_text = to_lower(text);
    for (const std::string& word : split(to_lower(query), ' '))
        if (lowered_text.find(word) == std::string::npos)
            return false;
    return true;
}

uint32_t hash(const std::string& text)
{
    uint32_t h = 0;
    for (char c : text) {
        h += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
        h *= 1025u;
        h ^= h >> 6;
    }
    h *= 9u;
    h ^= h >> 11;
    h *= 32769u;
    return h;
}

int to_int(const std::string& text)
{
    std::string_view view(text);
    size_t i = string_utils_detail::skip_space(view);
    if (i < view.size() && view[i] == '+' && i + 1 < view.size() && view[i + 1] != '-')
        ++i;
    int value = 0;
    const auto result = std::from_chars(view.data() + i, view.data() + view.size(), value);
    return result.ec == std::errc() ? value : 0;
}

double from_string(const std::string& text)
{
    std::string_view view(text);
    size_t i = string_utils_detail::skip_space(view);
    bool negative = false;
    if (i < view.size() && (view[i] == '+' || view[i] == '-')) {
        negative = view[i] == '-';
        ++i;
    }
    // Only decimal numbers convert, as with a stream; "inf" and "nan" words do not.
    if (i >= view.size() || !(std::isdigit(static_cast<unsigned char>(view[i])) || view[i] == '.'))
        return 0.0;
    double value = 0.0;
    const auto result = std::from_chars(view.data() + i, view.data() + view.size(), value);
    if (result.ec != std::errc())
        return 0.0;
    return negative ? -value : value;
}

std::string to_string(uint32_t value)
{
    return std::to_string(value);
}

template <>
std::string to_string<unsigned short>(unsigned short value)
{
    return std::to_string(value);
}

template <>
std::string to_string<float>(float value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

template <>
std::string to_string<bool>(bool value)
{
    return value ? "1" : "0";
}

void append_double(std::string& out, double value)
{
    if (!std::isfinite(value)) {
        out += '0';
        return;
    }
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.append(buffer, result.ptr);
}

std::string format_double(double value)
{
    std::string text;
    append_double(text, value);
    return text;
}

void write_double(std::ostream& out, double value)
{
    if (!std::isfinite(value))
        value = 0.0;
    if ((out.flags() & std::ios_base::floatfield) != 0) {
        out << value;
        return;
    }
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.write(buffer, result.ptr - buffer);
}

void append_xml_escaped(std::string& out, std::string_view text)
{
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char* entity = nullptr;
        switch (text[i]) {
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        default: continue;
        }
        out.append(text.data() + start, i - start);
        out += entity;
        start = i + 1;
    }
    out.append(text.data() + start, text.size() - start);
}

std::string xml_escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    append_xml_escaped(out, text);
    return out;
}

std::string xml_unescape(std::string_view text)
{
    std::string out(text);
    xml_unescape_in_place(out);
    return out;
}

size_t xml_unescape_in_place(char* data, size_t size)
{
    const char* const first = static_cast<const char*>(std::memchr(data, '&', size));
    if (first == nullptr)
        return size;
    size_t read = size_t(first - data);
    size_t write = read;
    while (read < size) {
        const char c = data[read];
        if (c == '&') {
            const std::string_view rest(data + read, size - read);
            if (rest.starts_with("&amp;")) {
                data[write++] = '&';
                read += 5;
                continue;
            }
            if (rest.starts_with("&lt;")) {
                data[write++] = '<';
                read += 4;
                continue;
            }
            if (rest.starts_with("&gt;")) {
                data[write++] = '>';
                read += 4;
                continue;
            }
        }
        data[write++] = c;
        ++read;
    }
    return write;
}

void xml_unescape_in_place(std::string& text)
{
    text.resize(xml_unescape_in_place(text.data(), text.size()));
}

std::string xml_escape_line(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string xml_unescape_line(std::string_view text)
{
    static constexpr std::pair<std::string_view, char> entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&#10;", '\n'}, {"&#13;", '\r'}};
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        bool decoded = false;
        if (text[i] == '&') {
            const std::string_view rest = text.substr(i);
            for (const auto& [entity, character] : entities) {
                if (rest.starts_with(entity)) {
                    out += character;
                    i += entity.size();
                    decoded = true;
                    break;
                }
            }
        }
        if (!decoded)
            out += text[i++];
    }
    return out;
}

bool is_valid_utf8(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        // Fast path over runs of ASCII, eight bytes at a time.
        while (end - p >= 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ull)
                break;
            p += 8;
        }
        if (p >= end)
            break;
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int length = 0;
        uint32_t code = 0;
        uint32_t minimum = 0;
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            code = c & 0x1F;
            minimum = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            code = c & 0x0F;
            minimum = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            code = c & 0x07;
            minimum = 0x10000;
        } else {
            return false;
        }
        if (end - p < length)
            return false;
        for (int k = 1; k < length; ++k) {
            if ((p[k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[k] & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        p += length;
    }
    return true;
}

std::string increment_trailing_number(const std::string& name, char delimiter)
{
    const std::string fresh = name + delimiter + '1';
    if (name.size() <= 1)
        return fresh;
    size_t i = name.size() - 1;
    while (i > 0 && name[i] >= '0' && name[i] <= '9')
        --i;
    if (i == 0 || i == name.size() - 1 || name[i] != delimiter)
        return fresh;
    const std::string digits = name.substr(i + 1);
    int number = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (result.ec != std::errc() || number == std::numeric_limits<int>::max())
        return fresh;
    return name.substr(0, i + 1) + std::to_string(number + 1);
}

std::string make_open_tag(const std::string& name)
{
    return "<" + name + ">";
}

std::string trim(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

std::string read_non_empty_line(std::istream& in)
{
    std::string line;
    while (std::getline(in, line)) {
        line = trim(line);
        if (!line.empty())
            return line;
    }
    return {};
}

bool read_text_line(std::istream& in, std::string& line)
{
    if (!std::getline(in, line))
        return false;
    // Every carriage return before the line break belongs to it, not only the one a Windows text-mode
    // stream adds: a line kept "\r\r" would hold "\r", be written as "\r\n" and come back empty.
    size_t end = line.size();
    while (end > 0 && line[end - 1] == '\r')
        --end;
    line.resize(end);
    return true;
}

bool read_text_block(std::istream& in, std::string_view close_tag, std::string& text)
{
    text.clear();
    std::string line;
    // The rest of the opening tag's line: its line end when empty, else the first line of the text.
    if (!read_text_line(in, line))
        return false;
    bool first = true;
    if (line.empty() && !read_text_line(in, line))
        return false;
    for (;;) {
        if (line == close_tag) {
            xml_unescape_in_place(text);
            return true;
        }
        if (!first)
            text += '\n';
        text += line;
        first = false;
        if (!read_text_line(in, line))
            break;
    }
    xml_unescape_in_place(text);
    return false;
}

std::string read_text_until_tag(std::istream& in, const std::string& close_tag)
{
    std::string text;
    const bool closed = read_text_block(in, close_tag, text);
    const std::string token = closed ? close_tag : std::string();
    VESK_ASSERT(token == close_tag);
    return text;
}

} // namespace string_utils

std::string to_string(const math::vector<3, double>& value)
{
    std::string text;
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            text += ' ';
        string_utils::append_double(text, value[i]);
    }
    return text;
}

std::string make_unique_name(const std::string& base, const std::function<bool(const std::string&)>& is_taken)
{
    for (uint64_t counter = 1;; ++counter) {
        const std::string candidate = counter == 1 ? base : base + " (" + std::to_string(counter) + ")";
        if (!is_taken(candidate))
            return candidate;
    }
}

std::string make_path(const std::string& directory, const std::string& name, const std::string& extension)
{
    if (directory.empty())
        return name + extension;
    // Folders are joined with "/" on this system; stored Windows paths are turned to slashes where read.
    return string_utils_detail::strip_trailing_separators(directory) + '/' + name + extension;
}

std::string get_parent_path(const std::string& path)
{
    const size_t separator = string_utils_detail::last_separator(path);
    return separator == std::string::npos ? path : path.substr(0, separator);
}

bool get_directory(const std::string& path, std::string& directory)
{
    if (path.empty())
        return false;
    const size_t separator = string_utils_detail::last_separator(path);
    if (separator == std::string::npos || separator <= 1)
        return false;
    const std::string stripped = string_utils_detail::strip_trailing_separators(path);
    directory = stripped.substr(0, separator);
    return true;
}

std::string extract_file_name(const std::string& path, bool keep_extension)
{
    std::string cut = path;
    if (!keep_extension) {
        const size_t dot = cut.rfind('.');
        if (dot != std::string::npos)
            cut.resize(dot);
    }
    const size_t separator = string_utils_detail::last_separator(cut);
    return separator == std::string::npos ? cut : cut.substr(separator + 1);
}

std::string get_extension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

// ---------------------------------------------------------------------------------------------------------
// MD5, RFC 1321.

namespace md5_detail {

inline uint32_t f(uint32_t x, uint32_t y, uint32_t z)
{
    return z ^ (x & (y ^ z));
}
inline uint32_t g(uint32_t x, uint32_t y, uint32_t z)
{
    return y ^ (z & (x ^ y));
}
inline uint32_t h(uint32_t x, uint32_t y, uint32_t z)
{
    return x ^ y ^ z;
}
inline uint32_t i(uint32_t x, uint32_t y, uint32_t z)
{
    return y ^ (x | ~z);
}
inline uint32_t rotate(uint32_t v, int s)
{
    return (v << s) | (v >> (32 - s));
}

inline uint32_t load_le(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

constexpr int shifts[64] = {7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
                            14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
                            4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};

constexpr uint32_t sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

void update(md5_context& context, const unsigned char* data, size_t size)
{
    const uint32_t saved_low = context.count_low;
    context.count_low = (saved_low + static_cast<uint32_t>(size)) & 0x1fffffff;
    if (context.count_low < saved_low)
        ++context.count_high;
    context.count_high += static_cast<uint32_t>(static_cast<uint64_t>(size) >> 29);

    const size_t used = saved_low & 0x3f;
    if (used) {
        const size_t available = 64 - used;
        if (size < available) {
            std::memcpy(context.buffer + used, data, size);
            return;
        }
        std::memcpy(context.buffer + used, data, available);
        data += available;
        size -= available;
        md5_body(context, context.buffer, 64);
    }
    if (size >= 64) {
        data = md5_body(context, data, size & ~static_cast<size_t>(0x3f));
        size &= 0x3f;
    }
    std::memcpy(context.buffer, data, size);
}

} // namespace md5_detail

void md5_init(md5_context& context)
{
    context.count_low = 0;
    context.count_high = 0;
    context.a = 0x67452301;
    context.b = 0xefcdab89;
    context.c = 0x98badcfe;
    context.d = 0x10325476;
}

const unsigned char* md5_body(md5_context& context, const unsigned char* data, size_t size)
{
    using namespace md5_detail;
    uint32_t a = context.a, b = context.b, c = context.c, d = context.d;
    for (; size >= 64; size -= 64, data += 64) {
        uint32_t words[16];
        for (int k = 0; k < 16; ++k)
            words[k] = load_le(data + 4 * k);
        const uint32_t sa = a, sb = b, sc = c, sd = d;
        for (int step = 0; step < 64; ++step) {
            uint32_t mixed;
            int index;
            if (step < 16) {
                mixed = f(b, c, d);
                index = step;
            } else if (step < 32) {
                mixed = g(b, c, d);
                index = (5 * step + 1) % 16;
            } else if (step < 48) {
                mixed = h(b, c, d);
                index = (3 * step + 5) % 16;
            } else {
                mixed = i(b, c, d);
                index = (7 * step) % 16;
            }
            const uint32_t next = b + rotate(a + mixed + sines[step] + words[index], shifts[step]);
            a = d;
            d = c;
            c = b;
            b = next;
        }
        a += sa;
        b += sb;
        c += sc;
        d += sd;
    }
    context.a = a;
    context.b = b;
    context.c = c;
    context.d = d;
    return data;
}

std::string md5_hex(md5_context& context, const std::string& text)
{
    md5_detail::update(context, reinterpret_cast<const unsigned char*>(text.data()), text.size());

    size_t used = context.count_low & 0x3f;
    context.buffer[used++] = 0x80;
    size_t available = 64 - used;
    if (available < 8) {
        std::memset(context.buffer + used, 0, available);
        md5_body(context, context.buffer, 64);
        used = 0;
        available = 64;
    }
    std::memset(context.buffer + used, 0, available - 8);
    const uint32_t low_bits = context.count_low << 3;
    const uint32_t high_bits = context.count_high;
    for (int k = 0; k < 4; ++k) {
        context.buffer[56 + k] = static_cast<unsigned char>(low_bits >> (8 * k));
        context.buffer[60 + k] = static_cast<unsigned char>(high_bits >> (8 * k));
    }
    md5_body(context, context.buffer, 64);

    const uint32_t words[4] = {context.a, context.b, context.c, context.d};
    std::ostringstream out;
    out << std::hex;
    for (uint32_t word : words)
        for (int k = 0; k < 4; ++k) {
            out.width(2);
            out.fill('0');
            out << ((word >> (8 * k)) & 0xff);
        }
    return out.str();
}

} // namespace vesk

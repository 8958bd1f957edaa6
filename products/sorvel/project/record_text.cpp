#include "products/sorvel/project/record_text.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"

#include <cctype>
#include <istream>

namespace sorvel::record_text {

namespace {

bool record_text_is_control(unsigned char c)
{
    return c < 0x20 || c == 0x7f;
}

} // namespace

bool is_valid_name(std::string_view name)
{
    if (name.size() > max_name_length)
        return false;
    for (const char c : name)
        if (record_text_is_control(static_cast<unsigned char>(c)))
            return false;
    return true;
}

std::string writable_name(std::string_view name)
{
    std::string out(name.substr(0, max_name_length));
    if (name.size() > max_name_length) {
        // Never end inside a UTF-8 sequence: drop continuation bytes and the lead byte they follow.
        size_t end = out.size();
        size_t lead = end;
        while (lead > 0 && (static_cast<unsigned char>(out[lead - 1]) & 0xC0) == 0x80)
            --lead;
        if (lead > 0 && (static_cast<unsigned char>(out[lead - 1]) & 0x80) != 0) {
            const auto first = static_cast<unsigned char>(out[lead - 1]);
            const size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
            if (end - (lead - 1) < length)
                end = lead - 1;
        }
        out.resize(end);
    }
    for (char& c : out)
        if (record_text_is_control(static_cast<unsigned char>(c)))
            c = ' ';
    return out;
}

bool read_token(std::istream& in, std::string& token)
{
    token.clear();
    std::istream::sentry ok(in); // skips leading white space, fails at the end
    if (!ok)
        return false;
    std::streambuf* buffer = in.rdbuf();
    for (;;) {
        const int c = buffer->sgetc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            break;
        }
        if (std::isspace(c))
            break;
        if (token.size() < max_token_length)
            token.push_back(static_cast<char>(c));
        buffer->sbumpc();
    }
    if (token.empty()) {
        in.setstate(std::ios::failbit);
        return false;
    }
    return true;
}

bool read_line(std::istream& in, std::string& line)
{
    line.clear();
    std::istream::sentry ok(in, true); // keeps white space
    if (!ok)
        return false;
    std::streambuf* buffer = in.rdbuf();
    bool any = false;
    for (;;) {
        const int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(any ? std::ios::eofbit : std::ios::eofbit | std::ios::failbit);
            break;
        }
        any = true;
        if (c == '\n')
            break;
        if (line.size() < max_line_length)
            line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return any;
}

bool read_nonempty_line(std::istream& in, std::string& line)
{
    while (read_line(in, line))
        if (!line.empty())
            return true;
    line.clear();
    return false;
}

bool read_name_value(std::istream& in, const std::string& close_tag, const char* what, std::string& name,
                     std::string& token)
{
    token.clear();
    std::string line;
    if (!read_nonempty_line(in, line))
        return false;
    if (line == close_tag) {
        token = line;
        return true;
    }
    if (is_valid_name(line)) {
        name = line;
    } else {
        vesk::log_error << vesk::log_module("sorvel.project") << "Project record: the " << what
                        << " is refused (more than " << static_cast<unsigned long long>(max_name_length)
                        << " bytes or a control character); the old value is kept. Rename it in the settings "
                           "and save the project again."
                        << vesk::log_end{};
    }
    read_token(in, token);
    return true;
}

bool begin_block(std::istream& in, const std::string& open_tag)
{
    return begin_block(in, {open_tag.c_str()}) == 0;
}

int begin_block(std::istream& in, std::initializer_list<const char*> open_tags)
{
    if (!in.good())
        return -1;
    const std::streampos start = in.tellg();
    std::string token;
    read_token(in, token);
    int index = 0;
    for (const char* tag : open_tags) {
        if (token == tag)
            return index;
        ++index;
    }
    in.clear();
    in.seekg(start);
    return -1;
}

bool check_close(const std::string& token, const std::string& close_tag, const char* file, int line)
{
    if (token == close_tag)
        return true;
    const std::string expression = "token == ::std::string( \"" + close_tag + "\" )";
    return vesk::assert_check(false, expression.c_str(), file, line, nullptr);
}

bool read_close(std::istream& in, const std::string& close_tag, const char* file, int line)
{
    std::string token;
    read_token(in, token);
    return check_close(token, close_tag, file, line);
}

} // namespace sorvel::record_text

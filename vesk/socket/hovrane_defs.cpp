// The Hovrane message writer and reader.
#include "vesk/socket/hovrane_defs.h"

#include "vesk/core/assert.h"

#include <cstdint>
#include <istream>
#include <limits>
#include <locale>
#include <sstream>

namespace vesk::socket {

namespace hovrane_defs_detail {

void check(bool condition, const char* expected)
{
    VESK_ASSERT(condition, expected);
}

// Reads whole lines up to "</value>" (or the end of the text); the lines before it, joined with "\n".
std::string read_value(std::istream& in)
{
    if (in.peek() == '\n')
        in.get();
    std::string value;
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        if (line == "</value>")
            break;
        if (!first)
            value += '\n';
        value += line;
        first = false;
    }
    // The end of the text ends the value too; what follows is read from a good stream only.
    in.clear(in.eof() ? std::ios::eofbit : std::ios::goodbit);
    return value;
}

// Reads the length, the rest of its line, then exactly that many bytes when the text still holds them.
bool read_bin(std::istream& in, const std::string& text, std::string& bin)
{
    uint64_t length = 0;
    if (!(in >> length))
        return false;
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    // At the end of the text (the length's line had no line feed) the position reads as -1: nothing is left.
    const std::streamoff at = in.tellg();
    const uint64_t start = at < 0 ? uint64_t(text.size()) : uint64_t(at);
    const uint64_t left = uint64_t(text.size()) - start;
    if (length > left) {
        check(false, "a binary length within the message (\"<bin>\")");
        in.setstate(std::ios::failbit);
        return false;
    }
    bin.assign(text, size_t(start), size_t(length));
    if (at >= 0)
        in.seekg(std::streamoff(start + length));
    std::string word;
    in >> word;
    check(word == "</bin>", "\"</bin>\"");
    return true;
}

} // namespace hovrane_defs_detail

namespace hdd = hovrane_defs_detail;

std::string write_hovrane_message(int32_t type, const std::string& value, const std::string& bin)
{
    std::string out = std::string(hovrane_magic) + "\n";
    out += "<version/> 1 0\n";
    out += "<command>\n<type>\n" + std::to_string(type) + "\n</type>\n";
    if (!value.empty())
        out += "<value>\n" + value + "\n</value>\n";
    if (!bin.empty())
        out += "<bin>\n" + std::to_string(bin.size()) + "\n" + bin + "\n</bin>\n";
    out += "\n</command>\n";
    out += hovrane_magic;
    return out;
}

bool read_hovrane_message(const std::string& text, int32_t& type, std::string& value, std::string& bin)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    std::string word;
    if (!(in >> word) || word != hovrane_magic)
        return false;
    bool type_read = false;
    std::string last;
    while (in >> word) {
        last = word;
        if (word == "<version/>") {
            int major = 0;
            int minor = 0;
            in >> major >> minor;
        } else if (word == "<command>") {
            while (in >> word) {
                last = word;
                if (word == "</command>")
                    break;
                if (word == "<type>") {
                    int32_t read = 0;
                    if (!(in >> read))
                        break;
                    type = read;
                    type_read = true;
                    std::string closing;
                    in >> closing;
                    last = closing;
                    hdd::check(closing == "</type>", "\"</type>\"");
                } else if (word == "<value>") {
                    value = hdd::read_value(in);
                    last = "</value>";
                } else if (word == "<bin>") {
                    if (!hdd::read_bin(in, text, bin))
                        break;
                    last = "</bin>";
                }
            }
        }
    }
    hdd::check(last == hovrane_magic, "the closing magic");
    return type_read;
}

} // namespace vesk::socket

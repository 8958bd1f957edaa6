#include "vesk/show/shadow_engine.h"

#include "vesk/show/state_xml.h"

#include <charconv>
#include <ostream>

namespace vesk::show {

namespace {

// "1" or "3.22": numbers joined by "."; false when a piece is not a number.
bool shadow_parse_address(std::string_view text, dmx_address& address)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (text.empty())
        return false;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t dot = text.find('.', start);
        const std::string_view piece = text.substr(start, dot == std::string_view::npos ? text.npos : dot - start);
        int32_t value = 0;
        const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        if (error != std::errc() || end != piece.data() + piece.size() || piece.empty())
            return false;
        address.parts.push_back(value);
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    return true;
}

} // namespace

std::vector<dmx_address_range> parse_dmx_address_filter(const std::string& text)
{
    std::vector<dmx_address_range> ranges;
    const size_t open = text.find('[');
    const size_t close = text.find(']');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return ranges;
    const std::string_view inner = std::string_view(text).substr(open + 1, close - open - 1);
    size_t start = 0;
    while (start <= inner.size() && ranges.size() < shadow_engine::max_filter_ranges) {
        const size_t comma = inner.find(',', start);
        const std::string_view entry =
            inner.substr(start, comma == std::string_view::npos ? inner.npos : comma - start);
        dmx_address_range range;
        const size_t minus = entry.find('-');
        bool ok = false;
        if (minus == std::string_view::npos) {
            ok = shadow_parse_address(entry, range.first);
            range.last = range.first;
        } else {
            ok = shadow_parse_address(entry.substr(0, minus), range.first) &&
                 shadow_parse_address(entry.substr(minus + 1), range.last);
        }
        if (ok)
            ranges.push_back(std::move(range));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return ranges;
}

shadow_engine::shadow_engine()
{
    clear();
}

void shadow_engine::set_pt(int32_t bits, bool on, bool replace)
{
    if (replace)
        pt_ = on ? bits : 0;
    else
        pt_ = on ? (pt_ | bits) : (pt_ & ~bits);
}

void shadow_engine::set_rt(int32_t bits, bool on, bool replace)
{
    if (replace)
        rt_ = on ? bits : 0;
    else
        rt_ = on ? (rt_ | bits) : (rt_ & ~bits);
}

void shadow_engine::set_dmx_address_filter(const std::string& text)
{
    filter_ = text;
    ranges_ = parse_dmx_address_filter(text);
}

void shadow_engine::clear()
{
    pt_ = 6;
    rt_ = 6;
    pio_ = 0;
    filter_.clear();
    ranges_.clear();
}

std::istream& read_shadow_engine(std::istream& in, shadow_engine& engine)
{
    using namespace state_xml;
    const char* src = shadow_source;
    read_element(
        in, "<shadow_engine>", "</shadow_engine>", src,
        [&](std::string& token) {
            if (token == "<pt>") {
                engine.set_pt(read_int(in, engine.get_pt()), true, true);
                expect_close(in, token, "</pt>", src, true);
            } else if (token == "<rt>") {
                engine.set_rt(read_int(in, engine.get_rt()), true, true);
                expect_close(in, token, "</rt>", src, true);
            } else if (token == "<pio>") {
                engine.set_pio(read_int(in, engine.get_pio()));
                expect_close(in, token, "</pio>", src, true);
            } else if (token == "<daf>") {
                std::string filter;
                const bool closed = read_line_text(in, "</daf>", filter);
                engine.set_dmx_address_filter(filter);
                if (closed)
                    token = "</daf>";
                else
                    expect_close(in, token, "</daf>", src, true);
            }
        },
        true);
    return in;
}

std::ostream& write_shadow_engine(std::ostream& out, const shadow_engine& engine)
{
    out << "<shadow_engine>\n"
        << "<pt>\n"
        << engine.get_pt() << "\n</pt>\n"
        << "<rt>\n"
        << engine.get_rt() << "\n</rt>\n"
        << "<pio>\n"
        << engine.get_pio() << "\n</pio>\n"
        << "<daf>\n"
        << engine.get_dmx_address_filter() << "\n</daf>\n"
        << "\n</shadow_engine>\n";
    return out;
}

} // namespace vesk::show

#pragma once

// The replay engine of a recorded input session, as the clip state keeps it: its <pt> and <rt> flag sets,
// its <pio> value and its DMX address filter. The replay itself comes with the input-session subsystem;
// until then the record only keeps and parses these values.
//
// Text form:
//   "<shadow_engine>\n<pt>\n" pt "\n</pt>\n<rt>\n" rt "\n</rt>\n<pio>\n" pio "\n</pio>\n<daf>\n" filter
//   "\n</daf>\n\n</shadow_engine>\n"
// DMX address filter: only the text between the first "[" and the first "]" counts; entries are separated
// by commas, a range is two addresses joined by "-", an address is numbers joined by "." (universe.channel),
// as in "[1,3.22-5.12,8]".
//
// Threads: a value; the main thread edits, reads and writes it.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace vesk::show {

struct dmx_address {
    std::vector<int32_t> parts; // the numbers joined by "." (universe, channel)
    bool operator==(const dmx_address&) const = default;
};

struct dmx_address_range {
    dmx_address first;
    dmx_address last; // equal to first for a single address
    bool operator==(const dmx_address_range&) const = default;
};

// The ranges of a filter text; none when "[" or "]" is missing. A filter longer than max_filter_ranges
// entries keeps the first max_filter_ranges.
std::vector<dmx_address_range> parse_dmx_address_filter(const std::string& text);

class shadow_engine {
public:
    static constexpr size_t max_filter_ranges = 4096;
    static constexpr const char* filter_usage_text = "Usage :\n-DMX address filter within range [1,3.22-5.12,8].";

    shadow_engine();

    // With replace, the flag set becomes bits when on, else 0; without replace the bits are set (on) or
    // cleared (off) in the current set.
    void set_pt(int32_t bits, bool on, bool replace);
    void set_rt(int32_t bits, bool on, bool replace);
    void set_pio(int32_t value) { pio_ = value; }
    // Keeps the text and replaces the address ranges by those parsed from it.
    void set_dmx_address_filter(const std::string& text);
    // Back to the state a new engine starts in (flags 6 and 6, pio 0, no filter).
    void clear();

    int32_t get_pt() const { return pt_; }
    int32_t get_rt() const { return rt_; }
    int32_t get_pio() const { return pio_; }
    const std::string& get_dmx_address_filter() const { return filter_; }
    const std::vector<dmx_address_range>& get_dmx_address_ranges() const { return ranges_; }

    bool operator==(const shadow_engine&) const = default;

private:
    int32_t pt_ = 6;
    int32_t rt_ = 6;
    int32_t pio_ = 0;
    std::string filter_;
    std::vector<dmx_address_range> ranges_;
};

// Peek-reads one <shadow_engine> element: <pt> and <rt> replace their flag sets, <pio> and <daf> set the
// value and the filter. The stream is put back when the next token is something else.
std::istream& read_shadow_engine(std::istream& in, shadow_engine& engine);
std::ostream& write_shadow_engine(std::ostream& out, const shadow_engine& engine);

} // namespace vesk::show

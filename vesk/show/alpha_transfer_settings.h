#pragma once

// A clip's "Alpha Transfer" group: whose alpha the clip takes and how it is shaped.
//
// Text form: "<ats>\n" then "<ab>\n" v "\n</ab>\n" for ab, ac, ag, lsi, da, afi, aiv, sa in that order,
// then "\n</ats>\n".
// Threads: a value; the main thread edits, reads and writes it.

#include <cstdint>
#include <iosfwd>

namespace vesk::show {

struct alpha_transfer_settings {
    double brightness = 0.0;     // "brightness"
    double contrast = 1.0;       // "contrast"
    double gamma = 1.0;          // "gamma"
    int32_t source_layer = -1;   // "source layer": -1 = "Self", the layer's own alpha
    bool disable = false;        // "disable alpha transfer"
    bool from_intensity = false; // "alpha from intensity"
    bool invert = false;         // "alpha invert"
    bool show_alpha = false;     // "show alpha"

    bool operator==(const alpha_transfer_settings&) const = default;
};

// Peek-reads one <ats> element; members whose tag is absent keep their values.
std::istream& read_alpha_transfer_settings(std::istream& in, alpha_transfer_settings& settings);
std::ostream& write_alpha_transfer_settings(std::ostream& out, const alpha_transfer_settings& settings);

} // namespace vesk::show

#pragma once

// The settings of a Particle System clip (type 16): the particle system shown, the virtual camera it is
// rendered through and its texture and primitive sources.
//
// Text form:
//   "<pss>\n<psid>\n" id "\n</psid>\n<vcid>\n" id "\n</vcid>\n" ("<tsid>\n" key " " value "\n</tsid>\n")*
//   ("<prim_src_id>\n" key " " value "\n</prim_src_id>\n")* "\n</pss>\n"
// Threads: a value; the main thread edits, reads and writes it.

#include <cstdint>
#include <iosfwd>
#include <map>

namespace vesk::show {

struct particle_system_settings {
    int32_t particle_system_id = -1;
    int32_t virtual_camera_id = -1;
    std::map<int32_t, int32_t> texture_sources;   // key -> layer id feeding it
    std::map<int32_t, int32_t> primitive_sources; // key -> primitive id

    bool operator==(const particle_system_settings&) const = default;
};

// Peek-reads one <pss> element; both maps are cleared on entry.
std::istream& read_particle_system_settings(std::istream& in, particle_system_settings& settings);
std::ostream& write_particle_system_settings(std::ostream& out, const particle_system_settings& settings);

} // namespace vesk::show

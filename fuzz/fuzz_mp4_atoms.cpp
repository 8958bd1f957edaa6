// Feeds arbitrary bytes to the movie decoder's MP4 atom reader (frame rate, sample description) and to the
// sample-description text parser. Neither may crash, hang or read outside the input; every atom is bounded
// by its parent, so a track's description can never be larger than the input.
#include "fuzz/fuzz_support.h"
#include "vesk/video/mp4_probe.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vesk::fuzz::quiet_log("fuzz_mp4_atoms");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const vesk::video::mp4_atoms atoms = vesk::video::read_mp4_atoms(data, size);
    // A track starts with a "trak" header of 8 bytes at least (the first may be implicit).
    if (atoms.tracks.size() > size / 8 + 1)
        std::abort();
    for (const vesk::video::mp4_track& track : atoms.tracks)
        if (track.description.size() > size)
            std::abort();
    const std::string text = vesk::video::sample_description_text(atoms);
    const vesk::video::sample_description found = vesk::video::parse_sample_description(text);
    if ((found.width == 0) != (found.height == 0) || found.width > 65536 || found.height > 65536)
        std::abort();
    // The text parser alone, on the raw bytes.
    const vesk::video::sample_description raw =
        vesk::video::parse_sample_description(std::string(reinterpret_cast<const char*>(data), size));
    if ((raw.width == 0) != (raw.height == 0))
        std::abort();
    return 0;
}

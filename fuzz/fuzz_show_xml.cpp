// The show document reader (<show_interface> with its sequences, screens, layers and clips): any text, no
// crash, hang or unbounded growth; a document is taken whole or not at all, and what was taken writes a text
// that reads back whole.
#include "fuzz/fuzz_support.h"
#include "vesk/show/sequence.h"
#include "vesk/show/show_interface.h"
#include "vesk/show/show_xml.h"
#include "vesk/show/sub_sequence.h"

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

namespace {
std::unique_ptr<vesk::show::show_interface> fuzz_show;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vesk::fuzz::quiet_log("fuzz_show_xml");
    fuzz_show = std::make_unique<vesk::show::show_interface>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::ostringstream before;
    vesk::show::write_show_interface(before, *fuzz_show);
    std::istringstream in(text);
    const bool taken = vesk::show::read_show_interface(in, *fuzz_show);
    std::ostringstream after;
    vesk::show::write_show_interface(after, *fuzz_show);
    if (!taken) {
        // Refused: the show is the one before (byte for byte in its text).
        if (after.str() != before.str())
            __builtin_trap();
        return 0;
    }
    const auto& sequences = fuzz_show->data().sequences.sequences;
    if (sequences.empty() || sequences.size() > vesk::show::sequence_interface::max_sequences)
        __builtin_trap();
    // Every sub-sequence beyond the first and every layer beyond a screen's first stands for an opening tag.
    size_t made = 0;
    for (const vesk::show::sequence* item : sequences)
        for (const vesk::show::sub_sequence* screen : item->sub_sequences)
            made += screen->layers.size();
    if (made > size + 2 * sequences.size())
        __builtin_trap();
    std::istringstream again(after.str());
    if (!vesk::show::read_show_interface(again, *fuzz_show))
        __builtin_trap();
    return 0;
}

// The readers of the controller modules' sections of the show XML (time code, preview windows, media file
// interface, render settings) and of <time_region>: any text, no crash, hang or unbounded growth; what was read
// writes again.
#include "fuzz/fuzz_support.h"
#include "vesk/show/show_interface.h"
#include "vesk/show/show_xml_sections.h"

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

namespace {
std::unique_ptr<vesk::show::show_interface> fuzz_show;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vesk::fuzz::quiet_log("fuzz_show_sections");
    fuzz_show = std::make_unique<vesk::show::show_interface>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The show lives across inputs: start each from empty lists, so that the bounds below are this input's.
    fuzz_show->controller().preview_window_manager.windows.clear();
    fuzz_show->data().time_codes->clear();
    std::istringstream in(text);
    size_t sections = 0;
    while (fuzz_show->read_module_section(in))
        if (++sections > size)
            __builtin_trap(); // every section consumes at least its opening tag
    // Each time-code input and preview window stands for at least one opening tag of the text.
    if (fuzz_show->data().time_codes->inputs.size() > size + 1 ||
        fuzz_show->controller().preview_window_manager.windows.size() > size)
        __builtin_trap();
    std::ostringstream out;
    fuzz_show->write_module_sections(out);
    std::istringstream region_in(text);
    vesk::show::time_region region;
    vesk::show::read_time_region(region_in, region);
    vesk::show::write_time_region(out, region);
    return 0;
}

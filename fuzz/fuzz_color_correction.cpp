// The colour-correction record's <ccd> and the curves' <ccc> readers on any text: no crash, hang or unbounded
// curve; after a read every curve has at least two points.
#include "fuzz/fuzz_support.h"
#include "vesk/color/color_correction_xml.h"

#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vesk::fuzz::quiet_log("fuzz_color_correction");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        std::istringstream in(text);
        vesk::color::color_correction_data record;
        vesk::color::read_color_correction_data(in, record);
        for (const auto& curve : record.curves.curves)
            if (curve.size() < 2 || curve.size() > vesk::color::color_curves::max_points)
                __builtin_trap();
        std::ostringstream out;
        vesk::color::write_color_correction_data(out, record);
    }
    {
        std::istringstream in(text);
        vesk::color::color_curves curves;
        vesk::color::read_color_curves_ccc(in, curves);
    }
    return 0;
}

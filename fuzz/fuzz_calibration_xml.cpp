// The readers of the calibration files: the <calibration_3d_interface> element of the project and the
// 2D calibration point file. Whatever the input, reading must not crash, hang or run out of memory;
// an element that reads must write a text that reads back to the same text.
#include "fuzz/fuzz_support.h"
#include "vesk/calibration_tools/calibration_2d_interface.h"
#include "vesk/calibration_tools/calibration_3d_interface.h"

#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vesk::fuzz::quiet_log("fuzz_calibration_xml");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using vesk::calibration_tools::calibration_2d_interface;
    using vesk::calibration_tools::calibration_3d_interface;
    const std::string text(reinterpret_cast<const char*>(data), size);

    {
        std::istringstream in(text);
        calibration_3d_interface calibration;
        if (calibration.read_xml_element(in) == calibration_3d_interface::read_result::loaded) {
            std::ostringstream first;
            calibration.write_xml(first);
            std::istringstream again(first.str());
            calibration_3d_interface reread;
            if (reread.read_xml_element(again) != calibration_3d_interface::read_result::loaded)
                __builtin_trap();
            std::ostringstream second;
            reread.write_xml(second);
            if (second.str() != first.str())
                __builtin_trap();
        }
    }
    {
        std::istringstream in(text);
        calibration_2d_interface calibration(false, "fuzz_points_2d.dat");
        calibration.load_points(in, static_cast<int64_t>(size));
    }
    return 0;
}

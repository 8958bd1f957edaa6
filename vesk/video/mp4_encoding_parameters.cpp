#include "vesk/video/mp4_encoding_parameters.h"

#include "vesk/core/assert.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace vesk::video {

void mp4_encoding_parameters::set_frame_rate(double rate)
{
    constexpr double tolerance = 0.0001;
    for (double whole : {60.0, 50.0, 30.0, 25.0, 24.0})
        if (std::fabs(rate - whole) < tolerance) {
            frame_rate_numerator = static_cast<uint32_t>(std::trunc(rate * 1000.0));
            frame_rate_denominator = 1000;
            return;
        }
    struct ntsc_rate {
        double rate;
        uint32_t numerator;
    };
    for (const ntsc_rate& ntsc : {ntsc_rate{59.94006, 60000}, ntsc_rate{29.97002, 30000}, ntsc_rate{23.97602, 24000}})
        if (std::fabs(rate - ntsc.rate) < tolerance) {
            frame_rate_numerator = ntsc.numerator;
            frame_rate_denominator = 1001;
            return;
        }
    std::ostringstream message;
    message << "Unknown of invalid frame rate : " << rate << " for set_frame_rate";
    assert_check(false, "false", __FILE__, __LINE__, message.str().c_str());
}

std::pair<uint32_t, uint32_t> mp4_encoding_parameters::fit_output_size(std::pair<uint32_t, uint32_t> input_size)
{
    const double w = input_size.first;
    const double h = input_size.second;
    if (w <= 0.0 || h <= 0.0)
        return {output_width, output_height};
    const double aspect = w / h;
    double width = 0.0;
    double height = 0.0;
    if (aspect > 1.0) {
        height = std::min(std::min(w, 1920.0) / aspect, 1080.0);
        width = height * aspect;
    } else {
        width = std::min(std::min(h, 1080.0) * aspect, 1920.0);
        height = width / aspect;
    }
    output_width = (static_cast<uint32_t>(width) / 8) * 8;
    output_height = (static_cast<uint32_t>(height) / 8) * 8;
    return {output_width, output_height};
}

} // namespace vesk::video

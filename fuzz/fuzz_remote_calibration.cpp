// Feeds arbitrary bytes to the readers of the remote calibration requests (get_output_data,
// update_output_data, get_preset_info) as the remote connection hands them over. Nothing may crash; a taken
// request holds only finite numbers and lists no longer than the cap; a refused one says why.
#include "fuzz/fuzz_support.h"
#include "products/sorvel/app/remote_calibration_exchange.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool finite(const sorvel::remote_vec3& v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vesk::fuzz::quiet_log("fuzz_remote_calibration");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string message(reinterpret_cast<const char*>(data), size);
    {
        sorvel::get_output_data_request request;
        sorvel::remote_read_report report;
        const bool taken = sorvel::read_get_output_data(message, request, report);
        check(taken == report.refusal.empty());
    }
    {
        sorvel::update_output_data_request request;
        sorvel::remote_read_report report;
        if (sorvel::read_update_output_data(message, request, report)) {
            check(report.refusal.empty());
            check(finite(request.pixel) && finite(request.background_color));
            check(request.points.size() <= sorvel::max_calibration_points);
            check(request.pixels.size() <= sorvel::max_calibration_points);
            check(request.active.size() <= sorvel::max_calibration_points);
            for (const auto& v : request.points)
                check(finite(v));
            for (const auto& v : request.pixels)
                check(finite(v));
        } else {
            check(!report.refusal.empty());
        }
    }
    {
        sorvel::get_preset_info_request request;
        sorvel::remote_read_report report;
        const bool taken = sorvel::read_get_preset_info(message, request, report);
        check(taken == report.refusal.empty());
    }
    return 0;
}

#include "vesk/gl/cuda/cuda_error.h"

#include "platform/nvidia/cuda_driver.h"
#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"

#include <mutex>
#include <set>

namespace vesk::gl::cuda {

namespace cuda_error_detail {

// Labels whose "no device" failure was already written.
bool first_no_device_report(const char* label)
{
    static std::mutex mutex;
    static std::set<std::string> labels;
    std::lock_guard<std::mutex> lock(mutex);
    return labels.insert(label).second;
}

} // namespace cuda_error_detail

std::string cuda_error_text(int32_t result)
{
    const char* text = platform::nvidia::cuda_driver::get_error_string(result);
    return text != nullptr ? text : "";
}

bool check_cuda_error(int32_t result, const char* label, int32_t also_success)
{
    platform::nvidia::cuda_driver::get_last_error();
    if (result == platform::nvidia::cuda_success || result == also_success)
        return true;
    if (result == platform::nvidia::cuda_error_no_device) {
        if (cuda_error_detail::first_no_device_report(label))
            log_error << label << " failed with error: " << cuda_error_text(result) << "(" << result << ")"
                      << repeated_report_note << log_end();
        return false;
    }
    log_error << label << " failed with error: " << cuda_error_text(result) << "(" << result << ")" << log_end();
    return false;
}

} // namespace vesk::gl::cuda

#pragma once

#include <cstdint>
#include <string>

namespace vesk::gl::cuda {

// The check that follows every CUDA run-time call of the interop views. A result that is neither 0 nor
// also_success writes one line on the error stream, without module: the label, " failed with error: ",
// the run time's text for the code, "(", the code, ")". "No CUDA-capable device" failures are written once
// per label for the whole run, since on a machine without a device every frame would repeat them. The run
// time's last error is cleared in every case. Returns true for success.
bool check_cuda_error(int32_t result, const char* label, int32_t also_success = 0);

// The CUDA text of a result code; empty when CUDA has none.
std::string cuda_error_text(int32_t result);

} // namespace vesk::gl::cuda

#pragma once

// Stand-in for the NVIDIA Video Effects SDK as the background-removal effect calls it: the runtime
// libraries of an SDK folder, the effect calls (NvVFX_CreateEffect ... NvVFX_Run, NvVFX_DestroyEffect) and
// the image calls (NvCVImage_Alloc, _Dealloc, _Init, _Transfer), every one answering 0 on success. Image
// descriptions use the SDK's published enumeration values; the records themselves are our own.
//
// Not found: there is no NVIDIA GPU, CUDA or SDK runtime here. By default no runtime library loads
// (video_effects_runtime::load names each one as failed) and every effect and image call answers
// nvcv_err_library. The effect above logs "NVVFX background removal fx could not find NVIDIA_VFX_SDK" or
// "... could not load DLL" and, while rendering, its rate-limited "have not been initialized properly"
// warning.
//
// Simulated runtime: tests switch it on with video_effects_runtime::simulate. Then the runtime loads, the
// "GreenScreen" effect is made and configured, images are host memory (the GPU memory space included),
// transfers copy rows, and a run writes a matte into "DstImage0": for each pixel of "SrcImage0" (BGR, 8
// bits) the matte byte is that pixel's green byte. One named step can be made to fail (failing_step, see
// video_effects_simulation), so the callers' failure paths run. reset() goes back to the default.
//
// Threads: any thread (one lock inside); the effect calls them on its render thread.

#include <cstdint>
#include <string>
#include <vector>

namespace platform::nvidia {

using nvcv_status = int32_t;
inline constexpr nvcv_status nvcv_success = 0;
inline constexpr nvcv_status nvcv_err_general = -1;
inline constexpr nvcv_status nvcv_err_parameter = -3;
inline constexpr nvcv_status nvcv_err_selector = -4;
inline constexpr nvcv_status nvcv_err_mismatch = -8;
inline constexpr nvcv_status nvcv_err_library = -100; // the runtime is not loaded (no entry point)

// Pixel formats, component types, layouts and memory spaces, by the SDK's numbers.
inline constexpr int32_t nvcv_format_a = 2;
inline constexpr int32_t nvcv_format_bgr = 5;
inline constexpr int32_t nvcv_type_u8 = 1;
inline constexpr int32_t nvcv_layout_interleaved = 0;
inline constexpr int32_t nvcv_memory_cpu = 0;
inline constexpr int32_t nvcv_memory_gpu = 1;

struct nvcv_image {
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0; // bytes per row
    int32_t pixel_format = 0;
    int32_t component_type = 0;
    int32_t pixel_bytes = 0;
    int32_t layout = 0;
    int32_t memory_space = 0;
    void* pixels = nullptr;
    std::vector<uint8_t> storage; // what NvCVImage_Alloc allocated (pixels points into it)
};

struct nvvfx_effect_record;
using nvvfx_handle = nvvfx_effect_record*;
struct cuda_stream_record;
using cuda_stream = cuda_stream_record*;

nvcv_status NvVFX_CreateEffect(const char* selector, nvvfx_handle* handle);
nvcv_status NvVFX_DestroyEffect(nvvfx_handle handle);
nvcv_status NvVFX_SetString(nvvfx_handle handle, const char* parameter, const char* text);
nvcv_status NvVFX_SetU32(nvvfx_handle handle, const char* parameter, uint32_t value);
nvcv_status NvVFX_CudaStreamCreate(cuda_stream* stream);
nvcv_status NvVFX_SetCudaStream(nvvfx_handle handle, const char* parameter, cuda_stream stream);
nvcv_status NvVFX_Load(nvvfx_handle handle);
nvcv_status NvVFX_SetImage(nvvfx_handle handle, const char* parameter, nvcv_image* image);
nvcv_status NvVFX_Run(nvvfx_handle handle, int32_t asynchronous);
nvcv_status NvCVImage_Alloc(nvcv_image* image, uint32_t width, uint32_t height, int32_t pixel_format,
                            int32_t component_type, int32_t layout, int32_t memory_space, uint32_t alignment);
nvcv_status NvCVImage_Dealloc(nvcv_image* image);
nvcv_status NvCVImage_Init(nvcv_image* image, uint32_t width, uint32_t height, int32_t pitch, void* pixels,
                           int32_t pixel_format, int32_t component_type, int32_t layout, int32_t memory_space);
nvcv_status NvCVImage_Transfer(const nvcv_image* source, nvcv_image* destination, float scale, cuda_stream stream,
                               nvcv_image* temporary);

struct video_effects_simulation {
    // The one step that answers nvcv_err_general: "CreateEffect", "ModelDir", "Mode", "CudaGraph",
    // "CudaStreamCreate", "CudaStream", "Load", "SrcImage0", "DstImage0", "Run", "Alloc", "Init",
    // "Transfer"; empty for none.
    std::string failing_step;
};

class video_effects_runtime {
public:
    // The runtime libraries the SDK keeps in its "bin" folder.
    static std::vector<std::string> library_names();
    // Loads the runtime of an SDK folder: the names of the libraries that could not be loaded (all of
    // them unless simulated), empty on success.
    static std::vector<std::string> load(const std::string& sdk_folder);
    static bool is_loaded();

    static void simulate(const video_effects_simulation& simulation);
    static void reset();
    // Effect calls since the last simulate or reset, one text each: the function name without its
    // prefix and the parameter name ("CreateEffect GreenScreen", "SetString ModelDir", "SetU32 CudaGraph",
    // "Load", "Run", "DestroyEffect").
    static std::vector<std::string> calls();
    // Effect handles alive now.
    static int32_t live_effects();
    // The text last set as "ModelDir".
    static std::string model_folder();
};

} // namespace platform::nvidia

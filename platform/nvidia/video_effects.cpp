#include "platform/nvidia/video_effects.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace platform::nvidia {

struct nvvfx_effect_record {
    nvcv_image* source = nullptr;
    nvcv_image* destination = nullptr;
    bool loaded = false;
};

struct cuda_stream_record {};

namespace {

struct runtime_state {
    std::mutex mutex;
    bool simulated = false;
    bool loaded = false;
    video_effects_simulation simulation;
    std::vector<std::string> calls;
    std::vector<nvvfx_effect_record*> effects;
    std::string model_folder;
    cuda_stream_record stream;
};

runtime_state& state()
{
    static runtime_state instance;
    return instance;
}

// Under the lock: the answer of a call that may be the simulation's failing step.
nvcv_status step(runtime_state& s, const std::string& name)
{
    if (!s.loaded)
        return nvcv_err_library;
    return s.simulation.failing_step == name ? nvcv_err_general : nvcv_success;
}

bool is_live(runtime_state& s, nvvfx_handle handle)
{
    return std::find(s.effects.begin(), s.effects.end(), handle) != s.effects.end();
}

int32_t bytes_per_pixel(int32_t pixel_format, int32_t component_type)
{
    if (component_type != nvcv_type_u8)
        return 0;
    if (pixel_format == nvcv_format_a)
        return 1;
    if (pixel_format == nvcv_format_bgr)
        return 3;
    return 0;
}

} // namespace

std::vector<std::string> video_effects_runtime::library_names()
{
    return {"libNVVideoEffects.so", "libNVCVImage.so"};
}

std::vector<std::string> video_effects_runtime::load(const std::string&)
{
    runtime_state& s = state();
    std::lock_guard lock(s.mutex);
    s.loaded = s.simulated;
    return s.loaded ? std::vector<std::string>{} : library_names();
}

bool video_effects_runtime::is_loaded()
{
    runtime_state& s = state();
    std::lock_guard lock(s.mutex);
    return s.loaded;
}

void video_effects_runtime::simulate(const video_effects_simulation& simulation)
{
    runtime_state& s = state();
    std::lock_guard lock(s.mutex);
    s.simulated = true;
    s.simulation = simulation;
    s.calls.clear();
}

void video_effects_runtime::reset()
{
    runtime_state& s = state();
    std::lock_guard lock(s.mutex);
    s.simulated = false;
    s.loaded = false;
    s.simulation = {};
    s.calls.clear();
    s.model_folder.clear();
}

std::vector<std::string> video_effects_runtime::calls()
{
    runtime_state& s = state();
    std::lock_guard lock(s.mutex);
    return s.calls;
}

int32_t video_effects_runtime::live_effects()
{
    runtime_state& s = state();
    std::lock_guard lock(s.mutex);
    return static_cast<int32_t>(s.effects.size());
}

std::string video_effects_runtime::model_folder()
{
    runtime_state& s = state();
    std::lock_guard lock(s.mutex);
    return s.model_folder;
}

nvcv_status NvVFX_CreateEffect(const char* selector, nvvfx_handle* handle)
{
    runtime_state& s = state();
    std::lock_guard lock(s.mutex);
    if (handle == nullptr || selector == nullptr)
        return nvcv_err_parameter;
    s.calls.push_back(std::string("CreateEffect ") + selector);
    if (const nvcv_status status = step(s, "CreateEffect"); status != nvcv_success)
        return status;
    if (std::strcmp(selector, "GreenScreen") != 0)
        return nvcv_err_selector;
    *handle = new nvvfx_effect_record;
    s.effects.push_back(*handle);
    return nvcv_success;
}

nvcv_status NvVFX_DestroyEffect(nvvfx_handle handle)
{
    runtime_state& s = state();
    std::lock_guard lock(s.mutex);
    s.calls.push_back("DestroyEffect");
    if (!is_live(s, handle))
        return nvcv_err_parameter;
    s.effects.erase(std::find(s.effects.begin(), s.effects.end(), handle));
    delete handle;
    return nvcv_success;
}

nvcv_status NvVFX_SetString(nvvfx_handle handle, const char* parameter, const char* text)
{
    runtime_state& s = state();
    std::lock_guard lock(s.mutex);
    if (parameter == nullptr || text == nullptr)
        return nvcv_err_parameter;
    s.calls.push_back(std::string("SetString ") + parameter);
    if (const nvcv_status status = step(s, parameter); status != nvcv_success)
        return status;
    if (!is_live(s, handle))
        return nvcv_err_parameter;
    if (std::strcmp(parameter, "ModelDir") != 0)
        return nvcv_err_selector;
    s.model_folder = text;
    return nvcv_success;
}

nvcv_status NvVFX_SetU32(nvvfx_handle handle, const char* parameter, uint32_t)
{
    runtime_state& s = state();
    std::lock_guard lock(s.mutex);
    if (parameter == nullptr)
        return nvcv_err_parameter;
    s.calls.push_back(std::string("SetU32 ") + parameter);
    if (const nvcv_status status = step(s, parameter); status != nvcv_success)
        return status;
    return is_live(s, handle) ? nvcv_success : nvcv_err_parameter;
}

nvcv_status NvVFX_CudaStreamCreate(cuda_stream* stream)
{
    runtime_state& s = state();
    std::lock_guard lock(s.mutex);
    s.calls.push_back("CudaStreamCreate");
    if (const nvcv_status status = step(s, "CudaStreamCreate"); status != nvcv_success)
        return status;
    if (stream == nullptr)
        return nvcv_err_parameter;
    *stream = &s.stream;
    return nvcv_success;
}

nvcv_status NvVFX_SetCudaStream(nvvfx_handle handle, const char* parameter, cuda_stream stream)
{
    runtime_state& s = state();
    std::lock_guard lock(s.mutex);
    if (parameter == nullptr)
        return nvcv_err_parameter;
    s.calls.push_back(std::string("SetCudaStream ") + parameter);
    if (const nvcv_status status = step(s, parameter); status != nvcv_success)
        return status;
    return is_live(s, handle) && stream != nullptr ? nvcv_success : nvcv_err_parameter;
}

nvcv_status NvVFX_Load(nvvfx_handle handle)
{
    runtime_state& s = state();
    std::lock_guard lock(s.mutex);
    s.calls.push_back("Load");
    if (const nvcv_status status = step(s, "Load"); status != nvcv_success)
        return status;
    if (!is_live(s, handle))
        return nvcv_err_parameter;
    handle->loaded = true;
    return nvcv_success;
}

nvcv_status NvVFX_SetImage(nvvfx_handle handle, const char* parameter, nvcv_image* image)
{
    runtime_state& s = state();
    std::lock_guard lock(s.mutex);
    if (parameter == nullptr)
        return nvcv_err_parameter;
    if (const nvcv_status status = step(s, parameter); status != nvcv_success)
        return status;
    if (!is_live(s, handle) || image == nullptr)
        return nvcv_err_parameter;
    if (std::strcmp(parameter, "SrcImage0") == 0)
        handle->source = image;
    else if (std::strcmp(parameter, "DstImage0") == 0)
        handle->destination = image;
    else
        return nvcv_err_selector;
    return nvcv_success;
}

nvcv_status NvVFX_Run(nvvfx_handle handle, int32_t)
{
    runtime_state& s = state();
    std::lock_guard lock(s.mutex);
    if (const nvcv_status status = step(s, "Run"); status != nvcv_success)
        return status;
    if (!is_live(s, handle) || !handle->loaded || handle->source == nullptr || handle->destination == nullptr)
        return nvcv_err_parameter;
    const nvcv_image& source = *handle->source;
    nvcv_image& matte = *handle->destination;
    if (source.pixel_format != nvcv_format_bgr || matte.pixel_format != nvcv_format_a || source.width != matte.width ||
        source.height != matte.height || source.pixels == nullptr || matte.pixels == nullptr)
        return nvcv_err_mismatch;
    for (int32_t y = 0; y < source.height; ++y) {
        const auto* in = static_cast<const uint8_t*>(source.pixels) + static_cast<ptrdiff_t>(y) * source.pitch;
        auto* out = static_cast<uint8_t*>(matte.pixels) + static_cast<ptrdiff_t>(y) * matte.pitch;
        for (int32_t x = 0; x < source.width; ++x)
            out[x] = in[3 * x + 1];
    }
    return nvcv_success;
}

nvcv_status NvCVImage_Alloc(nvcv_image* image, uint32_t width, uint32_t height, int32_t pixel_format,
                            int32_t component_type, int32_t layout, int32_t memory_space, uint32_t alignment)
{
    runtime_state& s = state();
    std::lock_guard lock(s.mutex);
    if (const nvcv_status status = step(s, "Alloc"); status != nvcv_success)
        return status;
    const int32_t bytes = bytes_per_pixel(pixel_format, component_type);
    if (image == nullptr || bytes == 0 || width == 0 || height == 0 || layout != nvcv_layout_interleaved)
        return nvcv_err_parameter;
    const uint32_t align = alignment == 0 ? 1 : alignment;
    const uint32_t row = (width * static_cast<uint32_t>(bytes) + align - 1) / align * align;
    image->storage.assign(static_cast<size_t>(row) * height, 0);
    image->width = static_cast<int32_t>(width);
    image->height = static_cast<int32_t>(height);
    image->pitch = static_cast<int32_t>(row);
    image->pixel_format = pixel_format;
    image->component_type = component_type;
    image->pixel_bytes = bytes;
    image->layout = layout;
    image->memory_space = memory_space;
    image->pixels = image->storage.data();
    return nvcv_success;
}

nvcv_status NvCVImage_Dealloc(nvcv_image* image)
{
    if (image == nullptr)
        return nvcv_err_parameter;
    *image = nvcv_image{};
    return nvcv_success;
}

nvcv_status NvCVImage_Init(nvcv_image* image, uint32_t width, uint32_t height, int32_t pitch, void* pixels,
                           int32_t pixel_format, int32_t component_type, int32_t layout, int32_t memory_space)
{
    runtime_state& s = state();
    std::lock_guard lock(s.mutex);
    if (const nvcv_status status = step(s, "Init"); status != nvcv_success)
        return status;
    const int32_t bytes = bytes_per_pixel(pixel_format, component_type);
    if (image == nullptr || pixels == nullptr || bytes == 0 || pitch < static_cast<int32_t>(width) * bytes)
        return nvcv_err_parameter;
    image->storage.clear();
    image->width = static_cast<int32_t>(width);
    image->height = static_cast<int32_t>(height);
    image->pitch = pitch;
    image->pixel_format = pixel_format;
    image->component_type = component_type;
    image->pixel_bytes = bytes;
    image->layout = layout;
    image->memory_space = memory_space;
    image->pixels = pixels;
    return nvcv_success;
}

nvcv_status NvCVImage_Transfer(const nvcv_image* source, nvcv_image* destination, float, cuda_stream, nvcv_image*)
{
    runtime_state& s = state();
    std::lock_guard lock(s.mutex);
    if (const nvcv_status status = step(s, "Transfer"); status != nvcv_success)
        return status;
    if (source == nullptr || destination == nullptr || source->pixels == nullptr || destination->pixels == nullptr)
        return nvcv_err_parameter;
    if (source->width != destination->width || source->height != destination->height ||
        source->pixel_format != destination->pixel_format || source->pixel_bytes != destination->pixel_bytes)
        return nvcv_err_mismatch;
    const size_t row = static_cast<size_t>(source->width) * static_cast<size_t>(source->pixel_bytes);
    for (int32_t y = 0; y < source->height; ++y)
        std::memcpy(static_cast<uint8_t*>(destination->pixels) + static_cast<ptrdiff_t>(y) * destination->pitch,
                    static_cast<const uint8_t*>(source->pixels) + static_cast<ptrdiff_t>(y) * source->pitch, row);
    return nvcv_success;
}

} // namespace platform::nvidia

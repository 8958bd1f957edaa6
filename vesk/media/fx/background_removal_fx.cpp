#include "vesk/media/fx/background_removal_fx.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/core/string_utils.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/shaders/cg_fragment_program.h"
#include "vesk/media/fx/fx_registration.h"
#include "vesk/media/fx/fx_support.h"
#include "vesk/media/fx/light_fx_factory.h"

#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

namespace vesk::media::fx {

namespace background_removal_fx_detail {

namespace nv = platform::nvidia;

constexpr const char* prefix = "NVVFX background removal fx : ";

constexpr const char* alpha_comp_text = R"(
layout(location = 0) out float4 fragment_color;

uniform samplerRECT tex_fg;
uniform samplerRECT tex_mask;
uniform float2 fg_size;
uniform float2 mask_size;
uniform float apply_tex_color;

void alpha_comp_fp()
{
    float2 uv = TEXCOORD0.xy;
    float4 fg = texRECT(tex_fg, uv * fg_size);
    // The matte's first row is the picture's top row: it is read upside down.
    float matte = texRECT(tex_mask, float2(uv.x * mask_size.x, mask_size.y - uv.y * mask_size.y)).x;
    float3 colour = apply_tex_color > 0.5 ? fg.rgb * matte : float3(1., 1., 1.);
    fragment_color = float4(colour, matte);
}
)";

// What every instance shares.
struct shared_sdk {
    std::mutex mutex;
    // Held across one effect's images, run and matte transfer: every instance shares the one SDK handle, and
    // two output threads must not swap its images in the middle of each other's run.
    std::mutex run_mutex;
    background_removal_settings settings;
    bool located = false;
    std::string folder;
    bool loaded = false;
    nv::nvvfx_handle handle = nullptr;
    nv::cuda_stream stream = nullptr;
    std::shared_ptr<gl::cg::fragment_program> program;
    std::map<std::string, int64_t> last_report_ms;
};

shared_sdk& sdk()
{
    static shared_sdk instance;
    return instance;
}

int64_t now_ms(const shared_sdk& s)
{
    if (s.settings.clock_ms)
        return s.settings.clock_ms();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One warning per message and per period; the first one always goes out.
void report(const std::string& message)
{
    shared_sdk& s = sdk();
    {
        std::lock_guard lock(s.mutex);
        const int64_t now = now_ms(s);
        const auto found = s.last_report_ms.find(message);
        if (found != s.last_report_ms.end() && now - found->second < nvvfx_background_removal_fx::report_period_ms)
            return;
        s.last_report_ms[message] = now;
    }
    log_warning << message << log_end();
}

void list_entries(const std::filesystem::path& folder, int depth, std::vector<std::filesystem::path>& out)
{
    // Deep enough for any installation; a link cycle cannot make the scan run away.
    constexpr int max_depth = 16;
    if (depth > max_depth)
        return;
    std::error_code error;
    std::vector<std::filesystem::path> entries;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (!it->path().filename().string().starts_with("."))
            entries.push_back(it->path());
    std::sort(entries.begin(), entries.end());
    for (const auto& entry : entries) {
        if (std::filesystem::is_directory(std::filesystem::symlink_status(entry, error)))
            list_entries(entry, depth + 1, out);
        out.push_back(entry);
    }
}

// Under the lock: locate and load once.
void locate(shared_sdk& s)
{
    if (s.located)
        return;
    s.located = true;
    std::string search = s.settings.sdk_folder;
    if (search.empty())
        search = light_fx_factory::instance().context().base_folder();
    s.folder = search.empty() ? std::string() : nvvfx_background_removal_fx::find_sdk(search);
    if (s.folder.empty()) {
        log_warning << "NVVFX background removal fx could not find NVIDIA_VFX_SDK" << log_end();
        return;
    }
    const std::vector<std::string> failed = nv::video_effects_runtime::load(s.folder);
    for (const std::string& library : failed)
        log_warning << "NVVFX : " << library << "could not be loaded" << log_end();
    s.loaded = failed.empty();
    if (!s.loaded)
        log_warning << "NVVFX background removal fx could not load DLL" << log_end();
}

void drop_handle(shared_sdk& s)
{
    if (s.handle != nullptr)
        nv::NvVFX_DestroyEffect(s.handle);
    s.handle = nullptr;
}

} // namespace background_removal_fx_detail

const std::string& alpha_comp_source()
{
    static const std::string text = background_removal_fx_detail::alpha_comp_text;
    return text;
}

nvvfx_background_removal_fx::nvvfx_background_removal_fx()
    : light_fx(registered_fx_name, "nvvfx_background_removal_fx", 1)
{
    add_parameter(apply_tex_color_id, "apply tex color", fx_parameter_toggle, 1, 0, 1);
}

nvvfx_background_removal_fx::~nvvfx_background_removal_fx()
{
    platform::nvidia::NvCVImage_Dealloc(&gpu_source_);
    platform::nvidia::NvCVImage_Dealloc(&gpu_matte_);
}

void nvvfx_background_removal_fx::set_settings(background_removal_settings settings)
{
    auto& s = background_removal_fx_detail::sdk();
    std::lock_guard lock(s.mutex);
    s.settings = std::move(settings);
}

std::string nvvfx_background_removal_fx::find_sdk(const std::string& search_folder)
{
    const auto contains_sdk = [](const std::filesystem::path& path) {
        return string_utils::to_lower(path.filename().string()).find("nvidia_vfx_sdk") != std::string::npos;
    };
    std::filesystem::path folder(search_folder);
    if (folder.has_filename() ? contains_sdk(folder) : contains_sdk(folder.parent_path()))
        return folder.string();
    std::vector<std::filesystem::path> entries;
    background_removal_fx_detail::list_entries(folder, 0, entries);
    for (const auto& entry : entries)
        if (contains_sdk(entry))
            return entry.string();
    return {};
}

void nvvfx_background_removal_fx::setup_background_removal()
{
    using namespace background_removal_fx_detail;
    shared_sdk& s = sdk();
    std::lock_guard lock(s.mutex);
    locate(s);
    if (s.handle != nullptr || !s.loaded)
        return;
    const std::string model_folder = (std::filesystem::path(s.folder) / "bin" / "models").string() + "/";
    if (nv::NvVFX_CreateEffect("GreenScreen", &s.handle) != nv::nvcv_success) {
        log_warning << prefix << "Error creating effect " << log_end();
        s.handle = nullptr;
        return;
    }
    // A step that fails after the handle exists ends the set-up without it: a half-made handle would make
    // every frame fail inside the SDK.
    const auto fail = [&s](const std::string& message) {
        log_warning << prefix << message << log_end();
        drop_handle(s);
    };
    if (nv::NvVFX_SetString(s.handle, "ModelDir", model_folder.c_str()) != nv::nvcv_success)
        return fail("Error setting the model path to " + model_folder);
    if (nv::NvVFX_SetU32(s.handle, "Mode", 0) != nv::nvcv_success)
        return fail("Error setting the fx mode");
    if (nv::NvVFX_SetU32(s.handle, "CudaGraph", 1) != nv::nvcv_success)
        log_warning << prefix << "Error enabling cuda graph" << log_end();
    if (nv::NvVFX_CudaStreamCreate(&s.stream) != nv::nvcv_success)
        return fail("Error creating CUDA stream");
    if (nv::NvVFX_SetCudaStream(s.handle, "CudaStream", s.stream) != nv::nvcv_success)
        return fail("Error setting up the cuda stream");
    if (nv::NvVFX_Load(s.handle) != nv::nvcv_success)
        return fail("Error loading the model");
    if (!s.program)
        s.program = std::make_shared<gl::cg::fragment_program>();
    if (!s.program->is_loaded())
        s.program->load_cg({alpha_comp_source()}, "alpha_comp_fp");
}

void nvvfx_background_removal_fx::shutdown_sdk()
{
    using namespace background_removal_fx_detail;
    shared_sdk& s = sdk();
    std::lock_guard lock(s.mutex);
    drop_handle(s);
    s.stream = nullptr;
    s.located = false;
    s.loaded = false;
    s.folder.clear();
    s.last_report_ms.clear();
}

bool nvvfx_background_removal_fx::has_sdk_handle()
{
    auto& s = background_removal_fx_detail::sdk();
    std::lock_guard lock(s.mutex);
    return s.handle != nullptr;
}

void nvvfx_background_removal_fx::register_row(const builtin_fx_row& row)
{
    register_fx_class<nvvfx_background_removal_fx>(row);
    setup_background_removal();
}

void nvvfx_background_removal_fx::apply_parameters()
{
    apply_tex_color_ = get_parameter(apply_tex_color_id).value != 0;
}

void nvvfx_background_removal_fx::release_resources()
{
    if (read_back_ && read_back_mapped_)
        read_back_->unmap();
    read_back_mapped_ = false;
    read_back_.reset();
    if (matte_)
        matte_->destroy();
    matte_.reset();
    matte_width_ = 0;
    matte_height_ = 0;
    matte_texture_.reset();
    staging_.reset();
    framebuffer_.reset();
}

void nvvfx_background_removal_fx::render(int32_t, int32_t)
{
    using namespace background_removal_fx_detail;
    if (inputs.empty() || !inputs[0].is_valid())
        return;
    if (!has_sdk_handle()) {
        report(std::string("Background removal FX have not been initialized properly, please check if the Nvidia "
                           "video effect SDK have been installed") +
               repeated_report_note);
        return;
    }
    // Read in place: no copy of the record each frame.
    const fx_parameter* apply_tex_color = find_parameter(apply_tex_color_id);
    apply_tex_color_ = apply_tex_color != nullptr && apply_tex_color->value != 0;
    const gl::texture_rectangle input = inputs[0];
    const int32_t w = std::max(input.width(), min_processing_width);
    const int32_t h = std::max(input.height(), min_processing_height);
    processing_width_ = w;
    processing_height_ = h;
    if (prepare(w, h, input) && run(w, h))
        composite(input);
    if (read_back_ && read_back_mapped_) {
        read_back_->unmap();
        read_back_mapped_ = false;
    }
}

bool nvvfx_background_removal_fx::prepare(int32_t w, int32_t h, const gl::texture_rectangle& input)
{
    using namespace background_removal_fx_detail;
    shared_sdk& s = sdk();
    const int32_t bytes = w * h * 3;
    if (!read_back_ || read_back_->size() != bytes)
        read_back_ = gl::gl_pbo::create(bytes, GL_STREAM_READ, GL_PIXEL_PACK_BUFFER, nullptr);
    if (gpu_source_.pixels == nullptr || gpu_source_.width != w || gpu_source_.height != h) {
        nv::NvCVImage_Dealloc(&gpu_source_);
        if (nv::NvCVImage_Alloc(&gpu_source_, static_cast<uint32_t>(w), static_cast<uint32_t>(h), nv::nvcv_format_bgr,
                                nv::nvcv_type_u8, nv::nvcv_layout_interleaved, nv::nvcv_memory_gpu,
                                1) != nv::nvcv_success) {
            report(std::string(prefix) + "src nv ALLOC image failed");
            return false;
        }
    }
    if (gpu_matte_.pixels == nullptr || gpu_matte_.width != w || gpu_matte_.height != h) {
        nv::NvCVImage_Dealloc(&gpu_matte_);
        if (nv::NvCVImage_Alloc(&gpu_matte_, static_cast<uint32_t>(w), static_cast<uint32_t>(h), nv::nvcv_format_a,
                                nv::nvcv_type_u8, nv::nvcv_layout_interleaved, nv::nvcv_memory_gpu,
                                1) != nv::nvcv_success) {
            report(std::string(prefix) + "dst nv ALLOC image failed");
            return false;
        }
    }

    if (!framebuffer_)
        framebuffer_ = std::make_unique<gl::framebuffer>(0, true);
    read_back_top_row_first(*framebuffer_, staging_, GL_RGB, input, w, h, GL_BGR, *read_back_);

    // The buffer current now was read at the previous frame; in a new pair it holds nothing yet.
    if (!read_back_->is_current_filled())
        return false;
    void* pixels = read_back_->map(GL_READ_WRITE);
    read_back_mapped_ = pixels != nullptr;
    if (pixels == nullptr || nv::NvCVImage_Init(&source_view_, static_cast<uint32_t>(w), static_cast<uint32_t>(h),
                                                gpu_source_.pitch, pixels, nv::nvcv_format_bgr, nv::nvcv_type_u8,
                                                nv::nvcv_layout_interleaved, nv::nvcv_memory_cpu) != nv::nvcv_success) {
        report(std::string(prefix) + "src nv init image failed");
        return false;
    }

    if (!matte_ || matte_width_ != w || matte_height_ != h) {
        if (!matte_)
            matte_ = std::make_unique<gl::texture_pbo>();
        matte_->init(w, h, w * h, GL_RED);
        matte_width_ = w;
        matte_height_ = h;
    }
    void* matte_pixels = matte_->get_write_buffer();
    if (matte_pixels == nullptr ||
        nv::NvCVImage_Init(&matte_view_, static_cast<uint32_t>(w), static_cast<uint32_t>(h), gpu_matte_.pitch,
                           matte_pixels, nv::nvcv_format_a, nv::nvcv_type_u8, nv::nvcv_layout_interleaved,
                           nv::nvcv_memory_cpu) != nv::nvcv_success) {
        if (matte_pixels != nullptr)
            matte_->release_write_buffer();
        report(std::string(prefix) + "dst nv init image failed");
        return false;
    }
    nv::cuda_stream stream = nullptr;
    {
        std::lock_guard lock(s.mutex);
        stream = s.stream;
    }
    if (nv::NvCVImage_Transfer(&source_view_, &gpu_source_, 1.0f, stream, nullptr) != nv::nvcv_success) {
        matte_->release_write_buffer();
        report(std::string(prefix) + "dst nv imange transfer failed");
        return false;
    }
    return true;
}

bool nvvfx_background_removal_fx::run(int32_t w, int32_t h)
{
    using namespace background_removal_fx_detail;
    shared_sdk& s = sdk();
    nv::nvvfx_handle handle = nullptr;
    nv::cuda_stream stream = nullptr;
    {
        std::lock_guard lock(s.mutex);
        handle = s.handle;
        stream = s.stream;
    }
    std::unique_lock run_lock(s.run_mutex);
    const auto fail = [this](const char* message) {
        matte_->release_write_buffer();
        report(std::string(prefix) + message);
        return false;
    };
    if (nv::NvVFX_SetImage(handle, "SrcImage0", &gpu_source_) != nv::nvcv_success)
        return fail("src nv setimage failed");
    if (nv::NvVFX_SetImage(handle, "DstImage0", &gpu_matte_) != nv::nvcv_success)
        return fail("dst nv setimage failed");
    if (nv::NvVFX_Run(handle, 0) != nv::nvcv_success)
        return fail("run nv vfx failed");
    if (nv::NvCVImage_Transfer(&gpu_matte_, &matte_view_, 1.0f, stream, nullptr) != nv::nvcv_success)
        return fail("dst nv imange transfer failed");
    run_lock.unlock();
    matte_->release_write_buffer();
    GLint unpack_alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack_alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    matte_->put_data(w, h, nullptr, GL_RED, GL_RED, GL_UNSIGNED_BYTE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpack_alignment);
    if (gl::texture_rectangle* texture = matte_->current_texture())
        matte_texture_ = *texture;
    return matte_texture_.is_valid();
}

void nvvfx_background_removal_fx::composite(const gl::texture_rectangle& input)
{
    using namespace background_removal_fx_detail;
    std::shared_ptr<gl::cg::fragment_program> program;
    {
        shared_sdk& s = sdk();
        std::lock_guard lock(s.mutex);
        program = s.program;
    }
    if (!program || !program->is_loaded())
        return;
    program->set_texture_parameter(0, input.get_id());
    program->set_texture_parameter(1, matte_texture_.get_id());
    program->set_parameter2f(2, static_cast<float>(input.width()), static_cast<float>(input.height()));
    program->set_parameter2f(3, static_cast<float>(matte_texture_.width()),
                             static_cast<float>(matte_texture_.height()));
    program->set_parameter1f(4, apply_tex_color_ ? 1.0f : 0.0f);
    program->bind();
    glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    gl::engine* engine = gl::engine::instance();
    engine->push_ortho(0, 1, 0, 1, -1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(1, 0);
    glVertex2f(1, 0);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(0, 1);
    glEnd();
    engine->pop_ortho();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    program->disable();
}

} // namespace vesk::media::fx

#include "vesk/video/h264_hw_decoder.h"

#include <GL/glew.h>

#include "vesk/core/assert.h"
#include "vesk/core/config_singleton.h"
#include "vesk/monitoring/profile_scope.h"

#include <pthread.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vesk::video {
namespace {

constexpr int fp16_timeline_setting = 36;

// The picture texture holds the NV12 picture as one byte channel: the luma rows, then the interleaved
// chroma rows. Rows are (width rounded up to even) texels wide, so the chroma pairs of an odd width fit.
const std::string& converter_text()
{
    static const std::string text = R"(
uniform samplerRECT texture;
uniform samplerRECT texture_alpha;
uniform float2 size;
uniform float2 native_size;
uniform float2 alpha_size;
layout(location = 0) out float4 fragment_color;

void shader_alpha_fp()
{
    float2 t = gl_TexCoord[0].xy;
    float x = floor(t.x);
    float y = floor(t.y);
    float luma = texRECT(texture, float2(x, y) + 0.5).r - 16. / 256.;
    float cx = floor(x / 2.) * 2.;
    float cy = floor(y / 2.) + size.y;
    float cb = texRECT(texture, float2(cx + 0.5, cy + 0.5)).r;
    float cr = texRECT(texture, float2(cx + 1.5, cy + 0.5)).r;
    if (fmod(y, 2.) > 0.5 && cy + 1. < size.y + ceil(size.y / 2.)) {
        cb = (cb + texRECT(texture, float2(cx + 0.5, cy + 1.5)).r) * 0.5;
        cr = (cr + texRECT(texture, float2(cx + 1.5, cy + 1.5)).r) * 0.5;
    }
    cb -= 0.5;
    cr -= 0.5;
    float4 color;
    color.r = saturate(1.1644 * luma + 1.5960 * cr);
    color.g = saturate(1.1644 * luma - 0.3918 * cb - 0.8130 * cr);
    color.b = saturate(1.1644 * luma + 2.0172 * cb);
    color.a = 1.;
    if (alpha_size.x > 0. && alpha_size.y > 0.) {
        // The alpha plane, stored top row first like the picture, stretched over the shown picture.
        float2 a = (float2(x, y) + 0.5) / native_size * alpha_size;
        color.a = texRECT(texture_alpha, a).r;
    }
    fragment_color = color;
}
)";
    return text;
}

const std::vector<std::string>& converter_parameters()
{
    static const std::vector<std::string> names = {"texture", "texture_alpha", "size", "native_size", "alpha_size"};
    return names;
}

enum converter_parameter : int32_t { p_texture, p_texture_alpha, p_size, p_native_size, p_alpha_size };

uint64_t texture_bytes(const gl::texture& t)
{
    return t.is_valid() ? static_cast<uint64_t>(std::max<int64_t>(t.byte_size(), 0)) : 0;
}

} // namespace

h264_hw_decoder::h264_hw_decoder(const parameters& key)
    : key_(key), decoder_(std::make_unique<platform::nvidia::cuvid_decoder>(
                     key, platform::nvidia::cuvid_decoder::threading::slices_only))
{
    decoder_->set_output_format(platform::nvidia::cuvid_output_format::nv12);
    thread_ = std::thread([this] { run(); });
}

h264_hw_decoder::h264_hw_decoder(int32_t coded_width, int32_t coded_height, int32_t display_width,
                                 int32_t display_height, int32_t codec, bool has_alpha)
    : h264_hw_decoder(parameters{coded_width, coded_height, display_width, display_height, codec, has_alpha})
{
}

h264_hw_decoder::~h264_hw_decoder()
{
    // The thread finishes a request it is in, then sees running false at its next wake.
    running_.store(false);
    start_.release();
    if (thread_.joinable())
        thread_.join();
}

bool h264_hw_decoder::is_valid() const
{
    return decoder_ && decoder_->is_valid();
}

uint64_t h264_hw_decoder::position_in_flight() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return position_in_flight_;
}

void h264_hw_decoder::run()
{
    pthread_setname_np(pthread_self(), "h264 decoder");
    for (;;) {
        start_.acquire();
        if (!running_.load())
            break;
        std::istream* stream = nullptr;
        uint64_t position = no_position;
        size_t index = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stream = stream_;
            position = position_in_flight_;
            index = submitted_slot_;
        }
        // The owner touches this slot only after done, so it is filled without the lock.
        slot& into = slots_[index];
        const bool ok = stream != nullptr && position != no_position && decode_record(into, *stream, position);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            into.ok = ok;
        }
        done_.release();
    }
}

bool h264_hw_decoder::decode_record(slot& into, std::istream& stream, uint64_t position)
{
    monitoring::profile_scope scope("decode_h264_tex");
    std::string why;
    std::string source;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        source = source_name_;
    }
    h264_record_status status = h264_record_status::ok;
    {
        monitoring::profile_scope io("- IO read");
        status = read_h264_frame_record(stream, position, key_.has_alpha, into.record, why);
    }
    if (status != h264_record_status::ok) {
        VESK_LOG_EVERY(5000, 2, "video",
                       "h264_hw_decoder::decode_record : the frame at offset " + std::to_string(position) + " of " +
                           source + " cannot be read: " + why + "; convert the clip again");
        return false;
    }
    monitoring::profile_scope decode("- decode stream");
    if (!decoder_->decode_picture(into.record.access_unit.data(), into.record.access_unit.size(), into.picture)) {
        VESK_LOG_EVERY(5000, 2, "video",
                       "h264_hw_decoder::decode_record : the frame at offset " + std::to_string(position) + " of " +
                           source + " does not decode; convert the clip again");
        return false;
    }
    return into.picture.format == platform::nvidia::cuvid_output_format::nv12 && into.picture.width > 0 &&
           into.picture.height > 0;
}

void h264_hw_decoder::submit(std::istream* stream, uint64_t position)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stream_ = stream;
        position_in_flight_ = position;
        submitted_slot_ = current_slot_;
        current_slot_ ^= 1;
    }
    in_flight_ = true;
    start_.release();
}

void h264_hw_decoder::collect()
{
    if (!in_flight_)
        return;
    done_.acquire();
    in_flight_ = false;
}

bool h264_hw_decoder::get_texture(gl::texture_rectangle& out, std::istream* stream, uint64_t position,
                                  uint64_t next_position)
{
    monitoring::profile_scope scope("h264_hw_decoder::get_texture");
    if (!is_valid() || stream == nullptr || position == no_position)
        return false;
    // A request for another frame (a jump, or a new owner) is wasted: its decode is waited for.
    if (in_flight_ && position_in_flight() != position)
        collect();
    if (!in_flight_)
        submit(stream, position);
    collect();
    slot& delivered = slots_[submitted_slot_];
    bool ok = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ok = delivered.ok;
        position_in_flight_ = no_position;
    }
    if (ok)
        convert_to_rgb(delivered, out);
    if (next_position != no_position)
        submit(stream, next_position);
    return ok;
}

void h264_hw_decoder::set_source_name(const std::string& name)
{
    std::lock_guard<std::mutex> lock(mutex_);
    source_name_ = name;
}

void h264_hw_decoder::reset_position()
{
    collect();
    std::lock_guard<std::mutex> lock(mutex_);
    stream_ = nullptr;
    source_name_ = "the clip";
    position_in_flight_ = no_position;
}

uint64_t h264_hw_decoder::memory_size() const
{
    uint64_t bytes = decoder_ ? decoder_->memory_bytes() : 0;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const slot& s : slots_) {
        bytes += texture_bytes(s.picture_texture) + texture_bytes(s.alpha_texture);
        if (!in_flight_)
            bytes += s.picture.rgba.capacity() + s.record.access_unit.capacity() + s.record.alpha.capacity();
    }
    return bytes;
}

void h264_hw_decoder::convert_to_rgb(slot& from, gl::texture_rectangle& out)
{
    monitoring::profile_scope scope("- tex copy");
    const platform::nvidia::cuvid_frame& picture = from.picture;
    const int32_t width = picture.width;
    const int32_t height = picture.height;
    const int32_t row = 2 * ((width + 1) / 2);
    const int32_t rows = height + (height + 1) / 2;
    if (width <= 0 || height <= 0 ||
        picture.rgba.size() < platform::nvidia::cuvid_frame_bytes(width, height, picture.format))
        return;

    // Odd widths: the luma rows are widened to the chroma rows' width.
    const uint8_t* pixels = picture.rgba.data();
    std::vector<uint8_t> widened;
    if (row != width) {
        widened.assign(static_cast<size_t>(row) * static_cast<size_t>(rows), 0);
        for (int32_t y = 0; y < height; ++y)
            std::copy_n(pixels + static_cast<size_t>(y) * static_cast<size_t>(width), width,
                        widened.begin() +
                            static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * static_cast<size_t>(row)));
        std::copy_n(pixels + static_cast<size_t>(width) * static_cast<size_t>(height),
                    static_cast<size_t>(row) * static_cast<size_t>(rows - height),
                    widened.begin() +
                        static_cast<std::ptrdiff_t>(static_cast<size_t>(row) * static_cast<size_t>(height)));
        pixels = widened.data();
    }
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    from.picture_texture.put_data(row, rows, pixels, GL_RED, GL_R8, GL_UNSIGNED_BYTE);
    const h264_frame_record& record = from.record;
    if (key_.has_alpha && !record.alpha.empty()) {
        from.alpha_texture.put_data(record.alpha_width, record.alpha_height, record.alpha.data(), GL_RED, GL_R8,
                                    GL_UNSIGNED_BYTE);
        from.alpha_width = record.alpha_width;
        from.alpha_height = record.alpha_height;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);

    if (!converter_tried_) {
        converter_tried_ = true;
        converter_.load_cg({converter_text()}, "shader_alpha_fp", converter_parameters());
    }
    if (!converter_.is_loaded())
        return;

    int32_t internal_format = key_.has_alpha ? GL_RGBA : GL_RGB;
    if (config_singleton::get_menu_setting(fp16_timeline_setting))
        internal_format = GL_RGBA16F;
    out.ensure_size(width, height, internal_format);
    out.set_flipped(false);

    framebuffer_.bind();
    framebuffer_.attach(out, 0);
    framebuffer_.push_viewport(0, 0, width, height);
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, 1.0, 0.0, 1.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    converter_.set_texture_parameter(p_texture, from.picture_texture.get_id());
    const bool alpha = key_.has_alpha && from.alpha_texture.is_valid() && from.alpha_width > 0;
    if (alpha)
        converter_.set_texture_parameter(p_texture_alpha, from.alpha_texture.get_id());
    converter_.set_parameter2f(p_size, static_cast<float>(width), static_cast<float>(height));
    converter_.set_parameter2f(p_native_size, static_cast<float>(width), static_cast<float>(height));
    converter_.set_parameter2f(p_alpha_size, alpha ? static_cast<float>(from.alpha_width) : 0.0f,
                               alpha ? static_cast<float>(from.alpha_height) : 0.0f);
    converter_.bind();
    // The picture is stored top row first: the quad's bottom takes the picture's last row, so the
    // result stands upright in GL's orientation.
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, h);
    glVertex2f(0.0f, 0.0f);
    glTexCoord2f(w, h);
    glVertex2f(1.0f, 0.0f);
    glTexCoord2f(w, 0.0f);
    glVertex2f(1.0f, 1.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(0.0f, 1.0f);
    glEnd();
    converter_.disable();
    glActiveTexture(GL_TEXTURE0);

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    framebuffer_.pop_viewport();
    framebuffer_.unbind();
}

} // namespace vesk::video

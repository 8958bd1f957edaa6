#include "vesk/media/fx/fx_support.h"

#include "vesk/core/log_stream.h"
#include "vesk/gl/framebuffer.h"
#include "vesk/gl/pixel_buffer_ring.h"
#include "vesk/gl/texture_rectangle.h"
#include "vesk/threading/action_queue.h"

#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <random>

namespace vesk::media::fx {

namespace fx_support_detail {

uint64_t clock_now()
{
    return static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

uint32_t device_value()
{
    std::random_device device;
    return device();
}

std::mt19937& generator_for(std::mt19937& generator, bool& seeded)
{
    if (!seeded) {
        generator.seed(seed_random_generator(device_value, clock_now));
        seeded = true;
    }
    return generator;
}

} // namespace fx_support_detail

uint32_t seed_random_generator(const std::function<uint32_t()>& device, const std::function<uint64_t()>& clock)
{
    try {
        return device();
    } catch (const std::exception& error) {
        static std::once_flag reported;
        std::call_once(reported, [&] {
            log_warning << log_module("fx") << "The random device gave no seed (" << error.what()
                        << "): the effects' random numbers are seeded from the clock" << log_end();
        });
    } catch (...) {
        static std::once_flag reported;
        std::call_once(reported, [] {
            log_warning << log_module("fx")
                        << "The random device gave no seed: the effects' random numbers are seeded from the clock"
                        << log_end();
        });
    }
    const uint64_t now = clock();
    return static_cast<uint32_t>(now ^ (now >> 32));
}

float random_float(float min, float max)
{
    if (min >= max)
        return min;
    thread_local std::mt19937 generator;
    thread_local bool seeded = false;
    std::mt19937& g = fx_support_detail::generator_for(generator, seeded);
    const float value = std::generate_canonical<float, 24>(g) * (max - min) + min;
    // Rounding of the product may land on max itself; the range is half-open.
    return value < max ? value : std::nextafter(max, min);
}

int32_t random_int(int32_t min, int32_t max)
{
    if (min >= max)
        return min;
    thread_local std::mt19937 generator;
    thread_local bool seeded = false;
    std::mt19937& g = fx_support_detail::generator_for(generator, seeded);
    return std::uniform_int_distribution<int32_t>(min, max)(g);
}

void for_each_lightning_segment(const lightning_node* first,
                                const std::function<void(const lightning_node&, const lightning_node&)>& segment)
{
    for (const lightning_node* node = first; node != nullptr; node = node->next) {
        if (node->branch != nullptr) {
            segment(*node, *node->branch);
            for_each_lightning_segment(node->branch, segment);
        }
        if (node->next != nullptr)
            segment(*node, *node->next);
    }
}

void draw_lightning_branch(const lightning_node* first)
{
    for_each_lightning_segment(first, [](const lightning_node& from, const lightning_node& to) {
        glVertex3f(static_cast<float>(from.x), static_cast<float>(from.y), static_cast<float>(from.z));
        glVertex3f(static_cast<float>(to.x), static_cast<float>(to.y), static_cast<float>(to.z));
    });
}

void particle_command_list::push_command(const particle_system_command& command)
{
    std::lock_guard lock(mutex_);
    commands_.push_back(command);
}

std::vector<particle_system_command> particle_command_list::take_commands()
{
    std::lock_guard lock(mutex_);
    std::vector<particle_system_command> taken;
    taken.swap(commands_);
    return taken;
}

size_t particle_command_list::size() const
{
    std::lock_guard lock(mutex_);
    return commands_.size();
}

lut_media_watch::lut_media_watch() : state_(std::make_shared<state>()) {}

lut_media_watch::~lut_media_watch()
{
    // Disconnect first: no emission reaches a half-destroyed watch.
    connection_.reset();
}

void lut_media_watch::connect(signal<void(const std::string&)>& names)
{
    connection_ = names.connect([this](const std::string& name) { on_media_name(name); });
}

void lut_media_watch::set_lut_media_name(const std::string& name)
{
    std::lock_guard lock(state_->mutex);
    state_->lut_media_name = name;
}

std::string lut_media_watch::lut_media_name() const
{
    std::lock_guard lock(state_->mutex);
    return state_->lut_media_name;
}

void lut_media_watch::on_media_name(const std::string& name)
{
    std::weak_ptr<state> watched = state_;
    action_queue::instance()->post([watched, name] {
        if (const std::shared_ptr<state> s = watched.lock())
            check(*s, name);
    });
}

void lut_media_watch::check_media_name(const std::string& name)
{
    check(*state_, name);
}

void lut_media_watch::check(state& s, const std::string& name)
{
    std::string lowered = name;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lowered.find(".cube") != std::string::npos)
        s.list_refresh = true;
    std::lock_guard lock(s.mutex);
    if (s.lut_media_name == name)
        s.reload = true;
}

bool lut_media_watch::take_reload()
{
    return state_->reload.exchange(false);
}

bool lut_media_watch::take_list_refresh()
{
    return state_->list_refresh.exchange(false);
}

bool lut_media_watch::reload_pending() const
{
    return state_->reload.load();
}

bool lut_media_watch::list_refresh_pending() const
{
    return state_->list_refresh.load();
}

void draw_over_viewport(gl::texture_rectangle& texture)
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    texture.draw(0, 0, 1, 1, true);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void read_back_top_row_first(gl::framebuffer& framebuffer, gl::texture_rectangle& target, int32_t target_format,
                             const gl::texture_rectangle& input, int32_t width, int32_t height, uint32_t read_format,
                             gl::gl_pbo& ring)
{
    target.ensure_size(width, height, target_format);
    framebuffer.bind();
    framebuffer.attach(target, 0);
    framebuffer.push_viewport(0, 0, width, height);
    // The flag lives in this copy of the handle: the caller's input keeps its own.
    gl::texture_rectangle flipped = input;
    flipped.set_flipped(true);
    draw_over_viewport(flipped);

    // Three-byte rows are not four-byte aligned: the ring's size counts no padding.
    GLint pack_alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack_alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    ring.bind();
    glReadPixels(0, 0, width, height, read_format, GL_UNSIGNED_BYTE, nullptr);
    ring.unbind();
    glPixelStorei(GL_PACK_ALIGNMENT, pack_alignment);
    ring.mark_filled();
    ring.next();
    framebuffer.pop_viewport();
    framebuffer.detach(0);
    framebuffer.unbind();
}

} // namespace vesk::media::fx

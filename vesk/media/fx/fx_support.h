#pragma once

// Small routines several effect families share:
//   random_float, random_int ..... random numbers in a range (metaballs, vector flow)
//   lightning_node, draw_lightning_branch
//                                  the branch tree of the lightning effect as GL line segments
//   particle_system_command, particle_command_list
//                                  the particle generator's command list
//   lut_media_watch .............. the LUT effect's reaction to a media name announced by the library
//   draw_over_viewport ........... a texture drawn over the whole bound target (the colour passes, the outputs)
//   read_back_top_row_first ...... a picture redrawn top row first and read into a read-back ring (the NDI
//                                  output, background removal)
// (The vertex-array draw entries these effects use live with the vertex arrays, in vesk/gl.)
//
// Threads: random_float and random_int keep one generator per routine and per thread, so render threads
// never share one. draw_lightning_branch on a thread with a GL context current, inside glBegin(GL_LINES);
// draw_over_viewport and read_back_top_row_first on a thread with a GL context current.
// particle_command_list: any thread (its own lock). lut_media_watch: see the class.

#include "vesk/core/signal.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vesk::gl {
class framebuffer;
class gl_pbo;
class texture_rectangle;
} // namespace vesk::gl

namespace vesk::media::fx {

// min when min >= max; otherwise uniform in [min, max).
float random_float(float min, float max);
// min when min >= max; otherwise uniform in [min, max], both ends included.
int32_t random_int(int32_t min, int32_t max);

// The seed of a new generator: one value of the random device; when the device cannot give one (it throws,
// as std::random_device does when the system's source is unavailable), the clock's value instead, with one
// warning per process. Never throws: the failure must not cross the effect interface.
uint32_t seed_random_generator(const std::function<uint32_t()>& device, const std::function<uint64_t()>& clock);

// Draws the texture over the whole viewport: a unit quad under a unit orthographic projection and an
// identity modelview (both restored), sampled in texel coordinates.
void draw_over_viewport(gl::texture_rectangle& texture);

// Redraws input over target (made width x height with target_format, attached to framebuffer as colour 0
// for the draw) with the flip flag on for this draw alone, so that the first row read back is the picture's
// top row; reads it as read_format / GL_UNSIGNED_BYTE, rows packed without padding, into the current buffer
// of ring, marks that buffer filled and moves the ring on. The framebuffer and viewport are restored. Once
// this returns, the ring's current buffer is the one read at the call before (is_current_filled says
// whether there was one).
void read_back_top_row_first(gl::framebuffer& framebuffer, gl::texture_rectangle& target, int32_t target_format,
                             const gl::texture_rectangle& input, int32_t width, int32_t height, uint32_t read_format,
                             gl::gl_pbo& ring);

// One node of a lightning stroke. The tree's owner keeps the nodes; these pointers do not own.
struct lightning_node {
    lightning_node* branch = nullptr; // first node of a side branch that starts here
    lightning_node* next = nullptr;   // next node along the same stroke
    double x = 0;
    double y = 0;
    double z = 0;
};

// Calls segment(from, to) for the stroke starting at first and, depth first, for every side branch: at each
// node the side-branch segment and that branch come before the segment to the next node.
void for_each_lightning_segment(const lightning_node* first,
                                const std::function<void(const lightning_node&, const lightning_node&)>& segment);
// The same segments as two glVertex3f calls each; the caller brackets it with glBegin(GL_LINES) / glEnd().
void draw_lightning_branch(const lightning_node* first);

// One command for the particle generator.
struct particle_system_command {
    std::vector<std::array<int64_t, 3>> elements;
    double value_a = 0;
    double value_b = 0;
    int64_t value_c = 0;
    int32_t kind = 0;
    int32_t parameter_a = 0;
    int32_t parameter_b = 0;
};

class particle_command_list {
public:
    // Appends a copy under the list's lock.
    void push_command(const particle_system_command& command);
    // Hands the commands over in order and empties the list.
    std::vector<particle_system_command> take_commands();
    size_t size() const;

private:
    mutable std::mutex mutex_;
    std::vector<particle_system_command> commands_;
};

// The LUT effect's watch on the media library's names. When a name is announced, check_media_name raises
// the list-refresh flag when the lower-cased name contains ".cube" (the next panel refresh offers the
// changed LUT files) and the reload flag when the name equals the effect's LUT media name exactly (the
// next render reloads the table). Neither flag is cleared here: the panel refresh and the render take them.
//
// Threads: on_media_name from any thread, typically the one that emits the library's signal. It queues the
// check on the main thread's action queue and returns at once: waiting there for the main thread could
// deadlock when the main thread itself waits on that emitter (the library's signal lock or a worker it
// joins). The check then runs on the main thread; a watch destroyed before that drops it. The flags are
// atomic, so the render and panel threads take them without a lock; the LUT media name is set on the
// main thread.
class lut_media_watch {
public:
    lut_media_watch();
    ~lut_media_watch();
    lut_media_watch(const lut_media_watch&) = delete;
    lut_media_watch& operator=(const lut_media_watch&) = delete;

    // Connects on_media_name to a signal of the media library (one connection; a new one replaces it).
    void connect(signal<void(const std::string&)>& names);

    void set_lut_media_name(const std::string& name);
    std::string lut_media_name() const;

    void on_media_name(const std::string& name);
    void check_media_name(const std::string& name);

    // Answer the flag and clear it.
    bool take_reload();
    bool take_list_refresh();
    bool reload_pending() const;
    bool list_refresh_pending() const;

private:
    struct state {
        mutable std::mutex mutex;
        std::string lut_media_name;
        std::atomic<bool> reload{false};
        std::atomic<bool> list_refresh{false};
    };
    static void check(state& s, const std::string& name);

    std::shared_ptr<state> state_;
    std::unique_ptr<signal<void(const std::string&)>::token> connection_;
};

} // namespace vesk::media::fx

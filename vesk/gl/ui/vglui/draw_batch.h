#pragma once

// vglui::draw_batch: the interface's quad batch. During the interface's draw pass, the quads, strips and
// texts of the items whose drawing may be batched (see set_friendly) are collected in drawing order into
// one run of indexed triangles, with their colour and UI-program mode per vertex and their texture chosen
// among up to eight units (only those a run uses are sampled), uploaded once and drawn with one program
// bind when something else is about to draw: an item that may draw in its own way, anything the engine,
// a vertex array or a picture draws directly (they empty the batch through the thread's draw sink), a
// change of projection or of the item's matrix, a ninth texture, or the end of the pass. A change of the
// scissor (clip_changed) only starts a new part of the run, drawn with its own clip. Installed as the
// thread's gl::draw_sink during the pass, it takes the engine's flat rectangles, the flat strips and fans
// of vertex arrays and the rectangle-texture pictures of those items, with the current GL colour and the
// program parameters of the last colour call. The pictures are those of the UI fragment program: the
// batch program repeats its colour modes with the mode, brightness and global-brightness flag taken from
// each vertex instead of the program's parameters.
//
// Callers ask batching() (or accepting() for their own runs) before adding: outside the interface's pass,
// without a working program, or for an item that draws in its own way, they draw as before. An item adding
// quads leaves the GL colour as the colour call it replaces would have (apply_colour).
//
// Threads: the UI drawing thread with its GL context current; one batch for the process.

#include "vesk/gl/draw_sink.h"
#include "vesk/gl/ui/vglui/vglui_types.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace vesk::vglui {

class item;

class draw_batch : public gl::draw_sink {
public:
    // A quad's colour as the interface's colour call takes it.
    struct colour_state {
        rgba colour = {1, 1, 1, 1};
        int32_t mode = 0;
        float alpha = 1.0f;
        float brightness = 1.0f;
        bool ignore_global_brightness = false;
    };

    static draw_batch& instance();

    // The interface's pass: begin once its UI program is bound (the colour applier sets the current GL
    // colour and program parameters as the interface's colour call does); end draws what is left and
    // stops accepting.
    void begin(std::function<void(const colour_state&)> apply_colour, float global_brightness, float colour_brightness);
    void end();
    bool accepting() const { return accepting_; }
    // Accepting, and the item being drawn is one whose drawing may be batched (see set_friendly).
    bool batching() const { return accepting_ && friendly_; }
    // The global brightness of the UI program changed during the pass (the modal dimming).
    void set_global_brightness(float value);

    // Draws what is pending now (before anything drawn another way).
    void flush() override;
    // The engine's flat rectangles and the rectangle-texture quads drawn by an item whose drawing may be
    // batched (installed as the thread's draw sink during the pass): taken with the current GL colour and
    // the UI program's parameters of the last colour call; a flat quad in a mode that reads the texture is
    // not taken (what it samples is whatever is bound).
    bool take_strip(uint32_t texture, const float* xyst, int32_t vertex_count) override;
    bool take_flat(bool fan, const float* xy, const float* colours, int32_t stride, int32_t vertex_count) override;
    // The UI program's parameters as the interface's colour call has just set them.
    void note_parameters(int32_t mode, float brightness, bool ignore_global_brightness)
    {
        noted_mode_ = mode;
        noted_brightness_ = brightness;
        noted_ignore_ = ignore_global_brightness;
    }
    // The scissor rectangle or test is about to change or has changed: the quads added from now on are
    // clipped by the new one (a new segment of the run; no drawing).
    void clip_changed() override { clip_changed_ = true; }
    // Sets the GL colour state as the interface's colour call would, without drawing what is pending.
    void apply_colour(const colour_state& state);

    // A quad (x0, y0) .. (x1, y1) with texel coordinates (s0, t0) .. (s1, t1) of a rectangle texture
    // (texture 0: none, for the untextured modes). False when the batch is not accepting.
    bool add_quad(uint32_t texture, const colour_state& state, float x0, float y0, float x1, float y1, float s0,
                  float t0, float s1, float t1);
    // A triangle strip of (x, y, s, t) vertices sharing one colour.
    bool add_strip(uint32_t texture, const colour_state& state, const float* xyst, int32_t vertex_count);
    // Glyph quads of one texture: x0, y0, x1, y1, s0, t0, s1, t1 each, moved by (dx, dy); drawn as the font
    // manager draws a glyph (triangles top-left, bottom-left, top-right and bottom-left, bottom-right,
    // top-right).
    bool add_glyphs(uint32_t texture, const colour_state& state, const float* quads, int32_t glyph_count, float dx,
                    float dy);

    // Batching on (the default) or off: off, every caller draws item by item as it did without the batch
    // (for comparing the two pictures and for chasing a drawing fault).
    void set_enabled(bool value) { enabled_ = value; }
    bool enabled() const { return enabled_; }
    // Whether the item being drawn draws only through the colour call, the engine's shapes, vertex arrays,
    // pictures and texts, and empties the batch before any GL drawing of its own (the toolkit's containers,
    // widgets and standard controls): only then is its drawing collected. Any other item is drawn with the
    // batch emptied before it and everything of it drawn directly. Off outside the containers' walk.
    void set_friendly(bool value) { friendly_ = value; }
    bool friendly() const { return friendly_; }
    // Exactly one of those classes: a class derived from one of them may draw in its own way.
    static bool is_friendly(const item& it);
    // Whether a text (a caller with nothing else to batch) should open a batch: yes while batches end with
    // several submissions; after a batch that drew a lone submission, only now and then, since drawing one
    // submission through the batch costs more than drawing it directly.
    bool worth_opening();
    // Draw calls issued since start-up (for tests).
    uint64_t draw_calls() const { return counts_.draw_calls; }
    // What the batch has drawn since start-up, for tests and for the benchmarks' raw peers: draw calls,
    // runs (flushes that drew something), and quads by kind (a strip of n vertices counts (n - 2) / 2).
    struct statistics {
        uint64_t draw_calls = 0;
        uint64_t runs = 0;
        uint64_t textured_quads = 0;
        uint64_t flat_quads = 0;
        uint64_t glyph_quads = 0;
    };
    statistics counts() const { return counts_; }

private:
    draw_batch() = default;

    bool ensure_program();
    // The unit of a texture for the pending run (flushing when all are taken); -1 when not accepting.
    int32_t unit_for(uint32_t texture);
    // The target, viewport, matrices and clip of a new run. Within a run they do not change: whatever
    // changes them (the containers' clip, the projection, an item's own matrix) draws what is pending
    // first, or does so after a colour call, which does.
    void check_context();
    // Appends a vertex; its index.
    uint32_t push_vertex(float x, float y, float s, float t, const std::array<float, 8>& attributes);
    std::array<float, 8> attributes_of(const colour_state& state, int32_t unit) const;
    bool add_strip_attributes(uint32_t texture, const std::array<float, 8>& attributes, const float* xyst,
                              int32_t vertex_count);

    std::function<void(const colour_state&)> apply_colour_;
    bool enabled_ = true;
    bool friendly_ = false;
    bool accepting_ = false;
    bool failed_ = false;
    // The program of the current context, and those of the other contexts seen.
    struct context_program {
        uint32_t program = 0;
        int32_t global_brightness_location = -1;
        int32_t colour_brightness_location = -1;
        int32_t unit_count_location = -1;
        uint32_t vertex_buffer = 0;
        uint32_t index_buffer = 0;
    };
    const void* context_ = nullptr;
    std::map<const void*, context_program> programs_;
    uint32_t program_ = 0;
    int32_t global_brightness_location_ = -1;
    int32_t colour_brightness_location_ = -1;
    int32_t unit_count_location_ = -1;
    // The buffers a run is drawn from (refilled by each flush: one upload for all its clipped parts).
    uint32_t vertex_buffer_ = 0;
    uint32_t index_buffer_ = 0;
    float global_brightness_ = 1.0f;
    float colour_brightness_ = 1.0f;
    // Pending vertices: x, y, s, t, r, g, b, a, mode, intensity, ignore flag, unit.
    std::vector<float> vertices_;
    // The triangles, three indices each, in drawing order.
    std::vector<uint32_t> indices_;
    std::array<uint32_t, 8> textures_{};
    int32_t texture_count_ = 0;
    // What the pending quads were added under.
    std::array<float, 16> modelview_{};
    std::array<float, 16> projection_{};
    // Parts of the pending quads drawn each with its own clip.
    struct segment {
        size_t first_index = 0;
        // The first vertex the part may use (vertices are appended in drawing order).
        uint32_t first_vertex = 0;
        bool scissor_enabled = false;
        std::array<int32_t, 4> scissor{};
    };
    std::vector<segment> segments_;
    bool clip_changed_ = true;
    int32_t framebuffer_ = 0;
    std::array<int32_t, 4> viewport_{};
    statistics counts_;
    int32_t noted_mode_ = 0;
    float noted_brightness_ = 1.0f;
    bool noted_ignore_ = false;
    // Submissions since the last flush; whether the last flush drew more than one; lone submissions
    // declined since.
    int32_t submissions_ = 0;
    bool last_flush_useful_ = true;
    int32_t declined_ = 0;
};

} // namespace vesk::vglui

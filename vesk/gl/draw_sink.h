#pragma once

// gl::draw_sink: where the engine's flat 2D shapes and the plain rectangle-texture quads go while a caller
// collects its drawing into batches of its own (the UI toolkit's draw pass). Installed per thread: the
// shapes drawn by the installing thread are offered to it first; whatever it does not take is drawn as
// before, after the sink has drawn what it holds (flush), so that the order on screen stays the drawing
// order.
//
// Threads: one sink per thread, used only by that thread.

#include <cstdint>

namespace vesk::gl {

class draw_sink {
public:
    virtual ~draw_sink() = default;
    // A triangle strip of (x, y, s, t) vertices in the current modelview and projection, drawn with the
    // current colour and the rectangle texture given (0: untextured). True when taken; false when the caller
    // must draw it itself (the sink has drawn what it held first).
    virtual bool take_strip(uint32_t texture, const float* xyst, int32_t vertex_count) = 0;
    // Untextured vertices of a triangle strip (fan false) or fan (fan true): x, y at xy + i * stride floats,
    // with the colour r, g, b, a at colours + i * stride floats (null: the current colour), as take_strip.
    virtual bool take_flat(bool fan, const float* xy, const float* colours, int32_t stride, int32_t vertex_count) = 0;
    // The caller is about to draw in its own way: draw what is held first.
    virtual void flush() = 0;
    // The scissor rectangle or test changed (scissor_state): what is taken from now on is clipped by the
    // new one.
    virtual void clip_changed() {}

    // The sink of the calling thread; null when none.
    static draw_sink* current() { return current_; }
    static void install(draw_sink* sink) { current_ = sink; }

private:
    static thread_local draw_sink* current_;
};

} // namespace vesk::gl

namespace vesk::gl {

// Draws what the thread's sink holds and takes it away for the scope: for drawing with GL state of the
// caller's own (a stencil mask, a colour mask) that the sink's batches would not keep.
class draw_sink_pause {
public:
    draw_sink_pause() : paused_(draw_sink::current())
    {
        if (paused_ != nullptr) {
            paused_->flush();
            draw_sink::install(nullptr);
        }
    }
    ~draw_sink_pause()
    {
        if (paused_ != nullptr)
            draw_sink::install(paused_);
    }
    draw_sink_pause(const draw_sink_pause&) = delete;
    draw_sink_pause& operator=(const draw_sink_pause&) = delete;

private:
    draw_sink* paused_;
};

} // namespace vesk::gl

#pragma once

// Keeps the current value of one GL parameter and writes it back when released or destroyed.
//
// Kept parameters: GL_CURRENT_COLOR, GL_POINT_SIZE, GL_LINE_WIDTH, GL_POLYGON_MODE, GL_DEPTH_WRITEMASK,
// GL_VIEWPORT, GL_MODELVIEW_MATRIX, GL_PROJECTION_MATRIX, GL_TEXTURE_MATRIX, GL_BLEND_DST, GL_BLEND_SRC,
// GL_COLOR_CLEAR_VALUE, GL_TEXTURE_MAG_FILTER and GL_TEXTURE_MIN_FILTER (of the texture bound to
// GL_TEXTURE_2D at fetch and at release), GL_BLEND_EQUATION (RGB) and GL_BLEND_EQUATION_ALPHA. A blend
// factor or equation is kept one half at a time: restoring it reads the other half's current value, so a
// pair of keepers restores the pair whatever order they go in. Any other parameter is logged as "not
// implemented" and restores nothing.
//
// Usage: make the keeper (it reads the value), change the state and draw, let it go out of scope. Keepers
// of one scope are released in the reverse order of their making.
//
// Threads: the thread whose GL context is current; never shared.

#include <cstdint>
#include <memory>

namespace vesk::gl {

class value_keeper {
public:
    value_keeper() = default;
    explicit value_keeper(uint32_t parameter);
    ~value_keeper();
    value_keeper(const value_keeper&) = delete;
    value_keeper& operator=(const value_keeper&) = delete;

    // Restores what is kept, then keeps the current value of this parameter.
    void fetch(uint32_t parameter);
    // Writes the kept value back and keeps nothing; a keeper holding a parameter without values reports
    // the misuse and stays as it is.
    void release();

    uint32_t parameter() const { return parameter_; }
    bool has_values() const { return parameter_values_ != nullptr; }

private:
    uint32_t parameter_ = 0;
    // Large enough for the biggest kept value (a 4x4 float matrix); null when nothing was fetched.
    std::unique_ptr<float[]> parameter_values_;
};

} // namespace vesk::gl

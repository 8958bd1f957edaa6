#pragma once

// The effect stack of an FX Stack clip, held as text until the effects framework arrives: a stack read from
// a show keeps its <stack_fx> element exactly as it was read and writes it back unchanged, so shows pass
// through this server without losing their effects. A new stack is empty and writes the empty stack's
// element (no effect, selected index -1, next base id 20). Applying effects comes with the effects framework.
//
// Threads: owned by one clip state; the main thread reads, edits and writes it.

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>

namespace vesk::show {

class stack_fx {
public:
    // The longest element kept; a longer one is cut off and reported, and the stack stays empty.
    static constexpr size_t max_text_size = 64u * 1024u * 1024u;

    stack_fx() = default;

    bool is_volumetric() const { return is_volumetric_; }
    void set_is_volumetric(bool value) { is_volumetric_ = value; }
    // True while the stack holds no effect: nothing was read, or the text read holds no effect entry.
    bool empty() const;
    // The stack's own element as read ("<stack_fx>" to its matching "</stack_fx>"); empty for a new stack.
    const std::string& text() const { return text_; }

    // Reads the stack's own element from the stream, leaving the stream after its "</stack_fx>". When the
    // next token is not "<stack_fx>" the stream is put back and the stack is left as it was.
    std::istream& load_xml(std::istream& in);
    // "<stack_fx>\n" ... "\n</stack_fx>\n": the text read, or the element of an empty stack.
    std::ostream& save_xml(std::ostream& out) const;

    std::unique_ptr<stack_fx> clone() const { return std::make_unique<stack_fx>(*this); }

private:
    bool is_volumetric_ = false;
    std::string text_;
};

} // namespace vesk::show

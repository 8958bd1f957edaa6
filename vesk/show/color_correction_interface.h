#pragma once

// The colour-correction interface as the show sees it until the colour-correction panel arrives: it hands
// out the clips' shared colour-correction records (new, duplicated, released) and keeps the show's callback.
// The panel, looks and the render pass come with the colour correction; nothing here draws or shows a
// panel.
//
// Threads: the main thread (clip states are made, copied and destroyed there).

#include "vesk/color/color_correction_data.h"

#include <functional>
#include <memory>

namespace vesk::show {

namespace type {
struct show_update_event;
}

class color_correction_interface {
public:
    using data_pointer = std::shared_ptr<color::color_correction_data>;
    using show_callback = std::function<void(const type::show_update_event&)>;

    // The one interface of the program, made on first use.
    static color_correction_interface& instance();

    // A new record for a new clip: neutral values, target 1 (clip).
    data_pointer create_clip_data();
    // A new record holding the values of source (a clip being copied); a new neutral one when source is null.
    data_pointer duplicate_clip_data(const data_pointer& source);
    // A clip state hands its record back when it is destroyed; the record lives on while others hold it.
    void release_clip_data(data_pointer data);

    // The show's callback for the panel's reports; the panel that calls it comes with the colour correction.
    void set_show_callback(show_callback callback);
    const show_callback& get_show_callback() const { return show_callback_; }

private:
    color_correction_interface() = default;
    show_callback show_callback_;
};

} // namespace vesk::show

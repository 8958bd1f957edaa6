#pragma once

// vglui::widget: the window-like container (type 9): panels, dialogs, floating windows, list rows and the
// containers the text reader rebuilds. It adds to the container a minimum size that keeps its title bar
// usable (bar width, bar height + icon height; without title bar (0, icon height)) and its "<widget>"
// wrapper in the text form.
//
// Threads: the thread that runs the UI.

#include "vesk/gl/ui/vglui/container.h"

namespace vesk::vglui {

class widget : public container {
public:
    widget(std::string name, int32_t id, bool visible, bool bar_visible, bool fixed, point position = {});
    ~widget() override = default;

    int32_t type() const override { return type_widget; }
    // Null is ignored without a report.
    void insert_item(item* child) override;
    using container::insert_item;
    // Reads a "<widget>" element, or a bare "<container>" element.
    std::istream& load(std::istream& in) override;
    std::ostream& save(std::ostream& out) const override;
};

} // namespace vesk::vglui

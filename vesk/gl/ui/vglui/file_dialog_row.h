#pragma once

// vglui::file_dialog_row: one entry row of the file dialog's list. The row spans the whole width of the list
// (its highlight and its clicks cover the line), while its name is only given the name column: a longer name
// is shortened with "..." there, so it never runs under the date, type and size columns drawn beside it.
//
// Threads: the UI thread.

#include "vesk/gl/ui/vglui/list_item.h"

#include <cstdint>
#include <string>

namespace vesk::vglui {

class file_dialog_row : public list_item {
public:
    file_dialog_row(std::string name, int32_t custom_id, int32_t name_width);

    void update_label() override;
    int32_t name_width() const { return name_width_; }

private:
    int32_t name_width_;
};

} // namespace vesk::vglui

// The file dialog's entry row: the name elided to its column.
#include "vesk/gl/ui/vglui/file_dialog_row.h"

#include <algorithm>

namespace vesk::vglui {

file_dialog_row::file_dialog_row(std::string name, int32_t custom_id, int32_t name_width)
    : list_item(std::move(name), custom_id), name_width_(name_width)
{
    update_label();
}

void file_dialog_row::update_label()
{
    display_label_ = label_;
    label_size_ = {text_width(display_label_), font_height()};
    int32_t room = std::min(width(), name_width_) - 8;
    if (picture_at_left())
        room -= height() + 4;
    const int32_t ellipsis = text_width("...");
    if (label_size_.x <= room)
        return;
    if (ellipsis > room) {
        display_label_.clear();
        label_size_.x = 0;
        return;
    }
    while (!display_label_.empty() && label_size_.x + ellipsis > room) {
        // One whole character at a time: never cut a multi-byte character in two.
        while (!display_label_.empty() && (static_cast<unsigned char>(display_label_.back()) & 0xC0) == 0x80)
            display_label_.pop_back();
        if (!display_label_.empty())
            display_label_.pop_back();
        label_size_.x = text_width(display_label_);
    }
    display_label_ += "...";
    label_size_.x += text_width("...");
}

} // namespace vesk::vglui

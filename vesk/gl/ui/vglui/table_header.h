#pragma once

// vglui::table_header: a row or column header of a table (type 49, a table cell): a sort arrow button in
// front of the label, the sort state it shows (0 none, 1 ascending, 2 descending) and the sort callback the
// table sets, which a left press on the header runs. Headers send no mouse events of their own; a header is
// never narrower than its text in "arial" 16 plus the small-button width plus 8.
//
// Threads: the UI thread.

#include "vesk/gl/ui/vglui/button.h"
#include "vesk/gl/ui/vglui/table_cell.h"

#include <functional>

namespace vesk::vglui {

inline constexpr int32_t style_sort_ascending = 73;
inline constexpr int32_t style_sort_descending = 74;
inline constexpr int32_t small_button_size = 14;

class table_header : public table_cell {
public:
    class sort_button : public button {
    public:
        sort_button();
        ~sort_button() override;
        void mouse_enter(point local) override;
        void mouse_leave() override;
    };

    explicit table_header(int32_t id = invalid_id);
    ~table_header() override;

    void set_width(int32_t width) override;
    bool mouse_event(const vglui::mouse_event& mouse) override;
    void refresh_colors() override;

    // Sort states: not sorted, ascending, descending.
    static constexpr int32_t unsorted = 0;
    static constexpr int32_t sorted_ascending = 1;
    static constexpr int32_t sorted_descending = 2;
    void set_sort_state(int32_t state);
    int32_t sort_state() const { return sort_state_; }
    void set_sortable(bool value) { sortable_ = value; }
    bool sortable() const { return sortable_; }
    void set_sort_callback(std::function<void()> callback) { sort_callback_ = std::move(callback); }
    // Shows the arrow of the sort state (none while unsorted; only while sortable).
    void update_sort_icon();
    // The narrowest the header can be made.
    int32_t minimum_width() const;
    sort_button* sort_arrow() const { return sort_button_; }

private:
    sort_button* sort_button_ = nullptr;
    std::function<void()> sort_callback_;
    bool sortable_ = false;
    int32_t sort_state_ = unsorted;
};

} // namespace vesk::vglui

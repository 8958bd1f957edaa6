#pragma once

// vglui::tab_widget: a container whose pages are widgets (type 10). Only the current page is shown. A tab
// bar across the top holds one tab per enabled page (a list), arrows that scroll the tabs, an optional
// new-tab button and a combo listing the pages. A page can float as a top-level window and dock back;
// tabs can be renamed and reordered when enabled; in collapsible mode a click on the current tab folds
// its page away.
//
// Ownership: docked pages and the tab bar are children; floating pages are top-level containers of the
// interface but still belong to the tab widget (destroyed with it). Items that are not widgets are never
// made into tabs: the list operations that hand them over destroy them.
//
// Threads: the thread that runs the UI.

#include "vesk/gl/ui/vglui/container.h"

#include <memory>
#include <string>
#include <vector>

namespace vesk::vglui {

class button;
class combo;
class list;
class widget;

class tab_widget : public container {
public:
    tab_widget(std::string name, int32_t id, bool visible, bool bar_visible, bool fixed, point position,
               bool tabs_reorderable);
    ~tab_widget() override;

    // Registers "<tab_widget>" with the item factory (start-up).
    static void register_tags();

    int32_t type() const override { return type_tab_widget; }
    void render_to_image(const std::string& prefix) override;
    std::istream& load(std::istream& in) override;
    std::ostream& save(std::ostream& out) const override;
    void process_event(const event& value) override;
    void compute_layout() override;
    void clear_items(bool recompute) override;
    // A widget becomes a tab; any other item is destroyed (it cannot be a page).
    void insert_item(item* child) override;
    void insert_item(int32_t index, item* child) override;
    void insert_items(std::vector<item*> children) override;

    widget* add_tab(const std::string& name);
    void insert_tab(container* page);
    container* current_page() const { return current_page_; }
    int32_t current_tab_id() const { return current_tab_id_; }
    container* get_tab(int32_t index) const;
    int32_t page_count() const { return static_cast<int32_t>(pages_.size()); }
    void set_current_tab(int32_t index);
    void set_page_detached(int32_t index, bool detach);

    void set_tab_menu(std::shared_ptr<container> menu);
    void set_tabs_renamable(bool value);
    void edit_tab_label(int32_t index);
    void set_list_mode(int32_t rows);
    void set_show_new_tab_button(bool value);
    void set_show_page_combo(bool value);
    void set_tab_width(int32_t width);
    void set_fit_all_tabs(bool value);
    void set_collapsible(bool value) { collapsible_ = value; }

    // The tab bar's parts (null before the first layout).
    widget* tab_bar() const { return tab_bar_; }
    list* tab_list() const { return tab_list_; }
    combo* page_combo() const { return page_combo_; }
    button* scroll_left_button() const { return scroll_left_button_; }
    button* scroll_right_button() const { return scroll_right_button_; }
    button* new_tab_button() const { return new_tab_button_; }
    widget* tab_viewport() const { return tab_viewport_; }
    int32_t scroll_offset() const { return scroll_offset_; }

    // Tab bar actions (the bar's buttons and the list and combo events end here).
    void scroll_left();
    void scroll_right();
    void on_tab_list_event(const event& value);
    void on_combo_event(const event& value);
    // A floating page's close event docks it back.
    void on_floating_page_event(const event& value);

protected:
    std::vector<item*> children_for_saving() const override;

private:
    void build_tab_bar();
    void refresh_tabs();
    void place_bar_parts();
    void set_page_shown(container* page, bool shown);
    bool is_docked(const container* page) const { return page->get_parent() == this; }
    bool valid_index(int32_t index) const { return index >= 0 && index < page_count(); }

    int32_t current_tab_id_ = -1;
    container* current_page_ = nullptr;
    std::vector<container*> pages_;
    widget* tab_bar_ = nullptr;
    button* scroll_left_button_ = nullptr;
    button* scroll_right_button_ = nullptr;
    button* new_tab_button_ = nullptr;
    widget* tab_viewport_ = nullptr;
    list* tab_list_ = nullptr;
    combo* page_combo_ = nullptr;
    int32_t bar_mode_ = 0;
    int32_t list_rows_ = -1;
    int32_t tab_width_ = default_item_width;
    int32_t tab_height_ = 16;
    bool show_new_tab_button_ = false;
    bool show_page_combo_ = true;
    int32_t scroll_offset_ = 0;
    bool fit_all_tabs_ = true;
    bool tabs_renamable_ = false;
    bool collapsible_ = false;
    bool tabs_reorderable_ = false;
    std::shared_ptr<container> tab_menu_;
};

} // namespace vesk::vglui

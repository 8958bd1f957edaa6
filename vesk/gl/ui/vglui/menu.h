#pragma once

// vglui::menu: the menu bar (type 24), a strip of titles along the top of the interface. Pressing a title
// opens its drop-down (a contextual menu the bar owns) just under it; while a drop-down is open, moving over
// another title switches to that title's drop-down; a second press on the bar closes it. The bar's own
// label is drawn at its right end.
//
// Ownership: the bar owns its drop-downs (not children: they are shown as the interface's pop-up) and its
// titles (children).
//
// Threads: the thread that runs the UI.

#include "vesk/font/text_image.h"
#include "vesk/gl/ui/vglui/container.h"

#include <string>
#include <vector>

namespace vesk::vglui {

class contextual_menu;
class sub_menu_toggle;

class menu : public container {
public:
    menu(std::string name, int32_t id);
    ~menu() override;

    int32_t type() const override { return type_menu; }
    // Hides every drop-down and unchecks every title, then the container's behaviour.
    void set_visible(bool value) override;
    bool mouse_event(const vglui::mouse_event& mouse) override;
    void mouse_enter(point local) override;
    void mouse_leave() override;
    void set_zoomable(bool value) override;
    // The children followed by the drop-downs.
    std::vector<item*> items() const override;
    bool contains(const item* target) const override;
    void container_draw(point origin, float alpha) override;

    using container::set_string_id;
    void set_string_id(const std::string& text, bool recursive, bool overwrite) override;
    std::vector<item*> find_items(int32_t id, int32_t type) const override;
    item* get_item(int32_t id, int32_t type) override;
    item* get_item(int32_t id, const std::string& string_id, int32_t type) override;

    // Adds a drop-down (taking ownership) and its title; null is ignored.
    void insert_item(vglui::contextual_menu* drop_down);
    // Destroys the titles and the drop-downs.
    void clear();

    const std::vector<vglui::contextual_menu*>& menus() const { return menus_; }
    const std::vector<sub_menu_toggle*>& titles() const { return titles_; }

private:
    using container::insert_item;
    void open_drop_down(int32_t index, bool propagate_zoom);
    void close_all();
    item* child_at(point local);
    bool opened_by_this_bar() const;

    std::vector<vglui::contextual_menu*> menus_;
    std::vector<sub_menu_toggle*> titles_;
    font::text_image text_label_;
};

} // namespace vesk::vglui

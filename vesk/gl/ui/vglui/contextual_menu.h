#pragma once

// vglui::contextual_menu: the toolkit's pop-up menu (type 26): an item's right-click menu, the interface's
// default menu and the drop-downs of a menu bar. A column of entries (copies of menu_button and menu_toggle,
// separators, and entries that open sub-menus) held by an inner window; it tracks the pointer over them,
// opens sub-menus beside their entry (to the left when there is no room, moved up to stay on the surface)
// and, on a release over an entry, calls its chosen with the identity of the item it was opened for.
//
// Ownership: the menu owns its entries (copies of what it was given), its inner window and its sub-menus
// (children of the menu). A sub-menu that already sits in a container is refused: inserting it again would
// leave it in two parents and destroy it twice.
//
// Threads: the thread that runs the UI.

#include "vesk/gl/ui/vglui/pop_up_widget.h"

#include <string>
#include <vector>

namespace vesk::vglui {

class menu_button;
class menu_toggle;
class sub_contextual_menu_toggle;

class contextual_menu : public pop_up_widget {
public:
    contextual_menu(std::string name, int32_t id, item* owner = nullptr);
    ~contextual_menu() override;

    int32_t type() const override { return type_contextual_menu; }
    // Hides the sub-menus and clears their entries' open flags, then the container's behaviour.
    void set_visible(bool value) override;
    // Inside the entries, or inside an open sub-menu.
    bool is_inside(point local) const override;
    bool mouse_event(const vglui::mouse_event& mouse) override;
    void mouse_enter(point local) override;
    void mouse_leave() override;
    // Passed on to the inner window; the menu's own values stay 0.
    void set_margin(int32_t margin) override;
    void set_item_spacing(int32_t spacing) override;

    // The opening notification: menu_choice with the caller's ids.
    virtual void open_notification();

    void insert_item(const menu_button& entry);
    void insert_item(const menu_toggle& entry);
    // Attaches a sub-menu (taking ownership) and appends its entry. Null, or a menu that already has a
    // parent, is refused (logged; the caller keeps a refused menu). False when refused.
    bool insert_item(contextual_menu* sub_menu);
    void insert_separator();
    // Destroys every entry and sub-menu and starts over with an empty inner window.
    void clear();
    void set_caller(int32_t id, const std::string& string_id);

    int32_t caller_id() const { return caller_id_; }
    const std::string& caller_string_id() const { return caller_string_id_; }
    int32_t entry_width() const { return entry_width_; }
    bool opens_left() const { return opens_left_; }
    widget* items_widget() const { return items_w_; }
    const std::vector<contextual_menu*>& sub_menus() const { return sub_menus_; }
    const std::vector<sub_contextual_menu_toggle*>& sub_menu_toggles() const { return sub_menu_toggles_; }

private:
    using container::insert_item;
    void make_items_widget();
    void append_entry(item* entry);
    void open_sub_menu(int32_t index);
    item* entry_at(point local);

    widget* items_w_ = nullptr;
    std::vector<contextual_menu*> sub_menus_;
    std::vector<sub_contextual_menu_toggle*> sub_menu_toggles_;
    int32_t caller_id_ = invalid_id;
    std::string caller_string_id_;
    int32_t entry_width_ = 0;
    bool opens_left_ = false;
};

} // namespace vesk::vglui

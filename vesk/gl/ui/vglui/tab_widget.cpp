#include "vesk/gl/ui/vglui/tab_widget.h"

#include "vesk/core/assert.h"
#include "vesk/gl/ui/vglui/button.h"
#include "vesk/gl/ui/vglui/combo.h"
#include "vesk/gl/ui/vglui/item_factory.h"
#include "vesk/gl/ui/vglui/item_host.h"
#include "vesk/gl/ui/vglui/item_xml_helpers.h"
#include "vesk/gl/ui/vglui/list.h"
#include "vesk/gl/ui/vglui/list_item.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"
#include "vesk/gl/ui/vglui/widget.h"

#include <algorithm>
#include <istream>
#include <ostream>

namespace vesk::vglui {

namespace tab_widget_detail {
constexpr int32_t style_scroll_left = 75;
constexpr int32_t style_scroll_right = 76;
constexpr int32_t style_new_tab = 77;
constexpr int32_t style_tab = 78;
constexpr int32_t style_close_pin = 101;
constexpr int32_t style_free_pin = 102;

// Top-level containers: the interface's when it runs, else the stand-in host's list.
void add_top_level(container* page)
{
    if (auto* ui = dynamic_cast<vglui_interface*>(&host()))
        ui->add_container(page);
    else if (auto* basic = dynamic_cast<basic_item_host*>(&host()))
        basic->containers_.push_back(page);
}

void remove_top_level(container* page)
{
    if (auto* ui = dynamic_cast<vglui_interface*>(&host()))
        ui->remove_container(page, false);
    else if (auto* basic = dynamic_cast<basic_item_host*>(&host()))
        std::erase(basic->containers_, page);
}

mouse_button current_mouse_button()
{
    if (auto* ui = dynamic_cast<vglui_interface*>(&host()))
        return ui->mouse_button();
    return mouse_button::left;
}

std::string file_part(std::string text)
{
    std::replace(text.begin(), text.end(), '/', '_');
    std::replace(text.begin(), text.end(), ' ', '_');
    return text;
}

button* make_bar_button(int32_t style, std::function<void(const event&)> action)
{
    auto* b = new button("default button", invalid_id);
    b->skinless_flag() = false;
    b->apply_style(style);
    b->set_visible(false);
    b->set_callback(std::move(action));
    return b;
}
} // namespace tab_widget_detail

tab_widget::tab_widget(std::string name, int32_t id, bool visible, bool bar_visible, bool fixed, point position,
                       bool tabs_reorderable)
    : container(std::move(name), id, visible, bar_visible, fixed, position), tabs_reorderable_(tabs_reorderable)
{
    margin_ = 0;
    item_spacing_ = 0;
    compute_size();
}

tab_widget::~tab_widget()
{
    // Floating pages are not children: they are taken back from the interface and destroyed here.
    for (container* page : pages_) {
        if (!is_docked(page)) {
            tab_widget_detail::remove_top_level(page);
            host().forget_item(page);
            delete page;
        }
    }
    pages_.clear();
    tab_menu_.reset();
}

void tab_widget::register_tags()
{
    register_item_creator("<tab_widget>",
                          []() -> item* { return new tab_widget("", invalid_id, true, false, false, point{}, false); });
}

widget* tab_widget::add_tab(const std::string& name)
{
    auto* page = new widget(name, invalid_id, true, false, true, point{0, 0});
    insert_tab(page);
    return page;
}

void tab_widget::insert_tab(container* page)
{
    if (!page)
        return;
    page->set_bar_visible(false);
    page->set_fixed(true);
    page->compute_size();
    page->set_visible_in_place(false);
    pages_.push_back(page);
    container::insert_item(-1, page);
    if (!current_page_)
        set_current_tab(0);
    compute_size();
}

void tab_widget::insert_item(item* child)
{
    insert_item(-1, child);
}

void tab_widget::insert_item(int32_t index, item* child)
{
    (void)index;
    if (!child)
        return;
    if (child->type() == type_widget) {
        insert_tab(static_cast<container*>(child));
        return;
    }
    VESK_ASSERT(false, "tab_widget::insert_item : only widgets can be pages; the item is destroyed");
    delete child;
}

void tab_widget::insert_items(std::vector<item*> children)
{
    // Every item handed over is either a page afterwards or destroyed: none is left without an owner.
    for (item* child : children) {
        if (!child)
            continue;
        if (child->type() == type_widget)
            insert_tab(static_cast<container*>(child));
        else
            delete child;
    }
}

container* tab_widget::get_tab(int32_t index) const
{
    return valid_index(index) ? pages_[index] : nullptr;
}

std::vector<item*> tab_widget::children_for_saving() const
{
    return {pages_.begin(), pages_.end()};
}

void tab_widget::set_page_shown(container* page, bool shown)
{
    if (shown) {
        page->set_visible_in_place(true);
        page->set_alpha(1.0f);
    } else {
        page->set_visible_in_place(false);
        page->set_alpha(0.0f);
    }
}

void tab_widget::set_current_tab(int32_t index)
{
    if (!valid_index(index))
        return;
    container* page = pages_[index];
    if (index == current_tab_id_) {
        if (!is_docked(page)) {
            set_page_shown(page, true);
            host().set_foreground_container(page);
            return;
        }
        if (!collapsible_)
            return;
        if (page->visible_flag()) {
            set_page_shown(page, false);
            compute_size();
            size_.y = content_size_.y;
        } else {
            set_page_shown(page, true);
            compute_size();
            size_.y = std::max(content_size_.y, page->position().y + page->height());
        }
    } else {
        for (container* other : pages_)
            if (is_docked(other))
                set_page_shown(other, false);
        current_tab_id_ = index;
        current_page_ = page;
        set_page_shown(page, true);
        if (!is_docked(page))
            host().set_foreground_container(page);
        if (tab_list_) {
            for (int32_t row = 0; row < tab_list_->row_count(); ++row)
                if (list_item* tab = tab_list_->row_item(row); tab && tab->custom_id() == index)
                    tab_list_->set_selected_index(row);
            page_combo_->set_selected_value(index);
        }
        compute_size();
        if (collapsible_)
            size_.y = page->position().y + page->height();
    }
    if (tab_list_) {
        const int32_t x =
            index == 0 ? 0 : static_cast<int32_t>((index + 0.5) * tab_list_->item_size().x - page->width() * 0.5);
        page->set_position(x, page->position().y);
        page->set_position_policy(policy_absolute);
    }
}

void tab_widget::build_tab_bar()
{
    if (tab_bar_)
        return;
    using namespace tab_widget_detail;
    tab_bar_ = new widget(std::string(), invalid_id, true, false, true);
    tab_bar_->set_margin(0);
    tab_bar_->set_item_spacing(0);
    tab_bar_->set_layout(layout_horizontal);
    tab_bar_->set_scroll_bar_modes(scroll_bar_never, scroll_bar_never);
    tab_bar_->set_position(0, bar_size().y + 2);
    tab_bar_->set_background_without_bar(true);

    scroll_left_button_ = make_bar_button(style_scroll_left, [this](const event&) { scroll_left(); });
    scroll_right_button_ = make_bar_button(style_scroll_right, [this](const event&) { scroll_right(); });
    new_tab_button_ = make_bar_button(style_new_tab, [this](const event&) {
        event value(type_tab_widget, id_);
        value.event_type = event_button_pressed;
        send_event(std::move(value));
    });

    tab_viewport_ = new widget(std::string(), invalid_id, true, false, true);
    tab_viewport_->set_margin(0);
    tab_viewport_->set_item_spacing(0);
    tab_viewport_->set_layout(layout_horizontal);
    tab_viewport_->set_scroll_bar_modes(scroll_bar_never, scroll_bar_never);
    tab_list_ = new list(std::string(), invalid_id, true, false, true);
    tab_list_->set_margin(0);
    tab_list_->set_item_spacing(0);
    tab_list_->set_layout(layout_horizontal);
    tab_list_->set_callback([this](const event& value) { on_tab_list_event(value); });
    tab_list_->set_position(0, 0);
    tab_list_->set_editable(tabs_renamable_);
    if (tabs_reorderable_) {
        tab_list_->set_items_draggable(true);
        tab_list_->set_allow_internal_drops(true);
        tab_list_->set_allow_drop_into(true);
    }
    tab_list_->set_items_contextual_menu(tab_menu_);
    tab_viewport_->insert_item(tab_list_);

    page_combo_ = new combo(std::string(), invalid_id);
    page_combo_->apply_style(combo::style_down_arrow);
    page_combo_->set_callback([this](const event& value) { on_combo_event(value); });

    tab_bar_->insert_item(scroll_left_button_);
    tab_bar_->insert_item(tab_viewport_);
    tab_bar_->insert_item(scroll_right_button_);
    tab_bar_->insert_item(new_tab_button_);
    tab_bar_->insert_item(page_combo_);
    container::insert_item(-1, tab_bar_);
}

void tab_widget::refresh_tabs()
{
    using namespace tab_widget_detail;
    int32_t row = 0;
    for (int32_t k = 0; k < page_count(); ++k) {
        container* page = pages_[k];
        if (!page->enabled())
            continue;
        list_item* tab = tab_list_->row_item(row);
        if (!tab) {
            tab = new list_item(page->label(), k);
            tab->apply_style(style_tab);
            tab->set_min_size(tab_width_, tab->min_size().y);
            tab_list_->insert_item(tab);
        }
        tab->set_tooltip(page->tooltip());
        if (tab->label() != page->label())
            tab->set_label(page->label());
        tab->set_custom_id(k);
        tab->set_string_id(std::to_string(k));
        tab->set_icon(true, is_docked(page) ? style_close_pin : style_free_pin);
        ++row;
    }
    if (tab_list_->row_count() > row)
        tab_list_->remove_items(row, -1);

    page_combo_->set_visible(false);
    while (page_combo_->item_count() > 0)
        page_combo_->remove_item(0);
    if (bar_mode_ == 0) {
        tab_list_->set_layout(layout_horizontal);
        tab_list_->compute_size();
        for (int32_t k = 0; k < page_count(); ++k)
            if (pages_[k]->enabled())
                page_combo_->insert_item(combo::entry{pages_[k]->label(), k});
        page_combo_->set_selected_value(current_tab_id_);
        page_combo_->set_visible(show_page_combo_);
        new_tab_button_->set_visible(show_new_tab_button_);
        const int32_t extras =
            (show_page_combo_ ? page_combo_->width() : 0) + (show_new_tab_button_ ? new_tab_button_->width() : 0);
        const int32_t min_width =
            fit_all_tabs_ ? tab_list_->width() + extras
                          : tab_width_ + scroll_left_button_->width() + scroll_right_button_->width() + extras;
        min_size_.x = min_width;
        max_size_.x = std::max(max_size_.x, min_width);
    } else {
        tab_list_->set_layout(layout_grid);
        int32_t d = tab_width_;
        if (list_rows_ > 0) {
            d = std::max(tab_width_, list_rows_ * tab_list_->item_size().x + 20);
            tab_viewport_->set_min_size(d, tab_viewport_->min_size().y);
            tab_viewport_->set_max_size(d, tab_viewport_->max_size().y);
            tab_list_->set_min_size(d, tab_list_->min_size().y);
            tab_list_->set_max_size(d, tab_list_->max_size().y);
        }
        min_size_.x = d;
        max_size_.x = std::max(max_size_.x, d);
        new_tab_button_->set_visible(false);
        scroll_left_button_->set_visible(false);
        scroll_right_button_->set_visible(false);
    }
}

void tab_widget::place_bar_parts()
{
    const int32_t w = size_.x;
    tab_bar_->set_position(0, bar_size().y + 2);
    tab_bar_->set_min_size(w, tab_bar_->min_size().y);
    tab_bar_->set_max_size(w, tab_bar_->max_size().y);
    if (bar_mode_ == 1) {
        tab_list_->set_position(0, 0);
        if (list_rows_ <= 0) {
            for (container* part : {static_cast<container*>(tab_viewport_), static_cast<container*>(tab_list_)}) {
                part->set_min_size(w, part->min_size().y);
                part->set_max_size(w, part->max_size().y);
            }
        }
        return;
    }
    const int32_t extras =
        (show_page_combo_ ? page_combo_->width() : 0) + (show_new_tab_button_ ? new_tab_button_->width() : 0);
    const int32_t list_width = tab_list_->width();
    if (w < list_width + extras) {
        scroll_left_button_->set_visible(true);
        scroll_right_button_->set_visible(true);
        const int32_t room = std::max(0, w - scroll_left_button_->width() - scroll_right_button_->width() - extras);
        tab_viewport_->set_min_size(room, tab_viewport_->min_size().y);
        tab_viewport_->set_max_size(room, tab_viewport_->max_size().y);
        tab_viewport_->set_size(room, tab_viewport_->height());
        const int32_t most = std::max(list_width - room, 0);
        tab_list_->set_position(-std::min(scroll_offset_, most), 0);
    } else {
        scroll_left_button_->set_visible(false);
        scroll_right_button_->set_visible(false);
        tab_viewport_->set_min_size(list_width, tab_viewport_->min_size().y);
        tab_viewport_->set_max_size(list_width, tab_viewport_->max_size().y);
        tab_viewport_->set_size(list_width, tab_viewport_->height());
        tab_list_->set_position(0, 0);
    }
}

void tab_widget::compute_layout()
{
    update_bar_width();
    build_tab_bar();
    refresh_tabs();
    content_size_ = {0, 0};
    if (current_page_ && is_docked(current_page_))
        content_size_.x = std::max(content_size_.x, current_page_->width());
    if (auto_size_)
        size_.x = std::clamp(content_size_.x, min_size_.x, std::max(min_size_.x, max_size_.x));
    if (bar_visible_)
        bar_size_.x = size_.x;
    place_bar_parts();
    const double top = bar_size().y + 2 + (tab_bar_ ? tab_bar_->height() : 0);
    content_size_.y = static_cast<int32_t>(top + 10);
    for (container* page : pages_) {
        if (!is_docked(page))
            continue;
        page->set_position(collapsible_ ? page->position().x : 0, static_cast<int32_t>(top));
    }
    if (current_page_ && is_docked(current_page_) && current_page_->visible_flag())
        content_size_.y = std::max(content_size_.y, current_page_->position().y + current_page_->height());
    if (auto_size_)
        size_.y = std::clamp(content_size_.y, min_size_.y, std::max(min_size_.y, max_size_.y));
}

void tab_widget::clear_items(bool recompute)
{
    current_tab_id_ = -1;
    current_page_ = nullptr;
    const std::vector<container*> former = std::move(pages_);
    pages_.clear();
    for (container* page : former) {
        if (is_docked(page)) {
            remove_item(page, true);
        } else {
            tab_widget_detail::remove_top_level(page);
            host().forget_item(page);
            delete page;
        }
    }
    if (recompute)
        compute_size();
}

void tab_widget::scroll_left()
{
    scroll_offset_ = std::max(0, scroll_offset_ - tab_width_);
    if (tab_list_)
        tab_list_->set_position(-scroll_offset_, 0);
}

void tab_widget::scroll_right()
{
    if (!tab_list_)
        return;
    scroll_offset_ += tab_width_;
    if (tab_list_->width() - scroll_offset_ < tab_viewport_->width())
        scroll_offset_ = std::max(tab_list_->width() - tab_viewport_->width(), 0);
    tab_list_->set_position(-scroll_offset_, 0);
}

void tab_widget::on_combo_event(const event& value)
{
    if (value.event_type != event_selection_changed)
        return;
    const int32_t index = value.i_value;
    if (valid_index(index))
        set_current_tab(index);
    event out(type_tab_widget, id_);
    out.event_type = event_selection_changed;
    out.i_value = current_tab_id_;
    send_event(std::move(out));
}

void tab_widget::on_tab_list_event(const event& value)
{
    const int32_t d = value.caller_id;
    switch (value.event_type) {
    case event_selection_changed: {
        if (valid_index(d)) {
            const mouse_button pressed = tab_widget_detail::current_mouse_button();
            if (pressed != mouse_button::left && pressed != mouse_button::middle)
                tab_list_->set_selected_value(current_tab_id_);
            else
                set_current_tab(d);
        }
        event out(value);
        out.type = type_tab_widget;
        out.id = id_;
        out.string_id = string_id_;
        out.event_type = event_selection_changed;
        out.i_value = current_tab_id_;
        out.caller_string_id = std::to_string(d);
        if (valid_index(current_tab_id_))
            out.caller_id = pages_[current_tab_id_]->id();
        send_event(std::move(out));
        break;
    }
    case event_rename: {
        if (!valid_index(d))
            break;
        pages_[d]->set_label(value.s_value);
        event out(value);
        out.type = type_tab_widget;
        out.id = id_;
        out.string_id = string_id_;
        out.event_type = event_rename;
        out.i_value = d;
        out.caller_id = pages_[d]->id();
        send_event(std::move(out));
        tab_list_->set_selected_value(current_tab_id_);
        break;
    }
    case event_button_pressed:
        if (valid_index(d))
            set_page_detached(d, is_docked(pages_[d]));
        break;
    case event_selection_moved: {
        event out(type_tab_widget, id_);
        out.event_type = event_selection_moved;
        out.a_data = value.a_data;
        out.c_data = value.c_data;
        if (!value.l_value.empty())
            out.l_value = {value.l_value.back()};
        out.l_value_ids = {value.l_value_ids.empty() ? -1 : value.l_value_ids.front()};
        send_event(std::move(out));
        break;
    }
    default: break;
    }
}

void tab_widget::on_floating_page_event(const event& value)
{
    if (value.event_type != event_close)
        return;
    char* end = nullptr;
    const long index = std::strtol(value.string_id.c_str(), &end, 10);
    if (end == value.string_id.c_str() || *end != '\0' || !valid_index(static_cast<int32_t>(index)))
        return;
    if (!is_docked(pages_[index]))
        set_page_detached(static_cast<int32_t>(index), false);
}

void tab_widget::set_page_detached(int32_t index, bool detach)
{
    if (!valid_index(index))
        return;
    using namespace tab_widget_detail;
    container* page = pages_[index];
    list_item* tab = nullptr;
    if (tab_list_)
        for (list_item* row : tab_list_->row_items())
            if (row->custom_id() == index)
                tab = row;
    if (detach) {
        if (!is_docked(page))
            return;
        remove_item(page, false);
        page->set_bar_visible(true);
        page->set_fixed(false);
        page->set_closable(true, style_widget_pin);
        page->set_minimizable(true);
        page->compute_size();
        page->set_visible_in_place(true);
        page->set_alpha(1.0f);
        page->set_string_id(std::to_string(index));
        page->set_callback([this](const event& value) { on_floating_page_event(value); });
        if (tab)
            tab->set_icon(true, style_free_pin);
        add_top_level(page);
        compute_size();
        return;
    }
    if (is_docked(page))
        return;
    remove_top_level(page);
    page->set_fixed(true);
    page->set_bar_visible(false);
    page->set_closable(false, style_widget_close);
    page->set_minimizable(false);
    page->compute_size();
    page->restore();
    page->set_visible_in_place(false);
    page->set_callback(nullptr);
    if (tab)
        tab->set_icon(true, style_close_pin);
    container::insert_item(-1, page);
    current_tab_id_ = -1;
    set_current_tab(index);
    show();
    host().set_foreground_container(get_root_container());
}

void tab_widget::set_tab_menu(std::shared_ptr<container> menu)
{
    tab_menu_ = std::move(menu);
    if (tab_list_)
        tab_list_->set_items_contextual_menu(tab_menu_);
}

void tab_widget::set_tabs_renamable(bool value)
{
    tabs_renamable_ = value;
    if (tab_list_)
        tab_list_->set_editable(value);
}

void tab_widget::edit_tab_label(int32_t index)
{
    if (!tab_list_)
        return;
    list_item* tab = tab_list_->row_item(index);
    if (!tab || !tab->editable())
        return;
    tab_list_->set_selected_index(index);
    tab->start_label_editing();
}

void tab_widget::set_list_mode(int32_t rows)
{
    bar_mode_ = 1;
    list_rows_ = rows;
    compute_size();
}

void tab_widget::set_show_new_tab_button(bool value)
{
    show_new_tab_button_ = value;
    compute_size();
}

void tab_widget::set_show_page_combo(bool value)
{
    show_page_combo_ = value;
    compute_size();
}

void tab_widget::set_tab_width(int32_t width)
{
    tab_width_ = std::max(1, width);
    compute_size();
}

void tab_widget::set_fit_all_tabs(bool value)
{
    fit_all_tabs_ = value;
    compute_size();
}

void tab_widget::render_to_image(const std::string& prefix)
{
    using tab_widget_detail::file_part;
    const std::string name = prefix + "_" + file_part(label_);
    const int32_t previous = current_tab_id_;
    for (int32_t i = 0; i < page_count(); ++i) {
        set_current_tab(i);
        container::render_to_image(name + "_" + file_part(pages_[i]->label()));
    }
    set_current_tab(previous);
    compute_size();
}

void tab_widget::process_event(const event& value)
{
    if (value.id == id_) {
        switch (value.event_type) {
        case event_rename: set_label(value.s_value); break;
        case event_resize: set_size(static_cast<int32_t>(value.a_data), static_cast<int32_t>(value.b_data)); break;
        case event_close: hide(); break;
        case event_minimize: minimize(); break;
        case event_restore: restore(); break;
        default: break;
        }
    }
    if (value.event_type == event_selection_changed && valid_index(value.i_value))
        set_current_tab(value.i_value);
    if (value.event_type == event_rename && valid_index(value.i_value))
        pages_[value.i_value]->set_label(value.s_value);
}

std::ostream& tab_widget::save(std::ostream& out) const
{
    out << "<tab_widget>\n<container_widget> ";
    container::save(out);
    out << " </container_widget> <current_tab_id> " << current_tab_id_ << " </current_tab_id> </tab_widget>\n";
    return out;
}

std::istream& tab_widget::load(std::istream& in)
{
    const std::streampos start = in.tellg();
    std::string token;
    if (!(in >> token) || token != "<tab_widget>") {
        in.clear();
        in.seekg(start);
        return in;
    }
    while (in >> token && token != "</tab_widget>") {
        if (token == "<container_widget>") {
            container::load(in);
            xml_text::expect_close(in, "</container_widget>", __FILE__, __LINE__);
        } else if (token == "<current_tab_id>") {
            int32_t index = -1;
            in >> index;
            set_current_tab(index);
            xml_text::expect_close(in, "</current_tab_id>", __FILE__, __LINE__);
        }
    }
    xml_text::check_close(token, "</tab_widget>", __FILE__, __LINE__);
    return in;
}

} // namespace vesk::vglui

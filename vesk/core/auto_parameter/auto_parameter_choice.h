#pragma once

#include "vesk/core/auto_parameter/auto_parameter.h"

#include <vector>

namespace vesk {

struct selection_item {
    int32_t value = -1;
    std::string name;
};

// A choice from a list. Whoever changes value later sets selected_name too.
class auto_parameter_selection : public auto_parameter {
public:
    auto_parameter_selection(std::string name = {}, int32_t id = -1, std::vector<selection_item> items = {},
                             int32_t value = -1);
    void accept(auto_parameter_visitor& v) override { v.visit(*this); }
    std::string type() const override { return "auto_parameter_selection"; }
    int32_t id_count() const override { return 1; }
    std::string to_string() override { return selected_name; }
    std::istream& read_xml(std::istream& in) override;
    std::ostream& write_xml(std::ostream& out) override;

    int32_t value = -1;
    std::string selected_name;
    std::vector<selection_item> items;
};

// A media of a playlist of the library; -1 with the "--Select ...--" texts means nothing chosen.
// The owner fills the choices and sets lists_changed; those three are not saved.
class auto_parameter_media_selection_popup : public auto_parameter {
public:
    auto_parameter_media_selection_popup(std::string name = {}, int32_t id = -1, std::string string_id = {});
    void accept(auto_parameter_visitor& v) override { v.visit(*this); }
    std::string type() const override { return "auto_parameter_media_selection_popup"; }
    int32_t id_count() const override { return 4; }
    std::string to_string() override { return s_value; }
    std::istream& read_xml(std::istream& in) override;
    std::ostream& write_xml(std::ostream& out) override;

    int32_t playlist_value = -1;
    int32_t media_value = -1;
    std::string string_id;
    std::string selected_media = "--Select Media--";
    std::string selected_playlist = "--Select Playlist--";
    std::vector<selection_item> media_items;
    std::vector<selection_item> playlist_items;
    bool lists_changed = false;
};

} // namespace vesk

#include "vesk/gl/ui/vglui/shortcut.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace vesk::vglui {
namespace {

std::vector<std::string> names_of(const std::vector<key_shortcut>& records)
{
    std::vector<std::string> names;
    for (const auto& record : records)
        names.push_back(record.name);
    return names;
}

const std::vector<key_shortcut>& sample_shortcuts()
{
    static const std::vector<key_shortcut> records = {
        {"Save Incremental", "Global", 83, true, true, false, 1001, 2, false},
        {"Save Project...", "Global", 83, true, false, true, 1002, 2, false},
        {"Show Settings", "Global", 83, false, true, false, 1003, 2, true},
        {"Delete", "Timeline", 46, false, false, false, 1004, 2, false},
    };
    return records;
}

TEST(shortcut, display_texts_put_the_modifiers_in_ctrl_shift_alt_order)
{
    const struct {
        key_shortcut record;
        std::string text;
    } cases[] = {
        {{"", "", 83, true, true, false, 1, 2, false}, "Ctrl+Alt+S"},
        {{"", "", 83, true, false, true, 1, 2, false}, "Ctrl+Shift+S"},
        {{"", "", 112, true, true, true, 1, 2, false}, "Ctrl+Shift+Alt+F1 "},
        {{"", "", 220, false, true, false, 1, 2, false}, "Alt+"},
        {standard_shortcuts::shortcut_delete, "Del"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.record.to_string(), c.text);
}

TEST(shortcut, key_names)
{
    const std::pair<int, const char*> names[] = {
        {3, "Break"},      {12, "Break"},      {8, "Back"},          {13, "Enter"}, {27, "Esc"},    {32, "Space"},
        {33, "Page up"},   {40, "Down arrow"}, {44, "Print screen"}, {46, "Del"},   {48, "0"},      {57, "9"},
        {65, "A"},         {90, "Z"},          {95, "Sleep"},        {96, "NUM 0"}, {105, "NUM 9"}, {106, "*"},
        {107, "+"},        {187, "+"},         {108, "\\"},          {109, "-"},    {189, "-"},     {110, "."},
        {190, "."},        {111, "/"},         {191, "/"},           {112, "F1 "},  {113, "F2"},    {123, "F12"},
        {144, "Num lock"}, {145, "Scroll"},    {160, "LShift"},      {165, "RAlt"}, {186, ";"},     {188, ","},
        {192, "~"},        {219, "["},         {221, "]"},           {222, "'"},    {220, ""},      {0, ""},
        {124, ""},         {-5, ""},           {100000, ""},
    };
    for (const auto& [key, name] : names)
        EXPECT_EQ(key_name(key), name) << key;
}

TEST(shortcut, standard_shortcuts_have_no_modifier_and_no_event)
{
    const key_shortcut* all[] = {&standard_shortcuts::shortcut_space, &standard_shortcuts::shortcut_left,
                                 &standard_shortcuts::shortcut_up,    &standard_shortcuts::shortcut_right,
                                 &standard_shortcuts::shortcut_down,  &standard_shortcuts::shortcut_delete,
                                 &standard_shortcuts::shortcut_f1,    &standard_shortcuts::shortcut_f12};
    const int keys[] = {32, 37, 38, 39, 40, 46, 112, 123};
    const char* names[] = {"Space", "Left", "Up", "Right", "Down", "Delete", "F1", "F12"};
    for (size_t i = 0; i < std::size(all); ++i) {
        EXPECT_EQ(all[i]->key, keys[i]);
        EXPECT_EQ(all[i]->name, names[i]);
        EXPECT_EQ(all[i]->scope, "Global");
        EXPECT_EQ(all[i]->event_id, invalid_id);
        EXPECT_EQ(all[i]->key_states, 2u);
        EXPECT_FALSE(all[i]->modifiers.ctrl || all[i]->modifiers.alt || all[i]->modifiers.shift);
        EXPECT_FALSE(all[i]->active_in_modal);
        EXPECT_TRUE(all[i]->text.empty());
    }
}

TEST(shortcut, queries_match_every_word_in_name_scope_and_keys)
{
    const struct {
        std::string query;
        std::vector<std::string> names;
    } cases[] = {
        {"", {"Save Incremental", "Save Project...", "Show Settings", "Delete"}},
        {"   ", {"Save Incremental", "Save Project...", "Show Settings", "Delete"}},
        {"CTRL+ALT", {"Save Incremental"}},
        {"save global", {"Save Incremental", "Save Project..."}},
        {"  save   global ", {"Save Incremental", "Save Project..."}},
        {"incremental global", {"Save Incremental"}},
        {"timeline del", {"Delete"}},
        {"l s", {"Save Incremental", "Save Project...", "Show Settings"}}, // "l s" spans "global s..."
        {"save\tglobal", {}},                                              // a tab is part of a word
        {"nothing", {}},
    };
    for (const auto& c : cases) {
        std::vector<key_shortcut> found = {standard_shortcuts::shortcut_f5}; // appended to, not replaced
        filter_shortcuts(sample_shortcuts(), c.query, found);
        std::vector<std::string> expected = {"F5"};
        expected.insert(expected.end(), c.names.begin(), c.names.end());
        EXPECT_EQ(names_of(found), expected) << "query: " << c.query;
    }
}

TEST(shortcut, container_queries_keep_empty_lists_only_for_an_empty_query)
{
    const std::map<int, std::vector<key_shortcut>> lists = {
        {30, {sample_shortcuts()[3]}}, {10, sample_shortcuts()}, {20, {}}};
    EXPECT_EQ(filter_container_shortcuts(lists, "").size(), 3u);
    const auto blanks = filter_container_shortcuts(lists, " ");
    ASSERT_EQ(blanks.size(), 2u);
    EXPECT_EQ(blanks.begin()->first, 10);
    const auto deletes = filter_container_shortcuts(lists, "delete");
    ASSERT_EQ(deletes.size(), 2u);
    EXPECT_EQ(names_of(deletes.at(10)), (std::vector<std::string>{"Delete"}));
    EXPECT_EQ(names_of(deletes.at(30)), (std::vector<std::string>{"Delete"}));
}

TEST(shortcut, adding_replaces_the_same_shortcut_only_when_the_masks_overlap)
{
    const key_shortcut ctrl_s_press("A", "Global", 83, true, false, false, 1, 2, false);
    const key_shortcut ctrl_s_repeat("B", "Global", 83, true, false, false, 2, 6, false);
    const key_shortcut ctrl_s_release("C", "Global", 83, true, false, false, 3, 8, false);
    const key_shortcut ctrl_alt_s("D", "Global", 83, true, true, false, 4, 2, false);

    std::vector<key_shortcut> list = {ctrl_s_repeat, ctrl_alt_s};
    add_shortcut_to_list(list, ctrl_s_press);
    EXPECT_EQ(names_of(list), (std::vector<std::string>{"D", "A"}));

    list = {ctrl_s_release};
    add_shortcut_to_list(list, ctrl_s_press);
    EXPECT_EQ(names_of(list), (std::vector<std::string>{"C", "A"}));
    EXPECT_FALSE(ctrl_s_press.same_shortcut(ctrl_alt_s));
}

TEST(shortcut, modifier_keys_in_their_kms_form)
{
    std::ostringstream out;
    out << system::key_modifiers_state{true, false, true};
    EXPECT_EQ(out.str(), "<kms>\n</cd> 1</ad> 0</sd> 1\n</kms>\n");

    for (int bits = 0; bits < 8; ++bits) {
        const system::key_modifiers_state state{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
        std::stringstream io;
        write_key_modifiers(io, state);
        io << "<next>";
        system::key_modifiers_state back{!state.ctrl, !state.alt, !state.shift};
        ASSERT_TRUE(read_key_modifiers(io, back));
        EXPECT_EQ(back.ctrl, state.ctrl);
        EXPECT_EQ(back.alt, state.alt);
        EXPECT_EQ(back.shift, state.shift);
        std::string token;
        io >> token;
        EXPECT_EQ(token, "<next>");
    }

    // Only the shift tag: the other flags stay as they were.
    std::istringstream shift_only("<kms> </sd> 1 unknown </kms>");
    system::key_modifiers_state partial{true, true, false};
    ASSERT_TRUE(read_key_modifiers(shift_only, partial));
    EXPECT_TRUE(partial.ctrl && partial.alt && partial.shift);

    // No block: nothing read, the stream where it was.
    std::istringstream other("<vglui_network_event>\n0 </vglui_network_event>");
    system::key_modifiers_state untouched{true, false, true};
    EXPECT_TRUE(read_key_modifiers(other, untouched));
    EXPECT_TRUE(untouched.ctrl && !untouched.alt && untouched.shift);
    std::string token;
    other >> token;
    EXPECT_EQ(token, "<vglui_network_event>");
}

TEST(shortcut, broken_kms_blocks_keep_what_was_read_and_report)
{
    std::istringstream truncated("<kms>\n</cd> 1</ad> 1");
    system::key_modifiers_state state;
    EXPECT_FALSE(read_key_modifiers(truncated, state));
    EXPECT_TRUE(state.ctrl && state.alt && !state.shift);
    EXPECT_TRUE(truncated.fail());

    std::istringstream bad_flag("<kms>\n</cd> 3</ad> 0</sd> 0\n</kms>\n");
    system::key_modifiers_state other;
    EXPECT_FALSE(read_key_modifiers(bad_flag, other));
}

TEST(shortcut, the_global_list_reads_back_in_its_well_formed_form)
{
    std::vector<key_shortcut> records = sample_shortcuts();
    records.push_back({"Arrows", "Panel", 37, false, false, false, invalid_id, 6, false});
    std::stringstream io;
    write_global_shortcuts(io, records);
    const std::string text = io.str();
    const std::string first = "<global_key>\n<gk_ski> <ski>\n<key> 83 </key> <ski_kms> <kms>\n</cd> 1</ad> 1</sd> 0\n"
                              "</kms>\n </ski_kms> <ei> 1001 </ei> <aks> 2 </aks>\n</ski>\n</gk_ski>\n";
    EXPECT_EQ(text.substr(0, first.size()), first);
    EXPECT_EQ(text.substr(text.size() - 14), "</global_key>\n");

    std::vector<key_shortcut> back;
    ASSERT_TRUE(read_global_shortcuts(io, back));
    ASSERT_EQ(back.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(back[i].key, records[i].key);
        EXPECT_EQ(back[i].modifiers.ctrl, records[i].modifiers.ctrl);
        EXPECT_EQ(back[i].modifiers.alt, records[i].modifiers.alt);
        EXPECT_EQ(back[i].modifiers.shift, records[i].modifiers.shift);
        EXPECT_EQ(back[i].event_id, records[i].event_id);
        EXPECT_EQ(back[i].key_states, records[i].key_states);
    }
}

TEST(shortcut, the_older_global_list_form_is_still_read)
{
    std::istringstream in(
        "<global_key>\n<gk_ski> <ski>\n</key> 83</ski_kms> <kms>\n</cd> 1</ad> 0</sd> 1\n</kms>\n"
        "</ei> 1002</aks> 2\n</ski>\n</gk_ski>\n</global_key>\n><widget_opacity_v2> 1 </widget_opacity_v2>");
    std::vector<key_shortcut> back;
    ASSERT_TRUE(read_global_shortcuts(in, back));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].key, 83);
    EXPECT_TRUE(back[0].modifiers.ctrl && !back[0].modifiers.alt && back[0].modifiers.shift);
    EXPECT_EQ(back[0].event_id, 1002);
    EXPECT_EQ(back[0].key_states, 2u);
}

TEST(shortcut, broken_global_lists_are_refused)
{
    const char* cases[] = {
        "<global_key>\n<gk_ski> <ski>\n<key> 83 </wrong> </ski>\n</gk_ski>\n</global_key>\n",
        "<global_key>\n<gk_ski> <ski>\n<key> S </key> </ski>\n</gk_ski>\n</global_key>\n",
        "<global_key>\n<gk_ski> <ski>\n<aks> -1 </aks> </ski>\n</gk_ski>\n</global_key>\n",
        "<global_key>\n<gk_ski> <ski>\n<key> 83 </key>",
        "<global_key>\n",
    };
    for (const char* text : cases) {
        std::istringstream in(text);
        std::vector<key_shortcut> back;
        EXPECT_FALSE(read_global_shortcuts(in, back)) << text;
    }
    std::istringstream other("<vglui_interface>");
    std::vector<key_shortcut> none;
    EXPECT_FALSE(read_global_shortcuts(other, none));
    std::string token;
    other >> token;
    EXPECT_EQ(token, "<vglui_interface>");
}

} // namespace
} // namespace vesk::vglui

#include "tests/vesk/gl/ui/vglui/item_host_fixture.h"

#include <sstream>

namespace vesk::vglui::test {
namespace {

using item_test = vglui_fixture;

TEST_F(item_test, construction_and_automatic_size_follow_the_label)
{
    custom_item empty("", 7);
    EXPECT_EQ(empty.size(), point(120, 16));
    EXPECT_EQ(empty.label_size().x, 0);

    const std::string long_name(60, 'W');
    custom_item wide(long_name, 8);
    EXPECT_EQ(wide.width(), std::max(120, text_width(long_name) + 8));

    wide.compute_size();
    const int32_t h = font_height();
    EXPECT_EQ(wide.height(), static_cast<int32_t>(h * 0.25 + h));
}

TEST_F(item_test, explicit_sizes_and_limits)
{
    custom_item it("x", 1);
    it.set_size(50, 10);
    EXPECT_EQ(it.size(), point(50, 10));
    EXPECT_FALSE(it.auto_size());
    it.set_min_size(100, 20);
    EXPECT_EQ(it.size(), point(100, 20));
    it.set_max_size(60, 15);
    EXPECT_EQ(it.min_size(), point(60, 15));
    EXPECT_EQ(it.size(), point(60, 15));
    it.set_size(1000, 1);
    EXPECT_EQ(it.size(), point(60, 15));
}

TEST_F(item_test, label_line_feeds_and_shortened_display)
{
    custom_item it("a", 1);
    it.set_use_label_as_tooltip(true);
    it.set_label("two\nwords");
    EXPECT_EQ(it.label(), "two words");
    EXPECT_EQ(it.tooltip(), "two\nwords");

    const std::string text(40, 'M');
    it.set_size(60, 16);
    it.set_label(text);
    const std::string shown = it.display_label();
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    EXPECT_LE(text_width(shown.substr(0, shown.size() - 3)) + text_width("..."), 52);
    EXPECT_GT(text_width(text.substr(0, shown.size() - 2)) + text_width("..."), 52);

    it.set_size(10, 16);
    it.set_label("i");
    EXPECT_TRUE(it.display_label().empty());
}

TEST_F(item_test, global_position_adds_scroll_offsets_of_ancestors)
{
    widget top("top", 1, true, false, true, {100, 50});
    auto* child = new custom_item("c", 2);
    top.insert_item(child);
    child->set_position(5, 5);
    child->set_scroll_offset({0, -20});
    EXPECT_EQ(child->global_position(), point(105, 35));
    EXPECT_EQ(child->get_root_container(), &top);
    custom_item lone("lone", 3);
    EXPECT_EQ(lone.get_root_container(), nullptr);
}

TEST_F(item_test, visibility_is_effective_through_ancestors_and_the_shown_flag)
{
    widget top("top", 1, true, false, true);
    auto* child = new custom_item("c", 2);
    top.insert_item(child);
    EXPECT_TRUE(child->visible());
    top.hide();
    EXPECT_FALSE(child->visible());
    top.show();
    host_.shown_ = false;
    EXPECT_FALSE(child->visible());
    host_.shown_ = true;

    now_ = 5000;
    const uint64_t before = child->visibility_time();
    child->set_visible(true);
    EXPECT_EQ(child->visibility_time(), before);
}

TEST_F(item_test, deleting_the_focused_item_gives_the_focus_to_its_parent)
{
    widget top("top", 1, true, false, true);
    auto* child = new custom_item("c", 2);
    top.insert_item(child);
    host_.set_focus(child);
    EXPECT_TRUE(top.has_focus());
    EXPECT_TRUE(child->has_focus());
    EXPECT_TRUE(child->is_focused());
    EXPECT_FALSE(top.is_focused());

    host_.hovered_ = child;
    delete child;
    EXPECT_EQ(host_.focused_item(), &top);
    EXPECT_EQ(host_.hovered_item(), nullptr);
    EXPECT_EQ(top.item_count(), 0);
}

TEST_F(item_test, queued_callbacks_of_a_deleted_item_are_dropped)
{
    auto* it = new custom_item("gone", 5);
    int calls = 0;
    it->set_callback([&calls](const event&) { ++calls; });
    it->send_rename_event();
    delete it;
    host_.deliver();
    EXPECT_EQ(calls, 0);
}

TEST_F(item_test, drops_by_id_and_by_string_id)
{
    custom_item target("target", 9);
    target.set_accept_drop(true, {100}, {"clips"});
    drag_data by_id;
    by_id.source_id = 100;
    by_id.item_id = 3;
    by_id.indices = {1, 2};
    EXPECT_TRUE(target.accepts_drop(by_id, {}));
    target.drag_enter(by_id, {4, 6});
    EXPECT_TRUE(target.is_drop_hover());
    target.drop(by_id, {4, 6});
    EXPECT_FALSE(target.is_drop_hover());

    drag_data by_name;
    by_name.source_string_id = "clips";
    target.drop(by_name, {1, 2});

    drag_data refused;
    refused.source_id = 5;
    target.drag_enter(refused, {0, 0});
    EXPECT_FALSE(target.is_drop_hover());
    target.drop(refused, {0, 0});

    const std::vector<event> events = host_.deliver();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, 0);
    EXPECT_EQ(events[0].event_type, event_drop);
    EXPECT_EQ(events[0].id, 9);
    EXPECT_EQ(events[0].caller_id, 3);
    EXPECT_EQ(events[0].i_value, 100);
    EXPECT_EQ(events[0].a_data, 4.0);
    EXPECT_EQ(events[0].b_data, 6.0);
    EXPECT_EQ(events[0].l_value, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(events[1].type, type_custom_item);
    EXPECT_EQ(events[1].s_value, "clips");
}

TEST_F(item_test, shortcuts_copy_and_paste)
{
    custom_item it("item", 11);
    it.set_string_id("panel");
    it.set_shortcuts({key_shortcut("Delete", "Global", 46, true, false, false, invalid_id, 2, false),
                      key_shortcut("Go", "Global", 71, false, false, false, 500, 2 | 4, false)});
    host_.modifiers_ = {true, false, false};
    struct key_case {
        int32_t key;
        key_state state;
        bool handled;
    };
    const key_case cases[] = {{46, key_state::pressed, true},
                              {46, key_state::repeated, false},
                              {46, key_state::released, false},
                              {71, key_state::pressed, false}};
    for (const key_case& c : cases)
        EXPECT_EQ(it.key_event(c.key, c.state), c.handled) << c.key << " " << to_code(c.state);
    host_.modifiers_ = {};
    EXPECT_TRUE(it.key_event(71, key_state::repeated));

    EXPECT_FALSE(it.key_event(key_c, key_state::pressed));
    host_.modifiers_ = {true, false, false};
    EXPECT_FALSE(it.key_event(key_c, key_state::pressed));
    it.set_copy_paste_enabled(true);
    EXPECT_TRUE(it.key_event(key_c, key_state::pressed));
    EXPECT_FALSE(it.key_event(key_c, key_state::repeated));
    EXPECT_TRUE(it.key_event(key_v, key_state::pressed));
    host_.modifiers_ = {true, false, true};
    EXPECT_FALSE(it.key_event(key_c, key_state::pressed));

    const std::vector<event> events = host_.deliver();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].event_type, event_shortcut_key);
    EXPECT_EQ(events[0].id, 11);
    EXPECT_EQ(events[0].type, type_custom_item);
    EXPECT_EQ(events[0].a_data, 1.0);
    EXPECT_EQ(events[0].string_id, "panel");
    EXPECT_EQ(events[0].event_name, "item");
    EXPECT_EQ(events[1].id, 500);
    EXPECT_EQ(events[1].type, 0);
    EXPECT_EQ(events[2].event_type, event_copy);
    EXPECT_EQ(events[3].event_type, event_paste);
}

TEST_F(item_test, an_item_with_a_callback_keeps_its_events_from_the_handlers)
{
    custom_item it("named", 3);
    it.set_previous_label("old");
    std::vector<event> received;
    it.set_callback([&received](const event& value) { received.push_back(value); });
    it.set_label("new");
    it.send_rename_event();
    EXPECT_TRUE(host_.deliver().empty());
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].event_type, event_rename);
    EXPECT_EQ(received[0].s_value, "new");
    EXPECT_EQ(received[0].s_data, "old");
}

TEST_F(item_test, text_form_round_trip_keeps_every_text)
{
    custom_item original("label", 42);
    original.set_string_id("first\n\nthird\n");
    original.set_tooltip("line one\n\nline <three> & more\n\n");
    original.set_confirmation(true, "Really?\nSecond line");
    original.set_position(3, 4);
    original.set_size(77, 33);
    original.set_colors({0.1, 0.2, 0.3, 0.4}, {1, 0.5, 0.25, 0.125});
    original.set_accept_focus(false);
    original.set_copy_paste_enabled(true);
    std::stringstream text;
    original.save(text);

    custom_item copy("", invalid_id);
    copy.load(text);
    EXPECT_TRUE(text.good());
    EXPECT_EQ(copy.id(), 42);
    EXPECT_EQ(copy.string_id(), original.string_id());
    EXPECT_EQ(copy.tooltip(), original.tooltip());
    EXPECT_EQ(copy.confirmation_message(), original.confirmation_message());
    EXPECT_EQ(copy.position(), point(3, 4));
    EXPECT_EQ(copy.size(), point(77, 33));
    EXPECT_EQ(copy.foreground_color(), original.foreground_color());
    EXPECT_EQ(copy.second_color(), original.second_color());
    EXPECT_FALSE(copy.accept_focus());
    EXPECT_TRUE(copy.auto_size());

    std::stringstream again;
    copy.save(again);
    std::stringstream first;
    original.save(first);
    EXPECT_EQ(again.str(), first.str());
}

TEST_F(item_test, text_form_reader_cases)
{
    struct read_case {
        const char* name;
        std::string text;
        int32_t id;
        int32_t policy;
        bool stream_good;
    };
    const read_case cases[] = {
        {"id only", "<item> <id> 5 </id> </item>", 5, 1, true},
        {"not an item", "<label> <id> 5 </id> </label>", 1, 1, true},
        {"unknown tag skipped", "<item> <zz> 9 </zz> <id> 6 </id> </item>", 6, 1, true},
        {"ap then pp", "<item> <ap> 0 </ap> <pp> 1 </pp> </item>", 1, 1, true},
        {"ap zero", "<item> <ap> 0 </ap> </item>", 1, 0, true},
        {"bool as word", "<item> <id> 8 </id> <en> yes </en> </item>", 8, 1, false},
    };
    for (const read_case& c : cases) {
        custom_item it("x", 1);
        std::stringstream in(c.text);
        it.load(in);
        EXPECT_EQ(it.id(), c.id) << c.name;
        EXPECT_EQ(it.position_policy(), c.policy) << c.name;
        EXPECT_EQ(!in.fail(), c.stream_good) << c.name;
        if (std::string(c.name) == "not an item") {
            std::string token;
            in >> token;
            EXPECT_EQ(token, "<label>");
        }
    }
}

TEST_F(item_test, changing_ids_after_insertion_updates_every_index)
{
    widget top("top", 1, true, false, true);
    auto* middle = new widget("middle", 2, true, false, true);
    top.insert_item(middle);
    auto* leaf = new custom_item("leaf", 3);
    middle->insert_item(leaf);
    ASSERT_EQ(top.get_item(3, 0), leaf);

    leaf->set_id(30);
    EXPECT_EQ(top.get_item(3, 0), nullptr);
    EXPECT_EQ(top.get_item(30, 0), leaf);
    EXPECT_EQ(middle->get_item(30, 0), leaf);

    auto* nameless = new custom_item("n", invalid_id);
    middle->insert_item(nameless);
    EXPECT_EQ(top.get_item(invalid_id, "tag", 0), nullptr);
    nameless->set_string_id("tag");
    EXPECT_EQ(top.get_item(invalid_id, "tag", 0), nameless);

    std::stringstream text("<item> <id> 31 </id> </item>");
    leaf->load(text);
    EXPECT_EQ(top.get_item(31, 0), leaf);
    EXPECT_EQ(top.get_item(30, 0), nullptr);
}

} // namespace
} // namespace vesk::vglui::test

#include "vesk/gl/ui/vglui/event.h"

#include "vesk/core/log_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace vesk::vglui {
namespace {

int errors_containing(const std::string& text)
{
    int count = 0;
    for (const log_entry& entry : log_manager::instance()->messages())
        if (entry.level == 2 && entry.text.find(text) != std::string::npos)
            ++count;
    return count;
}

event round_trip(const event& value, event_source source = event_source::local)
{
    const std::string text = to_text(value);
    event back(7, 7, 7);
    EXPECT_TRUE(from_text(text, back, source)) << text;
    return back;
}

event full_event()
{
    event value(13, 10100275, 42);
    value.event_type = 12;
    value.event_name = "Media list";
    value.string_id = "media_list";
    value.caller_id = 77;
    value.caller_string_id = "opener";
    value.d_value = 1.0 / 3.0;
    value.b_value = true;
    value.s_value = "C:/show/clip 01.mov";
    value.l_value = {0, -1, 2147483647, std::numeric_limits<int32_t>::min()};
    value.l_value_ids = {5};
    value.external_trigger = true;
    value.cue_trigger = true;
    value.remote_event = true;
    value.need_remote_update = true;
    value.a_data = 0.1;
    value.b_data = 1e300;
    value.c_data = -5e-324;
    value.d_data = 0.30000000000000004; // needs 17 digits
    value.s_data = "extra";
    value.mouse_state = 3;
    value.key_modifiers = {true, false, true};
    value.undo_event = std::make_unique<event>(13, 10100275, 41);
    value.redo_event = std::make_unique<event>(13, 10100275, 42);
    value.undo_event->undo_event = std::make_unique<event>(2, 1);
    value.undo_event->redo_event = std::make_unique<event>(2, 2, true);
    return value;
}

TEST(event, constructors_fill_the_value_kinds)
{
    const event plain;
    EXPECT_EQ(plain.type, 0);
    EXPECT_EQ(plain.id, -1);
    EXPECT_EQ(plain.value_type, value_none);
    EXPECT_EQ(plain.event_type, -1);
    EXPECT_EQ(plain.caller_id, -1);
    EXPECT_EQ(plain.a_data, -1.0);
    EXPECT_EQ(plain.mouse_state, -1);

    const event typed(2, 9);
    EXPECT_EQ(typed.value_type, value_real);
    EXPECT_EQ(typed.d_value, 0.0);

    const event integer(4, 9, 7);
    EXPECT_EQ(integer.value_type, value_integer);
    EXPECT_EQ(integer.i_value, 7);
    EXPECT_EQ(integer.d_value, 7.0);
    EXPECT_FALSE(integer.b_value);

    const event real(4, 9, 2.5);
    EXPECT_EQ(real.value_type, value_real);
    EXPECT_EQ(real.d_value, 2.5);
    EXPECT_EQ(real.i_value, 0);

    const event flag(3, 9, true);
    EXPECT_EQ(flag.value_type, value_boolean);
    EXPECT_TRUE(flag.b_value);
    EXPECT_EQ(flag.i_value, 1);
    EXPECT_EQ(flag.d_value, 1.0);
}

TEST(event, copies_are_deep_and_self_assignment_changes_nothing)
{
    event original = full_event();
    event copy(original);
    ASSERT_TRUE(copy.undo_event && copy.undo_event->redo_event);
    EXPECT_NE(copy.undo_event.get(), original.undo_event.get());
    EXPECT_NE(copy.undo_event->redo_event.get(), original.undo_event->redo_event.get());
    EXPECT_EQ(copy, original);
    copy.undo_event->redo_event->b_value = false;
    EXPECT_TRUE(original.undo_event->redo_event->b_value);

    event assigned;
    assigned = original;
    EXPECT_EQ(assigned, original);
    const event& same = assigned;
    assigned = same;
    EXPECT_EQ(assigned, original);
}

TEST(event, the_text_form_is_written_in_its_fixed_shape)
{
    event value(2, 5);
    value.string_id = "a";
    value.l_value = {1, -2};
    value.key_modifiers = {true, false, true};
    const std::string text = to_text(value);
    const std::string expected_start =
        "<vglui_event>\n<vglui_type>\n2 </vglui_type>\n<vglui_id>\n5 </vglui_id>\n"
        "<vglui_string_id>\na\n</vglui_string_id>\n<caller_id>\n-1 </caller_id>\n"
        "<caller_string_id>\n\n</caller_string_id>\n"
        "<vglui_value_type>\n1 </vglui_value_type>\n<vglui_d_value>\n0 </vglui_d_value>\n";
    EXPECT_EQ(text.substr(0, expected_start.size()), expected_start);
    EXPECT_NE(text.find("<vglui_l_value>\n1 -2  </vglui_l_value>\n<vglui_l_value_ids>\n </vglui_l_value_ids>\n"),
              std::string::npos);
    EXPECT_NE(text.find("<vglui_a_data>\n-1 </vglui_a_data>\n"), std::string::npos);
    EXPECT_NE(text.find("<key_modifiers_state>\n<kms>\n</cd> 1</ad> 0</sd> 1\n</kms>\n </key_modifiers_state>\n"
                        "<vglui_network_event>\n0 </vglui_network_event>\n</vglui_event>\n"),
              std::string::npos);
    EXPECT_EQ(text.find("<vglui_undo_event>"), std::string::npos);
}

TEST(event, every_event_and_every_text_reads_back_unchanged)
{
    const std::vector<std::string> texts = {
        "",
        "\n",
        "\n\n",
        "a\nb",
        "\nleading",
        "trailing\n",
        "  blanks  ",
        "tab\there",
        "carriage\r",
        "crlf\r\nline",
        "</vglui_s_value>",
        "x\n</vglui_s_value>\n<vglui_id>\n666 </vglui_id>\n<vglui_s_value>\ny",
        "</vglui_event>",
        "&amp; & &lt; < > &gt;",
        "caf\xc3\xa9 \xe2\x9c\x93",
        std::string("nul\0byte", 8),
    };
    for (const auto& text : texts) {
        event value = full_event();
        value.s_value = text;
        value.string_id = text;
        value.event_name = text;
        value.s_data = text;
        value.caller_string_id = text;
        value.undo_event->s_value = text;
        EXPECT_EQ(round_trip(value), value) << "text: " << text;
    }
    EXPECT_EQ(round_trip(event()), event());
    EXPECT_EQ(round_trip(full_event()), full_event());
}

TEST(event, a_text_holding_its_closing_tag_injects_nothing)
{
    event value(2, 5);
    value.s_value =
        "name\n</vglui_s_value>\n<vglui_id>\n666 </vglui_id>\n<vglui_network_event>\n0 </vglui_network_event>";
    const event back = round_trip(value);
    EXPECT_EQ(back.id, 5);
    EXPECT_EQ(back.s_value, value.s_value);
}

TEST(event, reals_of_every_kind_read_back_exactly_and_non_finite_ones_as_zero)
{
    for (double real : {0.1, -0.0, 1.0 / 3.0, 0.30000000000000004, 1e-310, 1.7976931348623157e308, 123456789.125}) {
        event value(4, 1, real);
        EXPECT_EQ(round_trip(value).d_value, real);
    }
    event infinite(4, 1, std::numeric_limits<double>::infinity());
    infinite.a_data = std::nan("");
    const event back = round_trip(infinite);
    EXPECT_EQ(back.d_value, 0.0);
    EXPECT_EQ(back.a_data, 0.0);
}

TEST(event, undo_data_is_written_only_as_a_pair)
{
    event value(2, 1);
    value.undo_event = std::make_unique<event>(2, 2);
    const std::string text = to_text(value);
    EXPECT_EQ(text.find("<vglui_undo_event>"), std::string::npos);
    const event back = round_trip(value);
    EXPECT_FALSE(back.undo_event);
    EXPECT_FALSE(back.redo_event);
}

TEST(event, a_stream_without_an_event_is_left_where_it_was)
{
    std::istringstream in("  <vglui_other>\n1 </vglui_other>");
    event value(5, 6, 7);
    const event before = value;
    EXPECT_FALSE(read_event(in, value));
    EXPECT_EQ(value, before);
    std::string token;
    in >> token;
    EXPECT_EQ(token, "<vglui_other>");

    std::istringstream empty("");
    EXPECT_FALSE(read_event(empty, value));
    EXPECT_EQ(value, before);
}

TEST(event, elements_in_any_order_and_unknown_elements_are_read)
{
    const std::string text =
        "<vglui_event>\n<future_tag>\n12 13 </future_tag>\n<vglui_id>\n9 </vglui_id>\n"
        "<vglui_s_value>\nhello world\n</vglui_s_value>\nstray_token\n<vglui_type>\n3 </vglui_type>\n"
        "</vglui_event>\n<next/>";
    std::istringstream in(text);
    event value(1, 1, 1);
    ASSERT_TRUE(read_event(in, value));
    EXPECT_EQ(value.type, 3);
    EXPECT_EQ(value.id, 9);
    EXPECT_EQ(value.s_value, "hello world");
    EXPECT_EQ(value.value_type, value_none); // reset to a default event first
    EXPECT_EQ(value.i_value, 0);
    std::string token;
    in >> token;
    EXPECT_EQ(token, "<next/>");
}

TEST(event, events_from_the_network_are_marked_whatever_their_text_says)
{
    event value = full_event();
    value.network_event = false;
    const std::string text = to_text(value);

    event local;
    ASSERT_TRUE(from_text(text, local));
    EXPECT_FALSE(local.network_event);

    event remote;
    ASSERT_TRUE(from_text(text, remote, event_source::network));
    EXPECT_TRUE(remote.network_event);
    ASSERT_TRUE(remote.undo_event && remote.redo_event && remote.undo_event->undo_event);
    EXPECT_TRUE(remote.undo_event->network_event);
    EXPECT_TRUE(remote.redo_event->network_event);
    EXPECT_TRUE(remote.undo_event->undo_event->network_event);
    EXPECT_TRUE(remote.undo_event->redo_event->network_event);

    // Also when the text is refused.
    event broken;
    EXPECT_FALSE(from_text("<vglui_event>\n<vglui_id>\n5 </wrong>\n", broken, event_source::network));
    EXPECT_TRUE(broken.network_event);
}

TEST(event, malformed_texts_are_refused_with_an_error)
{
    std::string deep = "<vglui_event>\n";
    std::string tail = "</vglui_event>\n";
    for (int i = 0; i < max_event_nesting + 2; ++i) {
        deep += "<vglui_undo_event>\n<vglui_event>\n";
        tail = "</vglui_event>\n</vglui_undo_event>\n" + tail;
    }
    std::string long_list = "<vglui_event>\n<vglui_l_value>\n";
    for (size_t i = 0; i <= max_event_list_length; ++i)
        long_list += "1 ";
    long_list += "</vglui_l_value>\n</vglui_event>\n";

    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"wrong closing tag", "<vglui_event>\n<vglui_id>\n5 </vglui_type>\n</vglui_event>\n"},
        {"not a number", "<vglui_event>\n<vglui_id>\nfive </vglui_id>\n</vglui_event>\n"},
        {"number too large", "<vglui_event>\n<vglui_id>\n99999999999 </vglui_id>\n</vglui_event>\n"},
        {"flag not 0 or 1", "<vglui_event>\n<vglui_b_value>\n2 </vglui_b_value>\n</vglui_event>\n"},
        {"list value not an int", "<vglui_event>\n<vglui_l_value>\n1 x </vglui_l_value>\n</vglui_event>\n"},
        {"list value too large", "<vglui_event>\n<vglui_l_value>\n4294967296 </vglui_l_value>\n</vglui_event>\n"},
        {"truncated text", "<vglui_event>\n<vglui_s_value>\nno end"},
        {"truncated list", "<vglui_event>\n<vglui_l_value>\n1 2"},
        {"truncated block", "<vglui_event>\n<vglui_id>\n5 </vglui_id>\n"},
        {"broken modifiers",
         "<vglui_event>\n<key_modifiers_state>\n<kms>\n</cd> 7</ad> 0\n</kms>\n </key_modifiers_state>\n"
         "</vglui_event>\n"},
        {"sub-event that is none", "<vglui_event>\n<vglui_undo_event>\n</vglui_undo_event>\n</vglui_event>\n"},
        {"nesting too deep", deep + tail},
        {"list too long", long_list},
    };
    for (const auto& bad : cases) {
        const int before = errors_containing("read_event : ");
        event value;
        std::istringstream in(bad.text);
        EXPECT_FALSE(read_event(in, value)) << bad.what;
        EXPECT_TRUE(in.fail()) << bad.what;
        EXPECT_EQ(errors_containing("read_event : "), before + 1) << bad.what;
    }
}

TEST(event, stream_operators_write_and_read_the_same_form)
{
    std::stringstream io;
    const event value = full_event();
    io << value << value;
    event first, second;
    io >> first >> second;
    EXPECT_EQ(first, value);
    EXPECT_EQ(second, value);
}

} // namespace
} // namespace vesk::vglui

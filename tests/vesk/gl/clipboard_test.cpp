#include "tests/support/gl_test_support.h"
#include "tests/support/test_support.h"

#include "vesk/gl/clipboard.h"
#include "vesk/gl/linux/clipboard_glfw.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sys/wait.h>

namespace vesk::gl {
namespace {

TEST(clipboard_data_test, text_contents_and_other_types)
{
    const clipboard_data text = clipboard_data::from_text("cue 12");
    EXPECT_EQ(text.type_name(), "text_type");
    ASSERT_TRUE(text.get_stream());
    EXPECT_EQ(text.get_stream()->tag(), "text_value");
    EXPECT_EQ(text.to_text(), "cue 12");

    const clipboard_data modules("graph_modules");
    EXPECT_NE(modules.data_id(), text.data_id());
    EXPECT_FALSE(modules.get_stream());
    EXPECT_EQ(modules.to_text(), "");

    // Another type carrying a text node, and a text content whose node is tagged otherwise: no text.
    clipboard_data other("keyframes copy");
    other.set_stream(xml_stream::create("text_value", "x"));
    EXPECT_EQ(other.to_text(), "");
    clipboard_data wrong_tag(clipboard_data::text_type);
    wrong_tag.set_stream(xml_stream::create("value", "x"));
    EXPECT_EQ(wrong_tag.to_text(), "");
    EXPECT_EQ(clipboard_data(clipboard_data::text_type).to_text(), "");

    // A copy keeps the id and shares the payload.
    const clipboard_data copy = text;
    EXPECT_EQ(copy.data_id(), text.data_id());
    EXPECT_EQ(copy.get_stream(), text.get_stream());
}

// The window system's clipboard: GLFW's on the test's X display.
class clipboard_test : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        clipboard::instance()->set_text_exchange(make_glfw_clipboard());
    }
};

TEST_F(clipboard_test, engine_contents_empty_the_system_clipboard_and_text_goes_through)
{
    clipboard* board = clipboard::instance();
    EXPECT_EQ(board->clipboard_format(), 0xC000u);
    const auto system = make_glfw_clipboard();

    // Text is mirrored; the next get makes a new text content of it.
    const clipboard_data text = clipboard_data::from_text("Sequence 1");
    board->set_content(text);
    EXPECT_EQ(system->get_text().value_or(""), "Sequence 1");
    const clipboard_data& got = board->get_content();
    EXPECT_EQ(got.type_name(), "text_type");
    EXPECT_EQ(got.to_text(), "Sequence 1");
    EXPECT_NE(got.data_id(), text.data_id());

    // Any other content empties the system clipboard and stays current, same id.
    clipboard_data modules("graph_modules");
    modules.set_stream(xml_stream::create("graph_modules"));
    board->set_content(modules);
    EXPECT_FALSE(system->get_text().has_value());
    EXPECT_EQ(board->get_content().data_id(), modules.data_id());
    EXPECT_EQ(board->get_content().get_stream(), modules.get_stream());

    // An empty text empties the system clipboard and puts nothing there.
    board->set_content(clipboard_data::from_text("before"));
    const clipboard_data empty = clipboard_data::from_text("");
    board->set_content(empty);
    EXPECT_FALSE(system->get_text().has_value());
    EXPECT_EQ(board->get_content().data_id(), empty.data_id());
}

TEST_F(clipboard_test, text_copied_in_another_application_becomes_the_content)
{
    // Another X client owns the clipboard with a text and serves it until it is done.
    const std::string script = "import sys, tkinter\n"
                               "root = tkinter.Tk()\n"
                               "root.withdraw()\n"
                               "root.clipboard_clear()\n"
                               "root.clipboard_append('copied elsewhere')\n"
                               "root.update()\n"
                               "print('ready', flush=True)\n"
                               "root.after(2000, root.destroy)\n"
                               "root.mainloop()\n";
    VESK_REQUIRE_TOOL(test::missing_python_module("tkinter", "python3-tk"));
    clipboard* board = clipboard::instance();
    clipboard_data modules("graph_modules");
    board->set_content(modules);

    test::temp_dir dir;
    test::write_file(dir.file("owner.py"), script);
    FILE* owner = popen(("/usr/bin/python3 " + dir.file("owner.py")).c_str(), "r");
    ASSERT_NE(owner, nullptr);
    char line[32] = {};
    const bool ready = std::fgets(line, sizeof line, owner) != nullptr && std::string(line) == "ready\n";
    const clipboard_data got = board->get_content();
    const int status = pclose(owner);
    ASSERT_TRUE(ready) << "the other application could not take the clipboard";
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(got.type_name(), "text_type");
    EXPECT_EQ(got.to_text(), "copied elsewhere");
    EXPECT_NE(got.data_id(), modules.data_id());
}

} // namespace
} // namespace vesk::gl

// End to end with real X input over the toolkit's dialogs: the vglui_dialogs_demo program opens a real GL
// window with a small table; xdotool opens the file dialog on a folder made here, enters a sub-folder with a
// double click, picks the "*.png" filter from the file-type drop-down, chooses a file and confirms it with
// Enter; answers a question box with Enter and then with Escape; edits a table cell by a double click,
// typing and Enter. The test reads the events the program prints. Keys are sent with small pauses, as a hand
// would.

#include "tests/vesk/gl/ui/vglui/e2e/e2e_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vesk::vglui {
namespace {

#ifndef VGLUI_DIALOGS_DEMO_PATH
#define VGLUI_DIALOGS_DEMO_PATH ""
#endif

// Ctrl + a letter, held over a few frames.
int dialogs_ctrl_key(char letter)
{
    return e2e::xdotool(std::string("keydown ctrl sleep 0.2 key ") + letter + " sleep 0.2 keyup ctrl sleep 0.1");
}

TEST(dialogs_e2e, file_dialog_question_box_and_table_edit_answer_real_x_input)
{
    VESK_REQUIRE_TOOL(e2e::missing_tools());
    e2e::private_x_display display;
    if (!display.problem().empty())
        GTEST_SKIP() << display.problem();
    const std::string program = VGLUI_DIALOGS_DEMO_PATH;
    ASSERT_FALSE(program.empty()) << "the build did not say where vglui_e2e::demo_process is";

    // The folder to browse: a sub-folder with pictures made by ImageMagick and text files beside them.
    ::vesk::test::temp_dir folder;
    const std::string media = folder.file("media");
    const std::string pictures = media + "/pictures";
    ASSERT_EQ(
        ::vesk::test::run_command("mkdir -p '" + pictures + "' && cd '" + pictures +
                                  "' && /usr/bin/convert -size 32x32 xc:red a.png && /usr/bin/convert -size 32x32 "
                                  "xc:green b.png && /usr/bin/convert -size 16x16 xc:blue c.png && echo one > "
                                  "notes.txt && echo two > readme.txt && echo three > ../top.txt"),
        0);
    const std::string shots = folder.file("shots");
    e2e::demo_process demo(program, {media, shots, "150"}, folder.path().string());
    ASSERT_TRUE(demo.started());
    const auto wait = std::chrono::seconds(20);
    const auto short_wait = std::chrono::milliseconds(700);
    ASSERT_NE(demo.wait_line("ready", wait), "") << demo.everything();
    ASSERT_NE(demo.wait_line("at cell:2:1 ", wait), "") << demo.everything();
    // Without a window manager the keyboard follows the pointer: it stays over the window.
    ASSERT_EQ(e2e::xdotool("mousemove 500 690"), 0);

    // 1. The file dialog. The window is mapped once the first frames are drawn; a key sent before goes to
    // the root window. A bounded loop of Ctrl+O until the dialog reports what it lists.
    std::string listed;
    for (int attempt = 0; attempt < 20 && listed.empty(); ++attempt) {
        ASSERT_EQ(dialogs_ctrl_key('o'), 0);
        listed = demo.wait_line("rows ", short_wait);
    }
    ASSERT_EQ(listed, "rows pictures,top.txt") << demo.everything();
    ASSERT_EQ(demo.wait_line("folder ", wait), "folder " + media) << demo.everything();

    // A real double click on the sub-folder opens it (retried only when nothing happened for a while).
    e2e::place where;
    std::string opened;
    for (int attempt = 0; attempt < 3 && opened.empty(); ++attempt) {
        ASSERT_TRUE(demo.find_place("row:pictures", where)) << demo.everything();
        ASSERT_EQ(e2e::xdotool("mousemove " + where.centre() + " sleep 0.2 click --repeat 2 --delay 80 1"), 0);
        opened = demo.wait_line("folder " + pictures, std::chrono::seconds(5));
    }
    ASSERT_NE(opened, "") << "the double click did not open the sub-folder\n" << demo.everything();

    // The "*.png" filter, chosen as on a drop-down: press on the file-type combo, move onto the entry,
    // release. Only the pictures stay.
    ASSERT_TRUE(demo.find_place("filetype", where)) << demo.everything();
    ASSERT_EQ(e2e::xdotool("mousemove " + where.centre() + " sleep 0.2 mousedown 1"), 0);
    const std::string entry_line = demo.wait_line("at filter1 ", wait);
    if (entry_line.empty())
        e2e::xdotool("mouseup 1");
    ASSERT_NE(entry_line, "") << "the file-type drop-down did not open\n" << demo.everything();
    ASSERT_TRUE(demo.find_place("filter1", where));
    ASSERT_EQ(e2e::xdotool("mousemove " + std::to_string(where.centre_x()) + " " + std::to_string(where.y + 2) +
                           " sleep 0.2 mousemove " + where.centre() + " sleep 0.2 mouseup 1"),
              0);
    ASSERT_NE(demo.wait_line("rows a.png,b.png,c.png", wait), "") << demo.everything();
    ASSERT_NE(demo.wait_line("folder " + pictures, wait), "") << demo.everything();

    // A click on a file puts its name into the file-name field.
    ASSERT_TRUE(demo.find_place("row:b.png", where)) << demo.everything();
    ASSERT_EQ(e2e::xdotool("mousemove " + where.centre() + " sleep 0.2 click 1"), 0);
    ASSERT_NE(demo.wait_line("name b.png", wait), "") << demo.everything();
    ASSERT_NE(demo.wait_line("folder " + pictures, wait), "") << demo.everything();

    // The dialog as the X server shows it, with the interface's own pictures taken meanwhile (those hold
    // the window's panels; a dialog is not one of them).
    ASSERT_NE(demo.wait_line("screenshot ", wait), "") << demo.everything();
    const std::string root = folder.file("file_dialog.png");
    ASSERT_EQ(
        ::vesk::test::run_command("/usr/bin/import -window root -crop 1000x720+0+0 '" + root + "' >/dev/null 2>&1"), 0);
    EXPECT_EQ(e2e::size_of(root), "1000x720");
    EXPECT_GT(e2e::colour_count(root), 50) << root;
    ASSERT_TRUE(demo.find_place("dialog", where));
    const std::string dialog_shot = folder.file("file_dialog_only.png");
    ASSERT_EQ(::vesk::test::run_command("/usr/bin/convert '" + root + "' -crop " + std::to_string(where.w) + "x" +
                                        std::to_string(where.h) + "+" + std::to_string(where.x) + "+" +
                                        std::to_string(where.y) + " +repage '" + dialog_shot + "'"),
              0);
    EXPECT_GT(e2e::colour_count(dialog_shot), 20) << dialog_shot;
    if (const char* keep = std::getenv("VGLUI_E2E_KEEP_SHOTS"); keep != nullptr && *keep != '\0') {
        ::vesk::test::run_command("cp '" + root + "' '" + std::string(keep) + "/dialogs_root.png'");
        ::vesk::test::run_command("cp '" + dialog_shot + "' '" + std::string(keep) + "/dialogs_file_dialog.png'");
        ::vesk::test::run_command("cp '" + shots + "'/*.png '" + std::string(keep) + "/' 2>/dev/null");
    }

    // Enter takes the selected file: the accept button's event carries its path, then the dialog's result.
    ASSERT_EQ(e2e::xdotool("key Return"), 0);
    const std::string accepted = demo.wait_line("event kind=0 type=2 id=311 ", wait);
    ASSERT_NE(accepted, "") << demo.everything();
    EXPECT_EQ(e2e::event_field(accepted, "text"), pictures + "/b.png") << accepted;
    EXPECT_EQ(e2e::event_field(accepted, "bvalue"), "1") << accepted;
    const std::string dialog_result = demo.wait_line("event kind=-1 type=20 id=310 ", wait);
    EXPECT_EQ(e2e::event_field(dialog_result, "ivalue"), "1") << demo.everything();

    // 2. A question box answered from the keyboard: Enter for the default answer "Save" (1), then again
    // Escape for "Cancel" (0).
    const std::pair<const char*, const char*> answers[] = {{"Return", "1"}, {"Escape", "0"}};
    for (const auto& [key, value] : answers) {
        std::string shown;
        for (int attempt = 0; attempt < 3 && shown.empty(); ++attempt) {
            ASSERT_EQ(dialogs_ctrl_key('m'), 0);
            shown = demo.wait_line("at message ", std::chrono::seconds(5));
        }
        ASSERT_NE(shown, "") << key << "\n" << demo.everything();
        ASSERT_EQ(e2e::xdotool(std::string("sleep 0.2 key ") + key), 0);
        const std::string answer = demo.wait_line("event kind=-1 type=20 id=320 ", wait);
        ASSERT_NE(answer, "") << key << "\n" << demo.everything();
        EXPECT_EQ(e2e::event_field(answer, "ivalue"), value) << key << ": " << answer;
    }

    // 3. A table cell: a real double click starts its edit, the typed text and Enter commit it as the
    // table's rename event with the old and the new text.
    ASSERT_TRUE(demo.find_place("cell:1:0", where)) << demo.everything();
    std::string editing;
    for (int attempt = 0; attempt < 3 && editing.empty(); ++attempt) {
        ASSERT_EQ(e2e::xdotool("mousemove " + where.centre() + " sleep 0.2 click --repeat 2 --delay 80 1"), 0);
        editing = demo.wait_line("editing 1 0", std::chrono::seconds(5));
    }
    ASSERT_NE(editing, "") << "the double click did not start the cell's edit\n" << demo.everything();
    ASSERT_EQ(e2e::xdotool("sleep 0.2 type --delay 60 'overture'"), 0);
    ASSERT_EQ(e2e::xdotool("sleep 0.2 key Return"), 0);
    const std::string renamed = demo.wait_line("event kind=7 type=21 id=301 ", wait);
    ASSERT_NE(renamed, "") << demo.everything();
    EXPECT_EQ(e2e::event_field(renamed, "text"), "overture") << renamed;
    EXPECT_EQ(e2e::event_field(renamed, "data"), "opening") << renamed;

    ASSERT_EQ(e2e::xdotool("mousemove 500 690"), 0);
    ASSERT_EQ(dialogs_ctrl_key('q'), 0);
    EXPECT_NE(demo.wait_line("bye", wait), "") << demo.everything();
    EXPECT_TRUE(demo.wait_exit(std::chrono::seconds(10)));
}

} // namespace
} // namespace vesk::vglui

// The application's window on real X input (the input demo on a private Xvfb, driven by xdotool with raw key
// codes, so that the left and right modifier keys are exactly the ones pressed): one path for every key and
// click, a shortcut firing once per press however often the key repeats, an entry and its shortcut raising
// the same one identifier, and the lock and sleep combinations taking the left Alt and left Shift only.

#include "tests/support/test_support.h"
#include "tests/vesk/gl/ui/vglui/e2e/e2e_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

namespace sorvel {
namespace {

namespace e2e = vesk::vglui::e2e;
using namespace std::chrono_literals;

// X key codes of the private server's keyboard (its default "pc105" map).
constexpr const char* left_chord_down = "37 64 50"; // Control_L Alt_L Shift_L
constexpr const char* left_chord_up = "50 64 37";
constexpr const char* right_chord_down = "105 108 62"; // Control_R Alt_R Shift_R
constexpr const char* right_chord_up = "62 108 105";
constexpr const char* f1 = "67";
constexpr const char* f11 = "95";
constexpr const char* f12 = "96";
constexpr const char* entry_line = "event 130005501"; // "Show Help Menu": the entry's and F1's identifier
constexpr auto quiet = 600ms;                         // how long "nothing more arrived" is watched for

class input_e2e_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        VESK_REQUIRE_TOOL(e2e::missing_tools());
        display_ = std::make_unique<e2e::private_x_display>();
        ASSERT_TRUE(display_->problem().empty()) << display_->problem();
    }
    void TearDown() override
    {
        if (demo_) {
            std::ofstream(folder_.file("stop")) << "stop\n";
            demo_->wait_exit(10s);
            demo_.reset();
        }
        display_.reset();
    }

    // Starts the demo and gives its window the keyboard; the entry's place.
    e2e::place start(const std::vector<std::string>& arguments)
    {
        demo_ = std::make_unique<e2e::demo_process>(SORVEL_INPUT_DEMO, arguments, folder_.path().string());
        EXPECT_FALSE(demo_->wait_line("ready", 60s).empty()) << demo_->everything();
        e2e::place entry;
        EXPECT_TRUE(demo_->find_place("entry", entry)) << demo_->everything();
        const std::string id = vesk::test::command_output("xdotool search --name '^Sorvel$' | head -1");
        EXPECT_EQ(e2e::xdotool("windowfocus --sync " + id), 0);
        return entry;
    }
    void keys(const std::string& arguments) { EXPECT_EQ(e2e::xdotool(arguments), 0) << arguments; }
    std::string next(const std::string& prefix, std::chrono::milliseconds limit = 10s)
    {
        return demo_->wait_line(prefix, limit);
    }

    vesk::test::temp_dir folder_;
    std::unique_ptr<e2e::private_x_display> display_;
    std::unique_ptr<e2e::demo_process> demo_;
};

TEST_F(input_e2e_test, a_press_fires_once_and_an_entry_and_its_shortcut_raise_one_id_even_with_the_layer_dispatch)
{
    // The window layer's own dispatch is installed too: the window must still hand each input on once.
    const e2e::place entry = start({"--window-layer-dispatch"});
    ASSERT_FALSE(HasFailure());
    keys("mousemove " + entry.centre() + " click 1");
    EXPECT_EQ(next(entry_line), "event 130005501 0");
    EXPECT_EQ(next(entry_line, quiet), "") << "the click arrived twice";

    // F1 held: the window system repeats the press; the shortcut fires for the first one only.
    keys(std::string("keydown ") + f1 + " keydown " + f1 + " keydown " + f1 + " keydown " + f1 + " keyup " + f1);
    EXPECT_EQ(next(entry_line), "event 130005501 112");
    EXPECT_EQ(next(entry_line, quiet), "") << "a held key fired again";
    // The next press fires again.
    keys(std::string("key ") + f1);
    EXPECT_EQ(next(entry_line), "event 130005501 112");
    EXPECT_EQ(next(entry_line, quiet), "");
}

TEST_F(input_e2e_test, lock_and_sleep_take_ctrl_with_the_left_alt_and_left_shift_only)
{
    const e2e::place entry = start({});
    ASSERT_FALSE(HasFailure());
    auto chord = [this](bool left, const char* key) {
        keys(std::string("keydown ") + (left ? left_chord_down : right_chord_down) + " " + key + " keyup " + key + " " +
             (left ? left_chord_up : right_chord_up));
    };
    chord(false, f11);
    chord(false, f12);
    EXPECT_EQ(next("lock", quiet), "") << "the right-hand keys changed the lock";

    chord(true, f11);
    EXPECT_EQ(next("lock"), "lock 2");
    // Locked: keys, clicks and the sleep combination are dropped; the right-hand keys do not unlock.
    keys(std::string("key ") + f1);
    keys("mousemove " + entry.centre() + " click 1");
    chord(true, f12);
    chord(false, f11);
    EXPECT_EQ(next("event", quiet), "");
    chord(true, f11);
    EXPECT_EQ(next("lock"), "lock 0");

    chord(true, f12);
    EXPECT_EQ(next("lock"), "lock 1");
    // Asleep: the same is dropped; F12 wakes, F11 locks.
    keys(std::string("key ") + f1);
    keys("mousemove " + entry.centre() + " click 1");
    chord(false, f12);
    EXPECT_EQ(next(entry_line, quiet), "");
    EXPECT_EQ(next("lock", quiet), "");
    chord(true, f12);
    EXPECT_EQ(next("lock"), "lock 0");
    chord(true, f12);
    EXPECT_EQ(next("lock"), "lock 1");
    chord(true, f11);
    EXPECT_EQ(next("lock"), "lock 2");
    chord(true, f11);
    EXPECT_EQ(next("lock"), "lock 0");
    // Awake again: the shortcut works.
    keys(std::string("key ") + f1);
    EXPECT_EQ(next(entry_line), "event 130005501 112");
}

} // namespace
} // namespace sorvel

// The message-box confirmation presenters when no interface runs: a confirming button or combo driven by a
// stand-in host is refused, and asking must neither create an interface nor leave a box behind for the
// next one.

#include "tests/vesk/gl/ui/vglui/item_host_fixture.h"
#include "vesk/gl/ui/vglui/button.h"
#include "vesk/gl/ui/vglui/combo.h"
#include "vesk/gl/ui/vglui/message_box.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"

#include <gtest/gtest.h>

#include <functional>

namespace vesk::vglui {
namespace {

class message_box_confirmations_test : public test::vglui_fixture {
protected:
    void SetUp() override
    {
        test::vglui_fixture::SetUp();
        if (IsSkipped())
            return;
        if (vglui_interface::exists())
            vglui_interface::destroy();
        item_host::install(&host_);
        install_confirmation_presenters();
    }
};

TEST_F(message_box_confirmations_test, without_an_interface_nothing_is_asked_nor_created)
{
    button confirming_button("delete", 9);
    confirming_button.set_size(40, 20);
    confirming_button.set_ask_confirmation(true);
    confirming_button.set_confirmation_message("?");
    combo confirming_combo("choose", 12);
    confirming_combo.set_size(100, 18);
    confirming_combo.insert_item({"a", 1});
    confirming_combo.insert_item({"b", 2});
    confirming_combo.set_selected_index(0);
    confirming_combo.set_confirmation(true, "?");

    struct step {
        const char* what;
        std::function<void()> act;
    };
    const step steps[] = {
        {"button click",
         [&] {
             confirming_button.mouse_event(mouse(mouse_state::press, {5, 5}, {5, 5}));
             confirming_button.mouse_event(mouse(mouse_state::release, {5, 5}, {5, 5}));
         }},
        {"combo step", [&] { confirming_combo.key_event(combo::key_down, key_state::pressed); }},
    };
    for (const step& s : steps) {
        s.act();
        EXPECT_FALSE(vglui_interface::exists()) << s.what;
        EXPECT_EQ(&item_host::current(), static_cast<item_host*>(&host_)) << s.what;
        EXPECT_TRUE(host_.deliver().empty()) << s.what;
    }
    EXPECT_EQ(confirming_combo.selected_index(), 0);
}

} // namespace
} // namespace vesk::vglui

#include "tests/support/gl_test_support.h"
#include "tests/support/log_mark.h"

#include "vesk/media/fx/cdl_fx.h"
#include "vesk/media/fx/fx_registration.h"
#include "vesk/media/fx/light_fx_factory.h"
#include "vesk/media/fx/stack_fx.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace vesk::media::fx {
namespace {

// A member with a text parameter and a slider, in the short form of the base.
class note_fx : public light_fx {
public:
    note_fx() : light_fx("note probe", "note_fx", 1)
    {
        add_parameter(0, "level", 2, 0.5, 0, 1);
        add_parameter(1, "note", 3, 0, 0, 0);
    }
    void create_resources() override {}
    void release_resources() override {}
    void render(int32_t, int32_t) override {}
};

class stack_fx_xml_test : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        register_builtin_fx();
        light_fx_factory::instance().register_fx(
            "note probe", [] { return std::make_unique<note_fx>(); }, fx_type_misc);
    }
};

std::string save(const stack_fx& stack)
{
    std::ostringstream out;
    stack.save_xml(out);
    return out.str();
}

// One <stack_fx_iter_v2> of a note member.
std::string note_member(const std::string& name, int base_id, int active, double level)
{
    std::ostringstream text;
    text << "\n<stack_fx_iter_v2>\n<fx_name>\n"
         << name << "\n</fx_name>\n<fx_base_id>\n"
         << base_id << "\n</fx_base_id>\n<fx_active>\n"
         << active << "\n</fx_active>\n<note_fx>\nlevel " << level << "\nnote \nfrom the file\n</note_fx>\n"
         << "\n</stack_fx_iter_v2>\n";
    return text.str();
}

TEST_F(stack_fx_xml_test, a_saved_stack_reads_back_whole)
{
    stack_fx stack;
    auto* cdl = stack.add_fx("asc_cdl_fx");
    auto* second_cdl = stack.add_fx("asc_cdl_fx");
    stack.add_fx("note probe");
    auto* inner = dynamic_cast<stack_fx*>(stack.add_fx("stack fx"));
    ASSERT_NE(cdl, nullptr);
    ASSERT_NE(inner, nullptr);
    inner->add_fx("note probe");
    inner->set_parameter(520, 0.125, true);
    // The colour list's "R", "G" and "B" repeat in each group: each keeps its own value.
    for (int k = 0; k < 3; ++k) {
        cdl->set_parameter(asc_cdl_fx::slope_r + k, 1.5 + k, false);
        cdl->set_parameter(asc_cdl_fx::offset_r + k, 0.1 * (k + 1), false);
        cdl->set_parameter(asc_cdl_fx::power_r + k, 0.5 + 0.25 * k, true);
        second_cdl->set_parameter(asc_cdl_fx::power_r + k, 2.0 - 0.5 * k, true);
    }
    stack.set_parameter(720, 0.75, true);
    stack.fx_at(2)->set_parameter_text(1, "  blank-led text", true);
    stack.set_fx_active(1, false);
    stack.set_selected_index(2);
    stack.set_is_volumetric(true);
    const std::string first = save(stack);

    stack_fx loaded;
    loaded.set_base_item_id(20531000);
    std::istringstream in(first + "<next_element>\n");
    loaded.load_xml(in);
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "<next_element>");
    EXPECT_EQ(save(loaded), first);
    ASSERT_EQ(loaded.size(), 4u);
    EXPECT_FALSE(loaded.fx_active_at(1));
    EXPECT_TRUE(loaded.fx_active_at(2));
    EXPECT_EQ(loaded.selected_index(), 2);
    EXPECT_EQ(loaded.next_fx_base_id(), 920);
    EXPECT_TRUE(loaded.is_volumetric());
    EXPECT_EQ(loaded.get_num_inputs(), 1);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(loaded.get_parameter(520 + asc_cdl_fx::slope_r + k).value, 1.5 + k);
        EXPECT_DOUBLE_EQ(loaded.get_parameter(520 + asc_cdl_fx::offset_r + k).value, 0.1 * (k + 1));
        EXPECT_EQ(loaded.get_parameter(520 + asc_cdl_fx::power_r + k).value, 0.5 + 0.25 * k);
        EXPECT_EQ(loaded.get_parameter(620 + asc_cdl_fx::power_r + k).value, 2.0 - 0.5 * k);
    }
    EXPECT_EQ(loaded.get_parameter(720).value, 0.75);
    EXPECT_EQ(loaded.get_parameter(721).s_value, "  blank-led text");
    auto* loaded_inner = dynamic_cast<stack_fx*>(loaded.fx_at(3));
    ASSERT_NE(loaded_inner, nullptr);
    EXPECT_EQ(loaded_inner->get_parameter(520).value, 0.125);
    for (size_t i = 0; i < loaded.size(); ++i)
        EXPECT_EQ(loaded.fx_at(i)->get_base_item_id(), 20531000) << i;

    // The copy a clip makes is the same stack.
    EXPECT_EQ(save(*loaded.clone()), first);
}

// Damaged and older stacks: what loads, which ids the members end with, the selection and the next id.
TEST_F(stack_fx_xml_test, damaged_and_older_stacks_are_repaired)
{
    struct repair_case {
        const char* what;
        std::string body;
        std::vector<int32_t> base_ids;
        int32_t next_id;
        int32_t selected;
        size_t unknown_logs;
    };
    const std::string legacy_member = "\n<stack_fx_iter>\n<fx_name>\nnote probe\n</fx_name>\n<note_fx>\nlevel 0.25\n"
                                      "note \n\n</note_fx>\n</stack_fx_iter>\n";
    const std::vector<repair_case> cases = {
        {"an id below 520 and a repeated one",
         note_member("note probe", 620, 1, 0.1) + note_member("note probe", 320, 1, 0.2) +
             note_member("note probe", 620, 1, 0.3) +
             "<selected_index>\n0\n</selected_index>\n<next_fx_base_id>\n720\n</next_fx_base_id>\n",
         {620, 720, 820},
         920,
         0,
         0},
        {"the same without a next id",
         note_member("note probe", 620, 1, 0.1) + note_member("note probe", 320, 1, 0.2) +
             note_member("note probe", 620, 1, 0.3),
         {620, 720, 820},
         920,
         -1,
         0},
        {"two members at 520",
         note_member("note probe", 520, 1, 0.1) + note_member("note probe", 520, 0, 0.2),
         {520, 620},
         720,
         -1,
         0},
        {"three older members",
         legacy_member + legacy_member + "<current_fx>\n<note_fx>\n</note_fx>\n</current_fx>\n" + legacy_member,
         {520, 620, 720},
         820,
         2,
         0},
        {"an id past the usable range",
         note_member("note probe", 2147483600, 1, 0.1) + note_member("note probe", 520, 1, 0.2) +
             "<next_fx_base_id>\n2147483000\n</next_fx_base_id>\n",
         {520, 620},
         720,
         -1,
         0},
        {"an unknown effect between two known ones",
         note_member("note probe", 520, 1, 0.1) + note_member("no such effect", 620, 1, 0.2) +
             note_member("note probe", 720, 1, 0.3),
         {520, 720},
         820,
         -1,
         1},
        {"a name split by two blanks", note_member("note  probe", 520, 1, 0.1), {520}, 620, -1, 0},
        {"a stream that ends inside a member",
         note_member("note probe", 620, 1, 0.1) + note_member("note probe", 620, 1, 0.2).substr(0, 60),
         {620, 720},
         820,
         -1,
         0},
    };
    for (const repair_case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool truncated = std::string(c.what).find("ends inside") != std::string::npos;
        std::istringstream in("<stack_fx>\n" + c.body +
                              (truncated ? "" : "<is_volumetric>\n0\n</is_volumetric>\n\n</stack_fx>\n"));
        const test::log_mark mark;
        stack_fx stack;
        stack.load_xml(in);
        ASSERT_EQ(stack.size(), c.base_ids.size());
        for (size_t i = 0; i < c.base_ids.size(); ++i) {
            EXPECT_EQ(stack.fx_base_id_at(i), c.base_ids[i]) << i;
            // A member's parameters follow its (repaired) base id.
            EXPECT_EQ(stack.get_parameter(c.base_ids[i]).name, "level") << i;
            EXPECT_EQ(stack.get_parameter(c.base_ids[i]).value, stack.fx_at(i)->get_parameter(0).value) << i;
        }
        EXPECT_EQ(stack.next_fx_base_id(), c.next_id);
        EXPECT_EQ(stack.selected_index(), c.selected);
        EXPECT_EQ(mark.count_containing("Cannot create fx with name : no such effect."), c.unknown_logs);
    }

    // The members around the unknown one kept their own values.
    std::istringstream in("<stack_fx>\n" + note_member("note probe", 520, 1, 0.1) +
                          note_member("no such effect", 620, 1, 0.2) + note_member("note probe", 720, 0, 0.3) +
                          "\n</stack_fx>\n");
    stack_fx stack;
    stack.load_xml(in);
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_EQ(stack.get_parameter(520).value, 0.1);
    EXPECT_EQ(stack.get_parameter(720).value, 0.3);
    EXPECT_FALSE(stack.fx_active_at(1));
    EXPECT_EQ(stack.get_parameter(721).s_value, "from the file");
}

TEST_F(stack_fx_xml_test, another_element_leaves_the_stack_and_the_stream_as_they_were)
{
    stack_fx stack;
    stack.add_fx("note probe");
    stack.set_selected_index(0);
    const std::string before = save(stack);
    std::istringstream in("  <other_fx>\n<stack_fx>\n</stack_fx>\n");
    stack.load_xml(in);
    EXPECT_EQ(save(stack), before);
    EXPECT_EQ(in.tellg(), 0);
    std::string token;
    in >> token;
    EXPECT_EQ(token, "<other_fx>");

    // A null stack leaves the stream alone too.
    std::istringstream untouched("<stack_fx>\n</stack_fx>\n");
    untouched >> static_cast<stack_fx*>(nullptr);
    EXPECT_EQ(untouched.tellg(), 0);
}

} // namespace
} // namespace vesk::media::fx

// The presets' text form <spi> (with <ssk> and <sakd>): written, read and written again identically; names
// that would end their own element travel escaped; older files (raw names, the <ssk_data_iter> entries) read;
// damaged text ends without hanging and leaves at least one preset; the selection text.

#include "vesk/sg/scene_graph.h"
#include "vesk/sg/scene_preset.h"

#include "tests/support/log_mark.h"
#include "tests/support/test_support.h"
#include "tests/support/well_known_folders.h"
#include "tests/vesk/sg/edit_scene_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace vesk::sg {
namespace {

[[maybe_unused]] const ::testing::Environment* const folders =
    ::testing::AddGlobalTestEnvironment(new vesk::test::well_known_folders);

using test_scene::add;
using vesk::test::log_mark;

std::string written(const sg_animation_key_interface& presets)
{
    std::ostringstream out;
    presets.write_xml(out);
    return out.str();
}

void read_text(sg_animation_key_interface& presets, const std::string& text)
{
    std::istringstream in(text);
    presets.read_xml(in);
}

// Presets away from every default, with the given names.
void fill(sg_animation_key_interface& presets, const std::string& preset_name, const std::string& other_name)
{
    presets.pfod = 1.25;
    presets.pfid = 0.1;
    presets.pbd = 3.0;
    presets.caci = 7;
    presets.auto_save_locked = true;
    presets.new_preset_name = other_name;
    presets.get_blending_interface().options.blending_type = 8;
    presets.get_preset(0)->name = preset_name;
    sg_animation_key_data entry(4, 2, 9);
    entry.bpd.alpha_gamma_new = 1.9;
    entry.bpd.black_level = 0.015;
    entry.spd = "<dravo_preset_data> <id> 3 </id> </dravo_preset_data>";
    presets.get_preset(0)->add_entry(entry);
    presets.get_preset(0)->add_entry(sg_animation_key_data(5, 1, -1));
    presets.add_preset(other_name);
    presets.set_current_preset_id(0);
}

TEST(preset_xml, written_read_and_written_again_is_identical_for_names_that_look_like_markup)
{
    const std::string names[] = {
        "Act 1", "</ssk_name>", "a < b & c > d", "two\nlines", "</new_preset_name>\n<pfod>\n9", "  padded  ",
    };
    const char* source = std::getenv("VESK_SOURCE_DIR");
    const std::string tokens_script = std::string(source ? source : ".") + "/tests/vesk/sg/xml_tokens.py";
    test::temp_dir dir;
    for (const std::string& name : names) {
        scene_graph scene;
        sg_animation_key_interface& presets = scene.get_animation_key_interface();
        fill(presets, name, name + " 2");
        const std::string text = written(presets);

        scene_graph other;
        sg_animation_key_interface& back = other.get_animation_key_interface();
        read_text(back, text);
        ASSERT_EQ(back.get_preset_count(), 2) << name;
        EXPECT_EQ(back.get_preset(0)->name, name);
        EXPECT_EQ(back.get_preset(1)->name, name + " 2");
        EXPECT_EQ(back.new_preset_name, name + " 2");
        EXPECT_EQ(back.get_current_preset_id(), 0);
        EXPECT_EQ(back.pfod, 1.25);
        EXPECT_EQ(back.pbd, 3.0);
        EXPECT_EQ(back.caci, 7u);
        EXPECT_TRUE(back.auto_save_locked);
        EXPECT_EQ(back.get_blending_interface().options.blending_type, 8);
        const sg_animation_key_data* entry = back.get_preset(0)->find_entry(4);
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry->primitive_animation_key_id, 2);
        EXPECT_EQ(entry->fix_preset_id, 9);
        EXPECT_EQ(entry->bpd, presets.get_preset(0)->find_entry(4)->bpd);
        EXPECT_EQ(entry->spd, "<dravo_preset_data> <id> 3 </id> </dravo_preset_data>");
        EXPECT_EQ(written(back), text) << name;

        const std::string path = dir.file("spi.txt");
        test::write_file(path, text);
        EXPECT_EQ(test::run_command("/usr/bin/python3 " + tokens_script + " " + path + " >/dev/null"), 0)
            << name << "\n"
            << text;
    }
}

TEST(preset_xml, older_files_with_raw_names_and_the_first_entry_form_read)
{
    const std::string legacy = " <spi>\n  <cur> 3 </cur> \n"
                               "<spi_sp_iter>\n<ssk>\n<ssk_name>\nAct 1 & 2 <live>\n</ssk_name>\n"
                               "<ssk_id>\n3\n</ssk_id>\n"
                               "<ssk_data_iter>\n<sskd_sg_id>\n12\n</sskd_sg_id>\n"
                               "<sskd_primitive_animation_key_id>\n4\n</sskd_primitive_animation_key_id>\n"
                               "<sskd_fix_preset_id>\n2\n</sskd_fix_preset_id>\n"
                               "<sskd_spd>\n<x> 1 </x>\n</sskd_spd>\n</ssk_data_iter>\n"
                               "</ssk>\n</spi_sp_iter>\n</spi>";
    const std::string current = " <spi>\n  <cur> 3 </cur> \n"
                                "<spi_sp_iter>\n<ssk>\n<ssk_name>\nAct 1 &amp; 2 &lt;live&gt;\n</ssk_name>\n"
                                "<ssk_id>\n3\n</ssk_id>\n<sak_data_iter_v2>\n<sakd>\n<sg_id>\n12\n</sg_id>\n"
                                "<primitive_animation_key_id>\n4\n</primitive_animation_key_id>\n"
                                "<fix_preset_id>\n2\n</fix_preset_id>\n<spd>\n<x> 1 </x>\n</spd>\n</sakd>\n"
                                "</sak_data_iter_v2>\n</ssk>\n</spi_sp_iter>\n</spi>";
    scene_graph a;
    scene_graph b;
    log_mark mark;
    read_text(a.get_animation_key_interface(), legacy);
    read_text(b.get_animation_key_interface(), current);
    EXPECT_FALSE(mark.any_containing("expected"));
    for (scene_graph* scene : {&a, &b}) {
        sg_animation_key_interface& presets = scene->get_animation_key_interface();
        ASSERT_EQ(presets.get_preset_count(), 1);
        const scene_preset* preset = presets.get_current_preset();
        ASSERT_NE(preset, nullptr);
        EXPECT_EQ(preset->name, "Act 1 & 2 <live>");
        ASSERT_EQ(preset->entries.size(), 1u);
        EXPECT_EQ(preset->entries[0].sg_id, 12);
        EXPECT_EQ(preset->entries[0].primitive_animation_key_id, 4);
        EXPECT_EQ(preset->entries[0].fix_preset_id, 2);
        EXPECT_EQ(preset->entries[0].spd, "<x> 1 </x>");
    }
    EXPECT_EQ(written(a.get_animation_key_interface()), written(b.get_animation_key_interface()));
}

TEST(preset_xml, missing_elements_damaged_and_cut_text)
{
    // Not an <spi>: the stream stays where it was and the presets are unchanged.
    {
        scene_graph scene;
        sg_animation_key_interface& presets = scene.get_animation_key_interface();
        presets.add_preset("kept");
        std::istringstream in("<ssk> <ssk_id> 4 </ssk_id> </ssk>");
        presets.read_xml(in);
        EXPECT_EQ(in.tellg(), 0);
        EXPECT_EQ(presets.get_preset_count(), 2);
    }
    // An <spi> without presets still leaves one; an empty name line reads as "no name".
    {
        scene_graph scene;
        sg_animation_key_interface& presets = scene.get_animation_key_interface();
        read_text(presets, " <spi>\n <cur> 5 </cur> \n</spi>");
        EXPECT_EQ(presets.get_preset_count(), 1);
        read_text(presets, "<spi>\n<spi_sp_iter>\n<ssk>\n<ssk_name>\n\n</ssk_name>\n</ssk>\n</spi_sp_iter>\n</spi>");
        ASSERT_EQ(presets.get_preset_count(), 1);
        EXPECT_EQ(presets.get_preset(0)->name, "no name");
    }
    // Every cut of a full text ends, reports what is missing and leaves at least one preset.
    scene_graph full;
    fill(full.get_animation_key_interface(), "Act </ssk>", "second");
    const std::string text = written(full.get_animation_key_interface());
    int reported = 0;
    const size_t step = text.size() / 29 + 1;
    for (size_t cut = 6; cut < text.size(); cut += step) {
        scene_graph scene;
        sg_animation_key_interface& presets = scene.get_animation_key_interface();
        log_mark mark;
        read_text(presets, text.substr(0, cut));
        EXPECT_GE(presets.get_preset_count(), 1) << cut;
        reported += mark.any_containing("</spi>") ? 1 : 0;
    }
    EXPECT_GT(reported, 0);
}

TEST(preset_xml, rereading_a_preset_keeps_the_masks_of_unchanged_entries)
{
    scene_preset preset;
    preset.entries = {sg_animation_key_data(1, 1, -1), sg_animation_key_data(2, 1, -1)};
    preset.entries[0].mask = std::make_shared<gl::texture_rectangle>();
    preset.entries[1].mask = std::make_shared<gl::texture_rectangle>();
    const auto kept = preset.entries[0].mask;
    std::ostringstream out;
    preset.write_xml(out);
    std::string text = out.str();
    // Entry 2 now names another key: its mask belongs to that other key's state.
    const size_t second = text.rfind("<primitive_animation_key_id>\n1");
    text.replace(second, std::string("<primitive_animation_key_id>\n1").size(), "<primitive_animation_key_id>\n3");
    std::istringstream in(text);
    preset.read_xml(in);
    ASSERT_EQ(preset.entries.size(), 2u);
    EXPECT_EQ(preset.entries[0].mask, kept);
    EXPECT_EQ(preset.entries[1].mask, nullptr);
}

TEST(preset_xml, the_selection_text_names_the_primitives_found)
{
    scene_graph scene;
    sg_animation_key_interface& presets = scene.get_animation_key_interface();
    add(scene, null_primitive_type, "One");
    primitive* two = add(scene, null_primitive_type, "Two");
    primitive* three = add(scene, null_primitive_type, "Three");
    scene.clear_selection();
    two->sel = true;
    three->sel_anim = true;
    EXPECT_EQ(presets.make_selection_text("", false), "<selection> 2 </selection>\n");
    EXPECT_EQ(presets.make_selection_text("note", true),
              "<selection> 3 </selection>\n<user_data>\nnote\n</user_data>\n");

    std::string user_data = "stale";
    const std::vector<primitive*> found = presets.read_selection("<selection> 3 7 x -1 </selection>\n", user_data);
    EXPECT_EQ(found, (std::vector<primitive*>{three}));
    EXPECT_EQ(user_data, "");
    presets.read_selection("<selection> 2 </selection>\n<user_data>\nfirst line\nsecond\n</user_data>\n", user_data);
    EXPECT_EQ(user_data, "first line\nsecond");
}

} // namespace
} // namespace vesk::sg

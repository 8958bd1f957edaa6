#include "tests/vesk/show/show_test_support.h"
#include "tests/vesk/show/state_test_support.h"

#include "vesk/show/sequence_xml.h"
#include "vesk/show/show_ids.h"
#include "vesk/show/show_xml.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

namespace vesk::show {
namespace {

using test::seconds;
using test::show_fixture;

std::string saved(show_interface& show)
{
    std::ostringstream out;
    write_show_interface(out, show);
    return out.str();
}

// Two sequences, the first with three layers (clips on two), a region, a second screen and changed settings.
struct show_document : show_fixture {
    show_document()
    {
        first().name = "Opening night";
        layer* back = add_layer("back plate");
        add_layer("front");
        add_clip(back, 1.0, 0, 4.0);
        add_clip(back, 6.0, 0, 2.0);
        master().regions.push_back(time_region{"intro part", seconds(0), seconds(5), 3});
        master().next_region_id = 4;
        sub_sequence* side = first().create_sub_sequence(2);
        side->name = "";
        first().resolutions[-1] = {1280.0, 720.0};
        first().duration = seconds(90);
        show.data().sequences.add_sequence();
        show.data().sequences.cross_fade_time = 1.25;
        show.data().sequences.cross_fade_enabled = true;
        show.data().sequences.set_current_sequence_id(first().id);
        show.data().layer_height = 22;
        show.data().default_clip_colors[3] = {0.25, 0.5, 0.75, 1.0};
        show.data().sequence_show_time = seconds(600);
        show.data().are_clip_icons_enabled = false;
        show.data().time_codes->create_input();
        show.data().default_media_volume = 0.5;
    }
};

TEST_F(show_document, save_load_save_gives_the_same_text)
{
    const std::string text = saved(show);
    show_interface loaded;
    std::istringstream in(text + "<after>");
    ASSERT_TRUE(read_show_interface(in, loaded));
    EXPECT_EQ(test::rest_of(in), "\n<after>");
    EXPECT_EQ(saved(loaded), text);

    const sequence_interface& sequences = loaded.data().sequences;
    ASSERT_EQ(sequences.sequences.size(), 2u);
    const sequence& opening = *sequences.sequences.front();
    EXPECT_EQ(opening.name, "Opening night");
    EXPECT_EQ(sequences.current_sequence_id, opening.id);
    ASSERT_EQ(opening.sub_sequences.size(), 2u);
    EXPECT_EQ(opening.sub_sequences[0]->layers.size(), 3u);
    EXPECT_EQ(opening.sub_sequences[0]->layers[1]->containers.size(), 2u);
    EXPECT_EQ(opening.sub_sequences[1]->name, "");
    EXPECT_EQ(opening.resolutions.at(-1), std::make_pair(1280.0, 720.0));
    EXPECT_EQ(opening.duration.milliseconds(), 90000);
    EXPECT_EQ(loaded.data().layer_height, 22);
    EXPECT_EQ(loaded.data().default_clip_colors[3], (clip_color{0.25, 0.5, 0.75, 1.0}));
    EXPECT_FALSE(loaded.data().are_clip_icons_enabled);
    EXPECT_EQ(sequences.cross_fade_time, 1.25);

    // Loading the one-sequence text of a new show into this one drops the second sequence.
    show_interface fresh;
    std::istringstream smaller(saved(fresh));
    ASSERT_TRUE(read_show_interface(smaller, loaded));
    EXPECT_EQ(loaded.data().sequences.sequences.size(), 1u);
}

TEST_F(show_fixture, older_layouts_read)
{
    // One screen per sequence (<sequence_list>), the older layer list that keeps the first layer, no mark of
    // the current id scheme (so every id is renumbered), <canvas> for the preview windows, unknown elements.
    const std::string text = "<show_interface>\n<canvas>\n</canvas>\n<unknown_module> 7 <x> </unknown_module>\n"
                             "<show_sequence_interface>\n<sequence_interface>\n"
                             "<next_generate_sequence_id> 9 </next_generate_sequence_id>\n"
                             "<current_sequence_id> 4 </current_sequence_id>\n<sequence_list>\n"
                             "<sequence_list_iter>\n<sequence>\n<sequence_name>\nold one\n</sequence_name>\n"
                             "<sequence_id>\n-3\n</sequence_id>\n<sequence_layer_list>\n"
                             "<sequence_layer_list_iter>\n<layer>\n<name>\nextra\n</name>\n<id>\n77\n</id>\n"
                             "</layer>\n</sequence_layer_list_iter>\n</sequence_layer_list>\n</sequence>\n"
                             "</sequence_list_iter>\n</sequence_list>\n</sequence_interface>\n"
                             "</show_sequence_interface>\n<si_layer_height>\n30</si_layer_height>\n"
                             "</show_interface>\n";
    std::istringstream in(text);
    ASSERT_TRUE(read_show_interface(in, show));
    ASSERT_EQ(show.data().sequences.sequences.size(), 1u);
    sequence& only = first();
    EXPECT_EQ(only.name, "old one");
    ASSERT_EQ(only.sub_sequences.size(), 1u);
    EXPECT_EQ(master().screen_id, -1);
    ASSERT_EQ(master().layers.size(), 2u);
    EXPECT_EQ(master().layers[0]->name, "old one");
    EXPECT_EQ(master().layers[1]->name, "extra");
    // Renumbered from fresh counters: sub-sequence 1, layers 1 and 2.
    EXPECT_EQ(master().id, 1);
    EXPECT_EQ(master().layers[0]->id, 1);
    EXPECT_EQ(master().layers[1]->id, 2);
    EXPECT_EQ(show.data().layer_height, 30);
    EXPECT_EQ(show.data().sequences.current_sequence_id, only.id);

    // An older sequence entry keeps the master canvas inside <ssd_map_iter>.
    std::istringstream ssd("<ssd>\n<ssd_size>\n1\n</ssd_size>\n<ssd_map_iter>\n-1\n<seq_width> 1280 </seq_width>\n"
                           "<seq_height> 720 </seq_height>\n<sequence>\n</sequence>\n</ssd_map_iter>\n"
                           "<duration>\n<time>\n<usec> 0 </usec>\n</time>\n</duration>\n</ssd>\n");
    read_sequence(ssd, only);
    EXPECT_EQ(only.resolutions.at(-1), std::make_pair(1280.0, 720.0));
    // A duration of 0 frames takes the show's fallback.
    EXPECT_EQ(only.duration, show.data().max_show_time);
}

// A damaged document leaves the show as it was: not half the settings, not the sequences it did not reach.
TEST_F(show_document, a_damaged_document_is_reported_and_the_previous_show_kept)
{
    show_interface other;
    other.data().layer_height = 40;
    other.data().sequences.sequences.front()->name = "Replacement";
    const std::string good = saved(other);
    const std::string before = saved(show);

    const auto damage = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        return text;
    };
    const std::string cases[] = {
        // A number that does not read, deep inside a sequence.
        damage("<ssd_size>\n1\n", "<ssd_size>\nx1\n"),
        // The text ends before </show_interface>.
        good.substr(0, good.find("<default_clips_color>")),
        // No number where the frame rate goes.
        damage("<framerate>\n", "<framerate>\nfast "),
    };
    for (const std::string& text : cases) {
        test::log_mark mark;
        std::istringstream in(text);
        EXPECT_FALSE(read_show_interface(in, show));
        EXPECT_TRUE(mark.any_containing("The show document is damaged"));
        EXPECT_EQ(saved(show), before);
        in.clear();
        EXPECT_EQ(in.tellg(), 0);
    }
    // The same text undamaged loads.
    std::istringstream in(good);
    EXPECT_TRUE(read_show_interface(in, show));
    EXPECT_EQ(show.data().layer_height, 40);
}

TEST_F(show_document, id_counters_outside_0_to_int_max_are_refused_and_the_ids_renumbered)
{
    const std::string text = saved(show);
    for (const char* value : {"3000000000", "-5", "-2147483648"}) {
        std::string bad = text;
        const std::string tag = "<next_generate_layer_id>\n";
        const size_t at = bad.find(tag) + tag.size();
        bad.replace(at, bad.find('\n', at) - at, value);
        show_interface loaded;
        test::log_mark mark;
        std::istringstream in(bad);
        ASSERT_TRUE(read_show_interface(in, loaded)) << value;
        EXPECT_TRUE(mark.any_containing("outside 0 to 2147483647")) << value;
        std::set<int32_t> layer_ids;
        std::set<int32_t> clip_ids;
        int32_t layers = 0;
        for (sequence* item : loaded.data().sequences.sequences)
            for (layer* row : item->get_layers()) {
                ++layers;
                layer_ids.insert(row->id);
                for (const auto& clip : row->containers)
                    clip_ids.insert(clip->id);
            }
        // Fresh ids 1..n, and the counters past them.
        EXPECT_EQ(*layer_ids.begin(), 1);
        EXPECT_EQ(*layer_ids.rbegin(), layers);
        EXPECT_EQ(static_cast<int32_t>(layer_ids.size()), layers);
        EXPECT_EQ(id_counters().next_layer_id, layers + 1);
        EXPECT_GT(id_counters().next_container_id, *clip_ids.rbegin());
    }
}

TEST_F(show_fixture, duplicate_layer_ids_in_a_sequence_are_repaired_and_the_counter_raised)
{
    layer* a = add_layer("a");
    layer* b = add_layer("b");
    a->id = 500;
    b->id = 500;
    std::ostringstream out;
    write_sequence(out, first());
    std::istringstream in(out.str());
    read_sequence(in, first());
    EXPECT_NE(master().layers[1]->id, master().layers[2]->id);
    EXPECT_GT(id_counters().next_layer_id, 500);
}

// A python tokenizer that knows nothing of our readers finds the document balanced, in the show's order.
TEST_F(show_document, a_tokenizer_sees_the_document_balanced_and_in_order)
{
    vesk::test::temp_dir folder;
    vesk::test::write_file(folder.file("show.txt"), saved(show));
    const char* source = std::getenv("VESK_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string out = vesk::test::command_output(
        std::string("python3 ") + source + "/tests/vesk/show/show_xml_tokenize.py " + folder.file("show.txt"));
    EXPECT_EQ(out, "framerate\nnetwork_sync_max_frame_offset\nnetwork_sync_max_avg_frame_offset\n"
                   "network_sync_max_system_time_frame_offset\ntime_code_interface\nshow_pwm\nmedia_file_interface\n"
                   "show_rendering_interface\nshow_sequence_interface\nsi_super_widget_size\nsi_layer_height\n"
                   "si_master_layer_height\ndefault_clips_color\nsequence_show_time\ncomposition_show_time\n"
                   "region_show_time\nclip_show_time\nglobal_free_run\ntime_code_sync_max_frame_offset\n"
                   "audio_sync_max_frame_offset\nfreerun_sync_max_frame_offset\ndefault_media_play_mode\n"
                   "default_media_volume\nkeep_media_resolution\nis_current_sequence_selection_locked\n"
                   "are_clip_loop_cuts_enabled\nare_clip_icons_enabled\nssd 2 4\nssd 1 1\n");
}

} // namespace
} // namespace vesk::show

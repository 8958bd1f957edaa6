// Older project files: their projector blocks become outputs, scene projectors and scene presets through
// the scene's hook, once per load however often the server map is read.
#include "products/sorvel/project/legacy_sections.h"
#include "tests/products/sorvel/project/records_test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace sorvel {
namespace {

using records_test::log_since;

// Stands in for the scene: numbers the projectors it makes from 100 and keeps every call.
class legacy_recording_hook : public legacy_scene_hook {
public:
    int32_t make_projector(const std::string& name, const std::vector<multi_calibration_data>& records) override
    {
        names.push_back(name);
        record_counts.push_back(records.size());
        return next_id++;
    }
    void apply_presets(const std::vector<legacy_scene_preset>& presets, bool replace) override
    {
        applied.push_back(presets);
        replaced.push_back(replace);
    }

    int32_t next_id = 100;
    std::vector<std::string> names;
    std::vector<size_t> record_counts;
    std::vector<std::vector<legacy_scene_preset>> applied;
    std::vector<bool> replaced;
};

std::string legacy_record(int id)
{
    return "<projector_preset_list_iter>\n<multi_calibration_data>\n<multi_calibration_data_name>\ncalibration " +
           std::to_string(id) + "\n</multi_calibration_data_name>\n<multi_calibration_data_id>\n" + std::to_string(id) +
           "\n</multi_calibration_data_id>\n</multi_calibration_data>\n</projector_preset_list_iter>\n";
}

// One <projector_data> item: name line, output id, an optional link, calibration records with these ids.
std::string legacy_block(const std::string& name, int id, int link, const std::vector<int>& records)
{
    std::string text = "<projector_data_list_iter>\n<projector_data>\n<name>\n" + name + "\n</name>\n<id>\n" +
                       std::to_string(id) + "\n</id>\n";
    if (link >= 0)
        text += "<linked_output>\n" + std::to_string(link) + "\n</linked_output>\n";
    if (!records.empty()) {
        text += "<projector_preset_list>\n";
        for (int r : records)
            text += legacy_record(r);
        text += "</projector_preset_list>\n";
    }
    return text + "</projector_data>\n</projector_data_list_iter>\n";
}

// A server's item of the map: outer tag, the record (with its older projector list), outer closing tag.
std::string legacy_server(const std::string& name, const std::string& blocks)
{
    return "<sorvel_data>\n<sorvel_data>\n<next_generate_projector_id> 0 </next_generate_projector_id>\n"
           "<ip_id>\n" +
           name + "\n</ip_id>\n<projector_data_list>\n" + blocks +
           "</projector_data_list>\n</sorvel_data>\n</sorvel_data>\n";
}

// Reads one server item as the project's server map does: the record by its owner, then, from the same
// place, the older projector list.
void legacy_read_server(legacy_sections& legacy, std::map<std::string, sorvel_data>& servers, const std::string& name,
                        const std::string& text)
{
    std::istringstream in(text);
    const std::streampos start = in.tellg();
    std::string token;
    in >> token;
    auto& server = servers.try_emplace(name, name).first->second;
    server.read_xml(in);
    in >> token;
    EXPECT_EQ(token, "</sorvel_data>");
    const std::streampos after = in.tellg();
    in.seekg(start);
    EXPECT_TRUE(legacy.read_projector_data(in, name, server));
    in.seekg(after);
}

std::string legacy_entry(const std::string& server, int projector, int preset)
{
    return "<calibration_preset_list_iter>\n<calibration_preset_data>\n<calibration_preset_data_sorvel_id>\n" + server +
           "\n</calibration_preset_data_sorvel_id>\n<calibration_preset_data_projector_id>\n" +
           std::to_string(projector) +
           "\n</calibration_preset_data_projector_id>\n"
           "<calibration_preset_data_preset_id>\n" +
           std::to_string(preset) +
           "\n</calibration_preset_data_preset_id>\n</calibration_preset_data>\n"
           "</calibration_preset_list_iter>\n";
}

std::string legacy_preset(const std::string& name, const std::vector<std::string>& entries)
{
    std::string text = "<calibration_presets_list_iter>\n<calibration_preset>\n<calibration_preset_name>\n" + name +
                       "\n</calibration_preset_name>\n<calibration_preset_list_size>\n" +
                       std::to_string(entries.size()) +
                       "\n</calibration_preset_list_size>\n<calibration_preset_list>\n";
    for (const auto& e : entries)
        text += e;
    return text + "</calibration_preset_list>\n</calibration_preset>\n</calibration_presets_list_iter>\n";
}

bool legacy_read_presets(legacy_sections& legacy, const std::string& items, int expected)
{
    std::istringstream in("<calibration_presets_list>\n" + items + "</calibration_presets_list>\n<after>");
    std::string token;
    in >> token;
    const bool read = legacy.read_calibration_presets(token, in, expected);
    in >> token;
    EXPECT_EQ(token, "<after>");
    return read;
}

const std::string legacy_presets_text =
    legacy_preset("Day", {legacy_entry("stage left", 0, 10), legacy_entry("stage left", 1, 21),
                          legacy_entry("stage left", 2, 30), legacy_entry("elsewhere", 0, 10)}) +
    legacy_preset("Night", {legacy_entry("stage left", 0, 11)});

const std::string legacy_blocks_text = legacy_block("West", 0, -1, {10, 11}) + legacy_block("East", 1, -1, {20, 21}) +
                                       legacy_block("Linked", 2, 42, {30}) + legacy_block("no_name", 3, -1, {});

TEST(legacy_sections, older_file_becomes_outputs_projectors_and_presets)
{
    legacy_sections legacy;
    legacy_recording_hook hook;
    legacy.set_scene_hook(&hook);
    legacy.begin_load();
    ASSERT_TRUE(legacy_read_presets(legacy, legacy_presets_text, 2));

    std::map<std::string, sorvel_data> servers;
    const log_since log;
    legacy_read_server(legacy, servers, "stage left", legacy_server("stage left", legacy_blocks_text));
    legacy.convert([&servers](const std::string& name) -> sorvel_data* {
        auto it = servers.find(name);
        return it == servers.end() ? nullptr : &it->second;
    });
    EXPECT_EQ(log.asserts(), 0u);

    const sorvel_data& server = servers.at("stage left");
    ASSERT_EQ(server.output_count(), 4);
    const std::vector<std::string> names = {"West", "East", "Linked", ""};
    const std::vector<int> ids = {0, 1, 2, 3};
    const std::vector<int> links = {100, 101, 42, -1};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(server.outputs[i].name, names[i]) << i;
        EXPECT_EQ(server.outputs[i].id, ids[i]) << i;
        EXPECT_EQ(server.outputs[i].linked_output, links[i]) << i;
    }
    EXPECT_EQ(hook.names, (std::vector<std::string>{"West", "East"}));
    EXPECT_EQ(hook.record_counts, (std::vector<size_t>{2, 2}));
    EXPECT_TRUE(legacy.conversion_pending());

    ASSERT_EQ(hook.applied.size(), 1u);
    EXPECT_TRUE(hook.replaced[0]);
    const auto& presets = hook.applied[0];
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(presets[0].name, "Day");
    EXPECT_EQ(presets[1].name, "Night");
    // Day: West shows its record 10 (key 0), East its record 21 (key 1), the linked primitive its record 30;
    // the entry of an unknown server binds nothing.
    ASSERT_EQ(presets[0].bindings.size(), 3u);
    EXPECT_EQ(presets[0].bindings[0].primitive_id, 100);
    EXPECT_EQ(presets[0].bindings[0].key_index, 0);
    EXPECT_EQ(presets[0].bindings[1].primitive_id, 101);
    EXPECT_EQ(presets[0].bindings[1].key_index, 1);
    EXPECT_EQ(presets[0].bindings[2].primitive_id, 42);
    EXPECT_EQ(presets[0].bindings[2].key_index, 0);
    ASSERT_EQ(presets[1].bindings.size(), 1u);
    EXPECT_EQ(presets[1].bindings[0].primitive_id, 100);
    EXPECT_EQ(presets[1].bindings[0].key_index, 1);
}

TEST(legacy_sections, the_conversion_runs_once_however_often_the_map_is_read)
{
    legacy_sections legacy;
    legacy_recording_hook hook;
    legacy.set_scene_hook(&hook);
    std::map<std::string, sorvel_data> servers;
    const auto find = [&servers](const std::string& name) -> sorvel_data* {
        auto it = servers.find(name);
        return it == servers.end() ? nullptr : &it->second;
    };

    legacy.begin_load();
    ASSERT_TRUE(legacy_read_presets(legacy, legacy_presets_text, 2));
    // The same server read twice (a second reading of the map) and converted twice.
    for (int reading = 0; reading < 2; ++reading)
        legacy_read_server(legacy, servers, "stage left", legacy_server("stage left", legacy_blocks_text));
    legacy.convert(find);
    legacy.convert(find);
    EXPECT_EQ(hook.names.size(), 2u);
    EXPECT_EQ(hook.applied.size(), 1u);
    EXPECT_EQ(servers.at("stage left").output_count(), 4);

    // The next load converts its own blocks once more.
    legacy.begin_load();
    servers.clear();
    legacy_read_server(legacy, servers, "stage left", legacy_server("stage left", legacy_block("South", 0, -1, {1})));
    legacy.convert(find);
    EXPECT_EQ(hook.names, (std::vector<std::string>{"West", "East", "South"}));
    EXPECT_EQ(servers.at("stage left").outputs[0].linked_output, 102);
}

TEST(legacy_sections, without_a_scene_the_records_are_kept_and_said_once)
{
    legacy_sections legacy;
    std::map<std::string, sorvel_data> servers;
    legacy.begin_load();
    ASSERT_TRUE(legacy_read_presets(legacy, legacy_presets_text, 2));
    legacy_read_server(legacy, servers, "stage left", legacy_server("stage left", legacy_blocks_text));
    const log_since log;
    const auto find = [&servers](const std::string& name) -> sorvel_data* { return &servers.at(name); };
    legacy.convert(find);
    legacy.convert(find);
    EXPECT_EQ(log.count("cannot take yet"), 1u);
    EXPECT_EQ(legacy.pending_projector_count(), 3u);
    EXPECT_EQ(legacy.calibration_presets().size(), 2u);
    EXPECT_EQ(servers.at("stage left").outputs[0].linked_output, -1);
    EXPECT_EQ(servers.at("stage left").outputs[2].linked_output, 42);
}

TEST(legacy_sections, preset_counts_and_damaged_items)
{
    legacy_sections legacy;
    std::istringstream other("<something>");
    EXPECT_FALSE(legacy.read_calibration_presets("<something>", other, 1));

    {
        // Count 1, two items: the first is stored; the second is passed over after one closing-tag report,
        // and the count check reports 2 against 1.
        const log_since log;
        ASSERT_TRUE(legacy_read_presets(legacy, legacy_preset("A", {}) + legacy_preset("B", {}), 1));
        ASSERT_EQ(legacy.calibration_presets().size(), 1u);
        EXPECT_EQ(legacy.calibration_presets()[0].name, "A");
        EXPECT_EQ(log.asserts(), 2u);
    }
    {
        // A damaged count is bounded before anything is made.
        const log_since log;
        ASSERT_TRUE(legacy_read_presets(legacy, legacy_preset("A", {}), 2000000000));
        EXPECT_EQ(legacy.calibration_presets().size(), static_cast<size_t>(legacy_sections::max_calibration_presets));
        EXPECT_EQ(log.count("only the first ones are read"), 1u);
    }
    {
        // An item that does not hold a <projector_data> stops the conversion of that record only.
        std::map<std::string, sorvel_data> servers;
        auto& server = servers.try_emplace("s", "s").first->second;
        std::istringstream in("<sorvel_data>\n<sorvel_data>\n<projector_data_list>\n<projector_data_list_iter>\n"
                              "<sorvel_output>\n</sorvel_output>\n</projector_data_list_iter>\n</projector_data_list>\n"
                              "</sorvel_data>\n</sorvel_data>\n");
        EXPECT_FALSE(legacy.read_projector_data(in, "s", server));
        EXPECT_EQ(server.output_count(), 0);
    }
    {
        // A projector name that is no name keeps the output's given name.
        legacy_sections fresh;
        std::map<std::string, sorvel_data> servers;
        legacy_read_server(fresh, servers, "s",
                           legacy_server("s", legacy_block("bad\x1b"
                                                           "name",
                                                           0, -1, {})));
        ASSERT_EQ(servers.at("s").output_count(), 1);
        EXPECT_EQ(servers.at("s").outputs[0].name, "s 01");
    }
}

} // namespace
} // namespace sorvel

#include "tests/support/test_support.h"
#include "vesk/core/log_stream.h"
#include "vesk/monitoring/profile_json.h"
#include "vesk/monitoring/profile_signature.h"
#include "vesk/monitoring/profiler_repository_v2.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace vesk::monitoring {
namespace {

// Runs a python3 script on the text (given as the file argv[1]) and returns what it printed.
std::string python_reads(const std::string& text, const std::string& script)
{
    if (const std::string missing = test::missing_program("python3", "python3"); !missing.empty()) {
        ADD_FAILURE() << missing;
        return {};
    }
    test::temp_dir folder;
    test::write_file(folder.file("message.json"), text);
    test::write_file(folder.file("check.py"), "import json, sys\nm = json.load(open(sys.argv[1]))\n" + script);
    return test::command_output("python3 " + folder.file("check.py") + " " + folder.file("message.json"));
}

TEST(profile_json, durations_have_four_decimals_without_trailing_zeros)
{
    struct case_row {
        double value;
        const char* text;
    };
    const case_row rows[] = {{2.5, "2.5"}, {3.0, "3."},         {0.00004, "0."},
                             {0.0, "0."},  {1.23456, "1.2346"}, {12.0625, "12.0625"}};
    for (const case_row& row : rows)
        EXPECT_EQ(profile_json::format_duration(row.value), row.text) << row.value;
}

TEST(profile_json, requests_are_written_as_the_wire_expects_and_read_back)
{
    server_request request;
    request.id = server_request_id::activate_sections;
    request.keys = {make_section_key(1234, 0xED131F5Bu), make_section_key(7, 9)};
    const std::string text = profile_json::write_request(request);
    EXPECT_EQ(text, "{\"a\":\"2\",\"b\":[{\"d\":\"3977453403\",\"c\":\"1234\"},{\"d\":\"9\",\"c\":\"7\"}]}\n");
    server_request back;
    ASSERT_TRUE(profile_json::parse_request(text, back));
    EXPECT_EQ(back.id, server_request_id::activate_sections);
    EXPECT_EQ(back.keys, request.keys);

    EXPECT_EQ(profile_json::write_request({server_request_id::request_hierarchy, {}}), "{\"a\":\"1\"}\n");
    // An empty list is an empty text, read back as no keys.
    const std::string empty = profile_json::write_request({server_request_id::deactivate_sections, {}});
    EXPECT_EQ(empty, "{\"a\":\"3\",\"b\":\"\"}\n");
    ASSERT_TRUE(profile_json::parse_request(empty, back));
    EXPECT_TRUE(back.keys.empty());

    const char* refused[] = {
        "",
        "{",
        "{\"b\":\"\"}",
        "{\"a\":\"x\"}",
        "{\"a\":\"2\"}",
        "{\"a\":\"2\",\"b\":[{\"d\":\"1\"}]}",             // an element without "c": the whole request
        "{\"a\":\"3\",\"b\":[{\"d\":\"1\",\"c\":\"q\"}]}", // a thread id that does not convert
        "{\"a\":\"3\",\"b\":[{\"d\":\"4294967296\",\"c\":\"1\"}]}",
    };
    for (const char* text_case : refused)
        EXPECT_FALSE(profile_json::parse_request(text_case, back)) << text_case;
    // Another id parses; the server ignores it.
    ASSERT_TRUE(profile_json::parse_request("{\"a\":\"4\"}", back));
    EXPECT_EQ(static_cast<int>(back.id), 4);
}

TEST(profile_json, messages_from_a_repository_read_back_here_and_in_python)
{
    profiler_repository_v2 repository;
    repository.set_enabled(true);
    const uint32_t me = current_thread_id();
    repository.begin_profile(std::string("a"));
    repository.begin_profile(std::string("b"));
    repository.end_profile(std::string("b"));
    repository.end_profile(std::string("a"));
    repository.begin_profile(std::string("c"));
    repository.end_profile(std::string("c"));
    const uint32_t a = profile_signature(std::to_string(me) + "\\a");
    const uint32_t b = profile_signature(std::to_string(me) + "\\a\\b");
    const uint32_t c = profile_signature(std::to_string(me) + "\\c");
    repository.set_profilers_enabled({make_section_key(me, c)}, false);

    // Hierarchy: every section, the disabled one with "i" false; children in signature order.
    const auto hierarchy = profile_json::write_hierarchy(repository, 1234567890123LL);
    ASSERT_EQ(hierarchy.size(), 1u);
    const std::string first = a < c ? "a" : "c";
    const std::string second = a < c ? "c" : "a";
    const std::string node_a = "{\"h\":\"a\",\"i\":\"true\",\"j\":[{\"h\":\"b\",\"i\":\"true\",\"j\":\"\"}]}";
    const std::string node_c = "{\"h\":\"c\",\"i\":\"false\",\"j\":\"\"}";
    EXPECT_EQ(hierarchy[0], "{\"e\":\"1\",\"f\":\"1234567890123\",\"g\":{\"j\":[{\"h\":\"" + std::to_string(me) +
                                "\",\"i\":\"true\",\"j\":[" + (a < c ? node_a + "," + node_c : node_c + "," + node_a) +
                                "]}]}}\n");
    server_message message;
    ASSERT_TRUE(profile_json::parse_message(hierarchy[0], message));
    EXPECT_EQ(message.type, server_message_type::hierarchy);
    EXPECT_EQ(message.time, 1234567890123LL);
    EXPECT_EQ(message.header.name, "");
    ASSERT_EQ(message.header.children.size(), 1u);
    EXPECT_EQ(message.header.children[0]->children.size(), 2u);
    EXPECT_EQ(python_reads(hierarchy[0], "t = m['g']['j'][0]\n"
                                         "print(m['e'], t['h'] == '" +
                                             std::to_string(me) +
                                             "', "
                                             "sorted((n['h'], n['i']) for n in t['j']))\n"),
              "1 True [('a', 'true'), ('c', 'false')]\n");

    // Statistics: the enabled sections that ended a call; the disabled one and the thread root are left out.
    const auto statistics = profile_json::write_statistics(repository, 42);
    ASSERT_EQ(statistics.size(), 1u);
    ASSERT_TRUE(profile_json::parse_message(statistics[0], message));
    EXPECT_EQ(message.type, server_message_type::statistics);
    EXPECT_EQ(message.time, 42);
    std::set<uint32_t> signatures;
    for (const auto& entry : message.data) {
        signatures.insert(entry->signature);
        EXPECT_EQ(entry->count, 1);
        EXPECT_LE(entry->min, entry->max);
    }
    EXPECT_EQ(signatures, (std::set<uint32_t>{a, b}));
    EXPECT_EQ(python_reads(statistics[0],
                           "print(m['e'], m['f'], sorted(int(x['m']) for x in m['l']), "
                           "[list(x.keys()) for x in m['l']][0], all(int(x['q']) == 1 for x in m['l']))\n"),
              "2 42 " +
                  std::string(a < b ? "[" + std::to_string(a) + ", " + std::to_string(b) + "]"
                                    : "[" + std::to_string(b) + ", " + std::to_string(a) + "]") +
                  " ['n', 'o', 'p', 'q', 'm'] True\n");

    // After the roll-over nothing was updated: an empty list is an empty text.
    repository.roll_over(false);
    const auto quiet = profile_json::write_statistics(repository, 43);
    ASSERT_EQ(quiet.size(), 1u);
    EXPECT_EQ(quiet[0], "{\"e\":\"2\",\"f\":\"43\",\"l\":\"\"}\n");
    ASSERT_TRUE(profile_json::parse_message(quiet[0], message));
    EXPECT_TRUE(message.data.empty());
}

TEST(profile_json, an_empty_repository_gives_empty_lists)
{
    profiler_repository_v2 repository;
    EXPECT_EQ(profile_json::write_hierarchy(repository, 1)[0], "{\"e\":\"1\",\"f\":\"1\",\"g\":{\"j\":\"\"}}\n");
    server_message message;
    ASSERT_TRUE(profile_json::parse_message(profile_json::write_hierarchy(repository, 1)[0], message));
    EXPECT_TRUE(message.header.children.empty());
}

TEST(profile_json, malformed_messages_are_refused)
{
    const std::string deep =
        "{\"e\":\"1\",\"f\":\"1\",\"g\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    const std::string refused[] = {
        "",
        "not json",
        "{\"e\":\"2\",\"f\":\"1\",\"l\":[",
        "{\"f\":\"1\",\"l\":\"\"}",
        "{\"e\":\"2\",\"l\":\"\"}",
        "{\"e\":\"2\",\"f\":\"1\"}",
        "{\"e\":\"1\",\"f\":\"1\"}",
        "{\"e\":\"3\",\"f\":\"1\",\"l\":\"\"}",
        "{\"e\":\"2\",\"f\":\"soon\",\"l\":\"\"}",
        "{\"e\":\"2\",\"f\":\"1\",\"l\":[{\"n\":\"1\",\"o\":\"1\",\"p\":\"1\",\"m\":\"5\"}]}",
        "{\"e\":\"2\",\"f\":\"1\",\"l\":[{\"n\":\"x\",\"o\":\"1\",\"p\":\"1\",\"q\":\"1\",\"m\":\"5\"}]}",
        "{\"e\":\"1\",\"f\":\"1\",\"g\":{\"j\":[{\"h\":\"1\",\"i\":\"maybe\"}]}}",
        deep,
    };
    for (const std::string& text : refused) {
        server_message message;
        EXPECT_FALSE(profile_json::parse_message(text, message)) << text.substr(0, 80);
    }
    // "i" reads "1" and "0" as well; a node without "h", "i" or "j" is an unnamed enabled leaf.
    server_message message;
    ASSERT_TRUE(profile_json::parse_message("{\"e\":\"1\",\"f\":\"-5\",\"g\":{\"j\":[{\"i\":\"0\"},\"\"]}}", message));
    EXPECT_EQ(message.time, -5);
    ASSERT_EQ(message.header.children.size(), 2u);
    EXPECT_FALSE(message.header.children[0]->enabled);
    EXPECT_TRUE(message.header.children[1]->enabled);
}

TEST(profile_json, messages_larger_than_a_datagram_are_split_into_whole_entries_and_threads)
{
    profiler_repository_v2 repository;
    repository.set_enabled(true);
    // Four threads with twenty sections each, and one thread with a tree too large for any datagram.
    auto profile_thread = [&](int sections, const std::string& prefix) {
        std::thread worker([&] {
            for (int i = 0; i < sections; ++i) {
                const std::string name = prefix + std::to_string(i);
                repository.begin_profile(name);
                repository.end_profile(name);
            }
        });
        worker.join();
    };
    for (int t = 0; t < 4; ++t)
        profile_thread(20, "section_with_a_long_descriptive_name_");
    const size_t limit = 2500;
    const auto statistics = profile_json::write_statistics(repository, 99, limit);
    EXPECT_GT(statistics.size(), 1u);
    size_t entries = 0;
    for (const std::string& text : statistics) {
        EXPECT_LE(text.size(), limit);
        server_message message;
        ASSERT_TRUE(profile_json::parse_message(text, message));
        EXPECT_EQ(message.time, 99);
        entries += message.data.size();
    }
    EXPECT_EQ(entries, 80u);

    auto hierarchy = profile_json::write_hierarchy(repository, 7, limit);
    EXPECT_GE(hierarchy.size(), 2u);
    profile_thread(200, "section_with_a_long_descriptive_name_");
    std::vector<uint32_t> oversized;
    hierarchy = profile_json::write_hierarchy(repository, 7, limit, &oversized);
    EXPECT_EQ(oversized.size(), 1u);
    size_t threads = 0;
    for (const std::string& text : hierarchy) {
        EXPECT_LE(text.size(), limit);
        server_message message;
        ASSERT_TRUE(profile_json::parse_message(text, message));
        threads += message.header.children.size();
    }
    EXPECT_EQ(threads, 4u);
}

TEST(profile_json, recording_headers_round_trip)
{
    recording_header header;
    header.frame_count_ = 3;
    header.start = "10:00:01";
    header.stop = "10:00:04";
    auto thread = std::make_shared<profiler_data_header>();
    thread->name = "77";
    auto section = std::make_shared<profiler_data_header>();
    section->name = "x \"quoted\"";
    thread->children.push_back(section);
    header.root.children.push_back(thread);
    const std::string text = profile_json::write_recording_header(header);
    EXPECT_EQ(text,
              "{\"t\":\"10:00:01\",\"u\":\"10:00:04\",\"s\":\"3\",\"r\":{\"h\":\"\",\"j\":[{\"h\":\"77\",\"j\":[{\"h\":"
              "\"x \\\"quoted\\\"\",\"j\":\"\"}]}]}}\n");
    recording_header back;
    ASSERT_TRUE(profile_json::parse_recording_header(text, back));
    EXPECT_EQ(back.frame_count_, 3);
    EXPECT_EQ(back.stop, "10:00:04");
    ASSERT_EQ(back.root.children.size(), 1u);
    EXPECT_EQ(back.root.children[0]->children[0]->name, "x \"quoted\"");
    EXPECT_FALSE(profile_json::parse_recording_header("{\"t\":\"a\",\"u\":\"b\",\"s\":\"x\",\"r\":\"\"}", back));
}

} // namespace
} // namespace vesk::monitoring

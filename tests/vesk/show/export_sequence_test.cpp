#include "editing_support.h"

#include "vesk/core/log_entry.h"
#include "vesk/core/log_manager.h"
#include "vesk/show/layer_container.h"
#include "vesk/show/sequence_export.h"
#include "vesk/show/sequence_xml.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace vesk::show::test {
namespace {

namespace fs = std::filesystem;

std::string export_text(const sequence& source)
{
    std::ostringstream out;
    write_sequence(out, source);
    return out.str();
}

std::string export_read(const fs::path& path)
{
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

int export_warnings(const std::string& prefix)
{
    log_manager::instance()->flush();
    int count = 0;
    for (const log_entry& entry : log_manager::instance()->messages())
        if (entry.module.ends_with("sequence_interface") && entry.level == log_level::warning &&
            entry.text.starts_with(prefix))
            ++count;
    return count;
}

// The sub-sequence, layer and clip ids of the sequence, each kind apart (their counters are separate).
std::array<std::vector<int32_t>, 3> export_ids(const sequence& source)
{
    std::array<std::vector<int32_t>, 3> ids;
    for (const sub_sequence* sub : source.sub_sequences) {
        ids[0].push_back(sub->id);
        for (const layer* row : sub->layers) {
            ids[1].push_back(row->id);
            for (const auto& held : row->containers)
                ids[2].push_back(held->id);
        }
    }
    return ids;
}

struct export_fixture : editing_fixture {
    export_fixture() : folder(fs::temp_directory_path() / ("export_seq_" + std::to_string(::getpid())))
    {
        fs::create_directories(folder);
        layer& row = add_layer();
        clip(row, editing_seconds(1), editing_seconds(2));
        clip(add_layer(), editing_seconds(4), editing_seconds(1));
        first().name = "Opening";
    }
    ~export_fixture() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(export_fixture, export_names_the_file_and_writes_exactly_the_sequence)
{
    const struct {
        std::string given;
        std::string written;
    } cases[] = {
        {"show", "show.seq"},
        {"show.seq", "show.seq"},
        {"a.seq.d/show", "a.seq.d/show"}, // ".seq" in a folder name: no extension
    };
    fs::create_directories(folder / "a.seq.d");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        export_sequence(&first(), (folder / c.given).string());
        ASSERT_TRUE(fs::exists(folder / c.written));
        EXPECT_EQ(export_read(folder / c.written), export_text(first()));
    }

    // One or two characters, or no sequence: nothing written, nothing logged.
    const int before = export_warnings("Export sequence error");
    const fs::path here = fs::current_path();
    fs::current_path(folder);
    export_sequence(&first(), "ab");
    export_sequence(nullptr, "nothing.seq");
    fs::current_path(here);
    EXPECT_FALSE(fs::exists(folder / "ab") || fs::exists(folder / "ab.seq") || fs::exists(folder / "nothing.seq"));
    EXPECT_EQ(export_warnings("Export sequence error"), before);

    export_sequence(&first(), (folder / "missing" / "x").string());
    EXPECT_EQ(export_warnings("Export sequence error: \nunable to write to file : " +
                              (folder / "missing" / "x.seq").string()),
              1);
}

TEST_F(export_fixture, import_twice_gives_fresh_ids_and_the_same_text_otherwise)
{
    const fs::path file = folder / "opening.seq";
    export_sequence(&first(), file.string());
    const auto exported = export_ids(first());
    const int32_t exported_id = first().id;

    import_sequences(show.sequences, {file.string(), file.string()});
    ASSERT_EQ(show.sequences.sequences.size(), 3u);
    sequence& one = *show.sequences.sequences[1];
    sequence& two = *show.sequences.sequences[2];
    EXPECT_EQ(show.sequences.current_sequence_id, two.id);
    EXPECT_NE(one.id, exported_id);
    EXPECT_NE(two.id, one.id);
    EXPECT_EQ(one.name, "Opening");

    std::array<std::set<int32_t>, 3> seen;
    for (const sequence* made : {&first(), &one, &two}) {
        const auto ids = export_ids(*made);
        for (size_t kind = 0; kind < ids.size(); ++kind) {
            EXPECT_EQ(ids[kind].size(), exported[kind].size());
            for (int32_t id : ids[kind])
                EXPECT_TRUE(seen[kind].insert(id).second) << "kind " << kind << " id " << id << " used twice";
        }
        // With every number masked the text is the exported one.
        const std::regex number("-?[0-9]+");
        EXPECT_EQ(std::regex_replace(export_text(*made), number, "#"),
                  std::regex_replace(export_text(first()), number, "#"));
    }
}

TEST_F(export_fixture, a_short_or_missing_path_is_skipped_with_a_warning_and_the_next_file_imported)
{
    const fs::path file = folder / "opening.seq";
    export_sequence(&first(), file.string());
    const int short_before = export_warnings("Import sequence error: \npath too short");
    const std::string missing = (folder / "absent.seq").string();
    const int missing_before = export_warnings("Import sequence error: \nunable to find file : " + missing);

    import_sequences(show.sequences, {"a.s", missing, file.string()});
    ASSERT_EQ(show.sequences.sequences.size(), 2u);
    EXPECT_EQ(show.sequences.sequences[1]->name, "Opening");
    EXPECT_EQ(export_warnings("Import sequence error: \npath too short"), short_before + 1);
    EXPECT_EQ(export_warnings("Import sequence error: \nunable to find file : " + missing), missing_before + 1);
}

TEST_F(export_fixture, a_full_show_adds_nothing)
{
    const fs::path file = folder / "opening.seq";
    export_sequence(&first(), file.string());
    while (show.sequences.sequences.size() < sequence_interface::max_sequences)
        ASSERT_TRUE(show.sequences.add_sequence());
    const int32_t current = show.sequences.current_sequence_id;
    import_sequences(show.sequences, {file.string()});
    EXPECT_EQ(show.sequences.sequences.size(), size_t(sequence_interface::max_sequences));
    EXPECT_EQ(show.sequences.current_sequence_id, current);
}

} // namespace
} // namespace vesk::show::test

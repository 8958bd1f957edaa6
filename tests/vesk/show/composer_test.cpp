// The composer record: its exact text, write -> read -> write, older and damaged files, bounded counts.

#include "tests/vesk/show/state_test_support.h"
#include "vesk/show/composer.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vesk::show {
namespace {

std::string composer_text(const composer& record)
{
    std::ostringstream out;
    write_composer(out, record);
    return out.str();
}

TEST(Composer, WriterProducesTheExactLayout)
{
    composer record;
    record.sources = {{4, 2, 0.5}, {7, 1, 1.0}};
    record.use_custom_resolution = true;
    record.width = 640;
    EXPECT_EQ(composer_text(record), "<composer>\n<source_ids_size>\n2\n</source_ids_size>\n"
                                     "<composer_source_iter_v2>\n<layer_parameters>\n<id> 4 </id>\n<blend_mode> 2 "
                                     "</blend_mode>\n<alpha> 0.5 </alpha>\n</layer_parameters>\n\n"
                                     "</composer_source_iter_v2>\n"
                                     "<composer_source_iter_v2>\n<layer_parameters>\n<id> 7 </id>\n<blend_mode> 1 "
                                     "</blend_mode>\n<alpha> 1 </alpha>\n</layer_parameters>\n\n"
                                     "</composer_source_iter_v2>\n"
                                     "<use_source_alpha> 1 </use_source_alpha>\n<use_custom_resolution> 1 "
                                     "</use_custom_resolution>\n<width> 640 </width>\n<height> 1080 </height>\n"
                                     "</composer>\n");
}

TEST(Composer, WriteReadWriteGivesTheSameRecordAndText)
{
    composer record;
    record.sources = {{1, 25, 0.25}, {2, 8, 0.75}, {-1, 1, 1}};
    record.use_source_alpha = false;
    record.height = 200;
    const std::string first = composer_text(record);
    composer back;
    back.sources = {{9, 9, 0.0}}; // replaced
    std::istringstream in(first + "next");
    read_composer(in, back);
    EXPECT_EQ(back.sources, record.sources);
    EXPECT_FALSE(back.use_source_alpha);
    EXPECT_EQ(back.height, 200);
    EXPECT_EQ(composer_text(back), first);
    EXPECT_EQ(test::rest_of(in), "\nnext");
}

// Text in, sources and count report out.
TEST(Composer, ReaderCases)
{
    const struct {
        const char* name;
        std::vector<layer_parameters> before;
        std::string text;
        std::vector<layer_parameters> after;
        bool count_report;
    } rows[] = {
        {"no size, no sources: list kept, count reported",
         {{3, 2, 0.5}},
         "<composer> </composer>",
         {{3, 2, 0.5}},
         true},
        {"three declared, two given: third has defaults",
         {},
         "<composer> <source_ids_size> 3 </source_ids_size> <composer_source_iter_v2> <layer_parameters> <id> 5 "
         "</id> </layer_parameters> </composer_source_iter_v2> <composer_source_iter_v2> <layer_parameters> <id> 6 "
         "</id> <alpha> 0.5 </alpha> </layer_parameters> </composer_source_iter_v2> </composer>",
         {{5, 1, 1.0}, {6, 1, 0.5}, {-1, 1, 1.0}},
         true},
        {"older entries set only ids",
         {},
         "<composer> <source_ids_size> 2 </source_ids_size> <composer_source_iter> 8 </composer_source_iter> "
         "<composer_source_iter> 9 </composer_source_iter> </composer>",
         {{8, 1, 1.0}, {9, 1, 1.0}},
         false},
        {"a shorter count drops entries from the front",
         {{1, 1, 1.0}, {2, 1, 1.0}, {3, 1, 1.0}},
         "<composer> <source_ids_size> 1 </source_ids_size> </composer>",
         {{3, 1, 1.0}},
         true},
        {"an entry beyond the count is not read (its own check reports)",
         {},
         "<composer> <source_ids_size> 1 </source_ids_size> <composer_source_iter> 4 </composer_source_iter> "
         "<composer_source_iter> 5 </composer_source_iter> </composer>",
         {{4, 1, 1.0}},
         false},
        {"a huge count holds only the sources given",
         {},
         "<composer> <source_ids_size> 2000000000 </source_ids_size> <composer_source_iter> 4 "
         "</composer_source_iter> </composer>",
         {{4, 1, 1.0}},
         true},
        {"a negative count empties the list",
         {{1, 1, 1.0}},
         "<composer> <source_ids_size> -5 </source_ids_size> </composer>",
         {},
         true},
    };
    for (const auto& row : rows) {
        composer record;
        record.sources = row.before;
        test::log_mark mark;
        std::istringstream in(row.text);
        read_composer(in, record);
        EXPECT_EQ(record.sources, row.after) << row.name;
        EXPECT_EQ(mark.any_containing("iter == source_ids_size"), row.count_report) << row.name;
    }
}

TEST(Composer, ForeignTokenIsLeftUnread)
{
    composer record;
    record.width = 5;
    std::istringstream in(" <co> <composer> </composer> </co>");
    read_composer(in, record);
    EXPECT_EQ(record.width, 5);
    EXPECT_EQ(test::rest_of(in), " <co> <composer> </composer> </co>");
    layer_parameters source;
    std::istringstream other("<id> 3 </id>");
    read_layer_parameters(other, source);
    EXPECT_EQ(source, layer_parameters{});
    EXPECT_EQ(test::rest_of(other), "<id> 3 </id>");
}

} // namespace
} // namespace vesk::show

#include "vesk/video/video_format_names.h"

#include <gtest/gtest.h>

#include <thread>

namespace vesk::video {
namespace {

TEST(video_format_names, a_name_belongs_to_the_first_code_listed_with_it)
{
    struct name_case {
        int32_t code;
        const char* name;
    };
    const name_case cases[] = {
        {256, "PAL"},
        {263, "576Psf@25.00"},
        {287, "1080p@50.00 A"},
        {290, "1080p@60.00 B"},
        {292, "1080p@60.00 A"},
        {291, ""}, // not listed
        {312, "2048x1080p@@ 50.00 B"},
        {361, "3840x2160p@50.00 - 12G"},
        {364, ""}, // repeats 361's name
        {381, "4096x2160p@60.00 - 12G"},
        {388, ""}, // repeats 381's name
        {399, ""},
        {409, "8192x4320p@60.00 - 12G"},
        {414, ""},
        {415, "Unknown format"},
        {0, ""},
        {416, ""},
    };
    for (const name_case& c : cases)
        EXPECT_EQ(get_video_format_name(c.code), c.name) << c.code;
    EXPECT_EQ(video_format_table::instance().size(), 143u);
}

TEST(video_format_names, threads_share_one_table)
{
    const video_format_table* seen[2] = {};
    std::thread first([&] { seen[0] = &video_format_table::instance(); });
    std::thread second([&] { seen[1] = &video_format_table::instance(); });
    first.join();
    second.join();
    EXPECT_EQ(seen[0], seen[1]);
}

} // namespace
} // namespace vesk::video

#include "vesk/media/media_version.h"

#include <gtest/gtest.h>

namespace vesk::media {
namespace {

TEST(media_version, name_rules)
{
    struct case_row {
        const char* name;
        int version;
        const char* stripped;
        const char* replaced; // with 999
    };
    const case_row rows[] = {
        {"clip_v3.vci", 3, "clip", "clip_v999.vci"},
        {"clip_v12.vci", 12, "clip", "clip_v999.vci"},
        {"clip_v", 0, "clip", "clip_v999"},             // the marker ends the text
        {"clip_v.vci", -1, "clip_v.vci", "clip_v.vci"}, // a dot follows the marker
        {"clip_vx.vci", -1, "clip_vx.vci", "clip_vx.vci"},
        {"clip.vci", -1, "clip.vci", "clip.vci"},
        {"a_v1_b_v2.vci", 2, "a_v1_b", "a_v1_b_v999.vci"}, // only the last marker counts
        {"a_v2_x.vci", 2, "a", "a_v999_x.vci"},
        {"clip_v99999999999.vci", -1, "clip", "clip_v999.vci"}, // too long for a version
        {"", -1, "", ""},
    };
    for (const case_row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(get_version_number(row.name), row.version);
        EXPECT_EQ(strip_version_suffix(row.name), row.stripped);
        EXPECT_EQ(replace_version_number(row.name, 999), row.replaced);
    }
}

} // namespace
} // namespace vesk::media

// The layer's text form: exact layout, write -> read -> write, older files, the peek and damaged counts.

#include "tests/vesk/show/state_test_support.h"
#include "vesk/show/layer.h"
#include "vesk/show/layer_container.h"
#include "vesk/show/layer_container_xml.h"
#include "vesk/show/layer_xml.h"
#include "vesk/timing/frame_rate.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace vesk::show {
namespace {

timing::time frames(int64_t count)
{
    timing::time t;
    t.set_frames(count);
    return t;
}

std::string layer_text(const layer& source)
{
    std::ostringstream out;
    write_layer(out, source);
    return out.str();
}

std::string clip_text(const layer_container& clip)
{
    std::ostringstream out;
    write_layer_container(out, clip);
    return out.str();
}

std::shared_ptr<layer_container> clip_at(int64_t frame, int32_t id)
{
    auto clip = std::make_shared<layer_container>();
    clip->start = frames(frame);
    clip->duration = frames(10);
    clip->set_container_id(id);
    clip->name = "clip " + std::to_string(id);
    return clip;
}

class LayerXml : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_rate_ = timing::get_frame_rate_or_default();
        timing::set_frame_rate(25000);
    }
    void TearDown() override { timing::set_frame_rate(saved_rate_); }
    int64_t saved_rate_ = 0;
};

TEST_F(LayerXml, WriterProducesTheExactLayout)
{
    layer source("Front  layer", nullptr);
    source.id = 3;
    source.lock = true;
    source.visible = false;
    source.or_flag = true;
    source.alpha = 0.5;
    source.containers = {clip_at(0, 1), clip_at(50, 2)};
    EXPECT_EQ(layer_text(source),
              "<layer>\n<name>\nFront  layer\n</name>\n<id>\n3\n</id>\n<lock>\n1\n</lock>\n"
              "<visible>\n0\n</visible>\n<or>\n1\n</or>\n<alpha>\n0.5\n</alpha>\n"
              "<containers_list_size> 2 </containers_list_size>\n<containers_list>\n"
              "<container_list_iter>\n" +
                  clip_text(*source.containers[0]) + "\n</container_list_iter>\n<container_list_iter>\n" +
                  clip_text(*source.containers[1]) + "\n</container_list_iter>\n</containers_list>\n</layer>\n");
}

TEST_F(LayerXml, WriteReadWriteIsIdenticalAndClipsComeBackSorted)
{
    layer source("Front  layer", nullptr);
    source.id = 3;
    source.alpha = 0.25;
    // Written out of start order (a layer keeps them sorted; the file need not be).
    source.containers = {clip_at(80, 2), clip_at(0, 1), clip_at(40, 5)};
    source.containers[1]->add_keyframe(frames(5), 5)->set_value(0.5);
    const std::string first = layer_text(source);

    layer back("", nullptr);
    back.containers = {clip_at(7, 99)}; // replaced
    std::istringstream in(first + "next");
    read_layer(in, back);
    EXPECT_EQ(test::rest_of(in), "\nnext");
    EXPECT_EQ(back.name, "Front  layer");
    EXPECT_EQ(back.id, 3);
    EXPECT_EQ(back.alpha, 0.25);
    ASSERT_EQ(back.containers.size(), 3u);
    EXPECT_EQ(back.containers[0]->id, 1);
    EXPECT_EQ(back.containers[1]->id, 5);
    EXPECT_EQ(back.containers[2]->id, 2);
    EXPECT_EQ(back.containers[0]->keyframes[5].size(), 1u);

    source.sort_containers_by_time();
    EXPECT_EQ(layer_text(back), layer_text(source));
    layer again("", nullptr);
    std::istringstream in2(layer_text(back));
    read_layer(in2, again);
    EXPECT_EQ(layer_text(again), layer_text(back));
}

TEST_F(LayerXml, ReaderCases)
{
    const struct {
        const char* name;
        std::string text;
        std::string layer_name;
        double alpha;
        size_t clips;
        bool count_report;
    } rows[] = {
        {"an empty name reads as no name", "<layer>\n<name>\n\n</name>\n</layer>\n", "no name", 1.0, 0, false},
        {"size 2, three entries: all kept, reported",
         "<layer> <containers_list_size> 2 </containers_list_size> <containers_list> <container_list_iter> <lc_v4> "
         "</lc_v4> </container_list_iter> <container_list_iter> <lc_v4> </lc_v4> </container_list_iter> "
         "<container_list_iter> <lc_v4> </lc_v4> </container_list_iter> </containers_list> </layer>",
         "L", 1.0, 3, true},
        {"a huge size allocates nothing",
         "<layer> <containers_list_size> 2000000000 </containers_list_size> <containers_list> </containers_list> "
         "</layer>",
         "L", 1.0, 0, true},
        {"older clip list with older clip elements",
         "<layer> <keyframe_list_size> 2 </keyframe_list_size> <keyframe_list> <keyframe_list_iter> "
         "<layer_container> <time> 30 </time> <id> 4 </id> </layer_container> </keyframe_list_iter> "
         "<keyframe_list_iter> <layer_keyframe> <time> 10 </time> <id> 6 </id> </layer_keyframe> "
         "</keyframe_list_iter> </keyframe_list> </layer>",
         "L", 1.0, 2, false},
        {"older layer state gives the alpha, the rest is skipped",
         "<layer> <container_state> <media_mode> 1 </media_mode> <la> 0.5 </la> <alpha> 0.9 </alpha> "
         "</container_state> </layer>",
         "L", 0.5, 0, false},
        {"a number that does not read ends the loops", "<layer> <alpha> x </alpha> <name>\nlost\n</name> </layer>", "L",
         1.0, 0, false},
    };
    for (const auto& row : rows) {
        test::log_mark mark;
        layer target("L", nullptr);
        std::istringstream in(row.text);
        read_layer(in, target);
        EXPECT_EQ(target.name, row.layer_name) << row.name;
        EXPECT_EQ(target.alpha, row.alpha) << row.name;
        EXPECT_EQ(target.containers.size(), row.clips) << row.name;
        EXPECT_EQ(mark.any_containing("iter == list_size"), row.count_report) << row.name;
    }
    // Older clips are copies of one scratch clip, sorted by start.
    layer older("L", nullptr);
    std::istringstream in(rows[3].text);
    read_layer(in, older);
    ASSERT_EQ(older.containers.size(), 2u);
    EXPECT_EQ(older.containers[0]->id, 6);
    EXPECT_EQ(older.containers[1]->start, frames(30));
    EXPECT_NE(older.containers[0].get(), older.containers[1].get());
}

TEST_F(LayerXml, AForeignElementIsLeftUnread)
{
    layer target("Kept", nullptr);
    target.containers = {clip_at(0, 1)};
    const std::string before = layer_text(target);
    for (const std::string text : {"<sequence> <layer> </layer> </sequence>", "<lc_v4> </lc_v4>", ""}) {
        std::istringstream in(text);
        read_layer(in, target);
        EXPECT_EQ(test::rest_of(in), text);
        EXPECT_EQ(layer_text(target), before);
    }
}

TEST_F(LayerXml, EveryCutOfAWrittenLayerReadsSafely)
{
    layer source("Cut", nullptr);
    source.containers = {clip_at(0, 1), clip_at(20, 2)};
    source.containers[1]->add_keyframe(frames(25), 0);
    const std::string whole = layer_text(source);
    for (size_t cut = 0; cut < whole.size(); cut += 5) {
        layer target("", nullptr);
        std::istringstream in(whole.substr(0, cut));
        read_layer(in, target);
        EXPECT_LE(target.containers.size(), 2u);
    }
}

} // namespace
} // namespace vesk::show

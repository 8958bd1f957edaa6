#include "tests/vesk/media/fx/light_fx_probe.h"

#include "vesk/media/fx/blob.h"
#include "vesk/media/fx/blob_fx.h"
#include "vesk/media/fx/fx_data.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vesk::media::fx {
namespace {

blob_info blob(int32_t id)
{
    blob_info b;
    b.id = id;
    b.age = id * 2;
    b.center = {{0.1 * id, 0.2 * id}};
    b.area = 0.01 * id;
    b.direction_histogram[3] = id;
    b.inflection_points = {{0.5, 0.25, 0.3927}, {0.75, 0.5, 1.5708}};
    b.max_y_point = {{0.3, 0.9}};
    return b;
}

std::vector<int32_t> ids(const blob_list& blobs)
{
    std::vector<int32_t> out;
    for (const blob_info& b : blobs)
        out.push_back(b.id);
    return out;
}

TEST(blob_records, a_copy_keeps_its_own_inflection_points_and_removal_keeps_the_order)
{
    blob_info source = blob(4);
    const blob_info copy = source;
    source.inflection_points.clear();
    source.direction_histogram[3] = 0;
    EXPECT_EQ(copy.inflection_points.size(), 2u);
    EXPECT_EQ(copy.inflection_points[1], (blob_inflection_point{0.75, 0.5, 1.5708}));
    EXPECT_EQ(copy.direction_histogram[3], 4);
    EXPECT_EQ(copy, blob(4));
    EXPECT_FALSE(copy == source);

    struct row {
        size_t index;
        bool removed;
        std::vector<int32_t> left;
    };
    for (const row& r : {row{4, true, {1, 2, 3, 4}}, row{2, true, {1, 2, 4, 5}}, row{0, true, {2, 3, 4, 5}},
                         row{5, false, {1, 2, 3, 4, 5}}}) {
        blob_list blobs = {blob(1), blob(2), blob(3), blob(4), blob(5)};
        EXPECT_EQ(remove_blob(blobs, r.index), r.removed) << r.index;
        EXPECT_EQ(ids(blobs), r.left) << r.index;
        EXPECT_EQ(blobs.front(), blob(r.left.front())) << "the records move whole";
    }
}

TEST(blob_records, data_objects_answer_their_kind_and_blob_data_carries_points)
{
    const std::unique_ptr<fx_data> texture = std::make_unique<fx_data_texture>();
    EXPECT_EQ(texture->type(), 2);
    EXPECT_FALSE(static_cast<fx_data_texture&>(*texture).texture.is_valid());

    auto blobs = std::make_unique<fx_data_blob>();
    EXPECT_EQ(blobs->type(), 0);
    EXPECT_TRUE(blobs->points.empty());
    blobs->points = {{0.25, 0.5, 0, 7, 1.5}, {0.75, 0.125, 0, 8, 0.5}};
    const std::unique_ptr<fx_data> base = std::move(blobs);
    EXPECT_EQ(static_cast<fx_data_blob&>(*base).points[1], (blob_point{0.75, 0.125, 0, 8, 0.5}));
}

class curtain_probe : public blob_light_fx {
public:
    curtain_probe() : blob_light_fx("curtain", "curtain_fx", 1) {}
    void create_resources() override {}
    void release_resources() override {}
    void render(int32_t, int32_t) override {}
};

class tracker_probe : public test::probe_fx, public blob_source {
public:
    tracker_probe() : probe_fx("blob_tracking", "blob_tracking_fx", 1) {}
    blob_list published_blobs() const override { return tracked; }
    blob_list tracked;
};

TEST(blob_records, blob_effects_put_their_blob_data_after_the_inputs_and_find_the_live_tracker)
{
    curtain_probe curtain;
    EXPECT_EQ(curtain.type(), 5);
    EXPECT_EQ(test::probe_fx().type(), 2);
    ASSERT_NE(curtain.create_textures(), nullptr);
    const std::vector<fx_data*> data = curtain.get_data();
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[0]->type(), 2);
    EXPECT_EQ(data[1]->type(), 0);
    ASSERT_NE(curtain.get_output(), nullptr);
    EXPECT_EQ(curtain.get_output()->type(), 2);

    // No live tracker: nothing to work on. Own data: the effect's own list, whatever is live.
    curtain.blobs = {blob(9)};
    EXPECT_TRUE(curtain.current_blobs().empty());
    tracker_probe tracker;
    tracker.tracked = {blob(1), blob(2)};
    EXPECT_TRUE(curtain.current_blobs().empty()) << "a tracker counts once it is live";
    tracker.initialize();
    EXPECT_EQ(ids(curtain.current_blobs()), (std::vector<int32_t>{1, 2}));
    curtain.use_own_data = true;
    EXPECT_EQ(ids(curtain.current_blobs()), (std::vector<int32_t>{9}));
    curtain.use_own_data = false;
    tracker.release();
    EXPECT_TRUE(curtain.current_blobs().empty());
}

} // namespace
} // namespace vesk::media::fx

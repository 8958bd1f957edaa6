#include "tests/vesk/sg/edit_scene_support.h"
#include "vesk/gl/clipboard.h"
#include "vesk/sg/animation_key.h"
#include "vesk/sg/calibration_clipboard.h"
#include "vesk/sg/projector.h"
#include "vesk/sg/scene_graph.h"
#include "vesk/sg/view_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk::sg {
namespace {

using vector3 = math::vector<3, double>;

// The engine clipboard without a window system: these tests own its content.
class CalibrationClipboard : public ::testing::Test {
protected:
    void SetUp() override { gl::clipboard::instance()->set_text_exchange(nullptr); }
    void TearDown() override { gl::clipboard::instance()->set_content(gl::clipboard_data()); }

    // A projector whose current view holds the points, pixels and flags given.
    primitive* display(const std::string& name, int count, const std::vector<bool>& active, int reference)
    {
        primitive* p = test_scene::add(scene, projector_type, name);
        projector_animation_key* key = get_current_projector_key(*p);
        EXPECT_NE(key, nullptr);
        view_control* view = key->get_current_view_control();
        std::vector<vector3> points, pixels;
        for (int i = 0; i < count; ++i) {
            points.push_back(vector3{{double(i), double(reference), 1.0}});
            pixels.push_back(vector3{{0.1 * i, 0.2, 1.0}});
        }
        view->get_calibration().set_correspondences(points, pixels, active, false, false, false);
        view->set_prim_ref_id(reference);
        return p;
    }

    static view_control& view_of(primitive& p) { return *get_current_projector_key(p)->get_current_view_control(); }

    scene_graph scene;
};

TEST_F(CalibrationClipboard, MergeAppendsTheCopiedActivePointsAndReplaceKeepsTheKeyId)
{
    primitive* source = display("source", 3, {true, false, true}, -1);
    view_of(*source).set_prim_ref_id(42);
    get_current_projector_key(*source)->name = "Copied";
    ASSERT_TRUE(copy_calibration_preset(*source));
    const std::string text = read_calibration_preset_clipboard();
    ASSERT_FALSE(text.empty());

    primitive* merged = display("merged", 1, {true}, -1);
    ASSERT_TRUE(paste_calibration_preset(*merged, calibration_paste_mode::merge, text));
    const auto& calibration = view_of(*merged).get_calibration();
    const std::vector<vector3> points = calibration.get_points_3d(false);
    ASSERT_EQ(points.size(), 3u) << "one own point, then the two active copied ones";
    EXPECT_EQ(points[1], (vector3{{0.0, -1.0, 1.0}})) << "the copied point 0";
    EXPECT_EQ(points[2], (vector3{{2.0, -1.0, 1.0}})) << "the inactive copied point 1 is left out";
    EXPECT_EQ(view_of(*merged).get_prim_ref_id(), 42) << "a view without a reference takes the copied one";

    primitive* replaced = display("replaced", 0, {}, 7);
    projector_animation_key* key = get_current_projector_key(*replaced);
    const int32_t own_id = key->id = replaced->get_keys().current_id = 5;
    ASSERT_TRUE(paste_calibration_preset(*replaced, calibration_paste_mode::replace, text));
    EXPECT_EQ(get_current_projector_key(*replaced), key) << "the key keeps its place";
    EXPECT_EQ(key->id, own_id);
    EXPECT_EQ(key->name, "Copied");
    EXPECT_EQ(view_of(*replaced).get_prim_ref_id(), 42);
    EXPECT_EQ(view_of(*replaced).get_calibration().get_points_3d(false).size(), 3u);

    primitive* cancelled = display("cancelled", 1, {true}, 9);
    EXPECT_TRUE(paste_calibration_preset(*cancelled, calibration_paste_mode::cancel, text));
    EXPECT_EQ(view_of(*cancelled).get_prim_ref_id(), 9);
    EXPECT_EQ(view_of(*cancelled).get_calibration().get_points_3d(false).size(), 1u);
}

TEST_F(CalibrationClipboard, OnlyABoundedCalibrationPresetContentReachesTheReader)
{
    primitive* source = display("source", 2, {true, true}, 3);
    const gl::clipboard_data preset = make_calibration_preset_content(*source);
    const std::string text = calibration_preset_text(preset);
    ASSERT_FALSE(text.empty());

    // The same text arriving as plain text (another program, or xclip) is no preset.
    gl::clipboard::instance()->set_content(gl::clipboard_data::from_text(text));
    EXPECT_EQ(read_calibration_preset_clipboard(), "");

    primitive* target = display("target", 1, {true}, -1);
    struct row {
        const char* what;
        std::string pasted;
    };
    const std::string huge = "<root>" + std::string(max_calibration_preset_bytes, ' ') + "</root>";
    for (const row& r :
         {row{"empty", ""}, row{"over the bound", huge}, row{"another root", "<other> 1 </other>"},
          row{"no data", "<root>\n<pak_stream>\n<pak_type>\n1\n</pak_type>\n</pak_stream>\n</root>\n"}}) {
        EXPECT_FALSE(paste_calibration_preset(*target, calibration_paste_mode::replace, r.pasted)) << r.what;
        EXPECT_EQ(view_of(*target).get_calibration().get_points_3d(false).size(), 1u) << r.what;
    }

    // A key of another type is left alone; a primitive without a projector key copies nothing.
    std::string other_type = text;
    const size_t at = other_type.find("<pak_type>");
    ASSERT_NE(at, std::string::npos);
    other_type.replace(other_type.find('1', at + 10), 1, "2");
    EXPECT_FALSE(paste_calibration_preset(*target, calibration_paste_mode::replace, other_type));
    primitive* thing = test_scene::add(scene, default_object_type, "thing");
    gl::clipboard::instance()->set_content(preset);
    EXPECT_FALSE(copy_calibration_preset(*thing));
    EXPECT_EQ(gl::clipboard::instance()->get_content().data_id(), preset.data_id()) << "the clipboard is unchanged";
}

} // namespace
} // namespace vesk::sg

#include "tests/support/gl_test_support.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"
#include "vesk/gl/ui/vglui/widget.h"
#include "vesk/monitoring/profiler_repository_v1.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace vesk::monitoring {
namespace {

// The "Code Profiler" window built into a real toolkit widget, read back label by label.
class code_profiler_window_test : public ::vesk::test::gl_test {
protected:
    void SetUp() override
    {
        ::vesk::test::gl_test::SetUp();
        if (IsSkipped())
            return;
        ui_ = vglui::vglui_interface::instance();
        vglui::item_host::install(ui_);
        panel_ = new vglui::widget("Code Profiler", 10003002, true, true, false, {10, 10});
        ui_->add_container(panel_);
        repository_.set_enabled(true);
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            vglui::vglui_interface::destroy();
            vglui::item_host::install(nullptr);
            ::vesk::test::gl_test::TearDown();
        }
    }

    void section(const std::string& name, int times = 1)
    {
        for (int n = 0; n < times; ++n) {
            repository_.begin_profile(name);
            repository_.end_profile(name);
        }
    }

    // The labels of each row of the panel, in order.
    std::vector<std::vector<vglui::label*>> rows() const
    {
        std::vector<std::vector<vglui::label*>> found;
        for (vglui::item* row : panel_->items()) {
            std::vector<vglui::label*> labels;
            if (row->kind() == 2)
                for (vglui::item* cell : static_cast<vglui::container*>(row)->items())
                    labels.push_back(dynamic_cast<vglui::label*>(cell));
            found.push_back(labels);
        }
        return found;
    }

    static std::vector<std::string> texts(const std::vector<vglui::label*>& labels)
    {
        std::vector<std::string> out;
        for (vglui::label* one : labels)
            out.push_back(one ? one->text() : std::string("<not a label>"));
        return out;
    }

    vglui::vglui_interface* ui_ = nullptr;
    vglui::widget* panel_ = nullptr;
    profiler_repository_v1 repository_;
    const uint32_t me_ = current_thread_id();
};

TEST_F(code_profiler_window_test, the_window_shows_a_header_then_each_thread_and_its_sections_depth_first)
{
    panel_->insert_item(new vglui::label("left over", vglui::invalid_id));
    repository_.begin_profile(std::string("frame"));
    section("draw");
    repository_.begin_profile(std::string("slow"));
    std::this_thread::sleep_for(std::chrono::milliseconds(2)); // at least 2 ms: well above the red mark
    repository_.end_profile(std::string("slow"));
    repository_.end_profile(std::string("frame"));
    section("busy", 63);

    repository_.build_panel(*panel_);
    const auto shown = rows();
    ASSERT_EQ(shown.size(), 6u) << "header, thread, busy, frame, draw, slow (the left-over item is gone)";
    EXPECT_EQ(texts(shown[0]),
              (std::vector<std::string>{"Name", "Mean (ms)", "Min (ms)", "Max (ms)", "CPU Usage (%)", "Call / Sec"}));
    const std::vector<int32_t> widths = {240, 120, 120, 120, 120, 120};
    for (size_t n = 0; n < widths.size(); ++n) {
        EXPECT_EQ(shown[0][n]->width(), widths[n]);
        EXPECT_EQ(shown[0][n]->height(), 16);
        EXPECT_EQ(shown[0][n]->style(), 15);
    }

    // The thread row: its name alone, not indented.
    ASSERT_EQ(shown[1].size(), 2u);
    EXPECT_EQ(shown[1][0]->width(), 0);
    EXPECT_EQ(shown[1][1]->text(), std::to_string(me_));
    EXPECT_EQ(shown[1][1]->width(), 240);

    // Sections in depth-first, name order, indented 20 pixels per level, with five values.
    const std::vector<std::pair<std::string, int32_t>> sections = {{"busy", 1}, {"frame", 1}, {"draw", 2}, {"slow", 2}};
    for (size_t n = 0; n < sections.size(); ++n) {
        const auto& row = shown[n + 2];
        ASSERT_EQ(row.size(), 7u) << sections[n].first;
        EXPECT_EQ(row[0]->width(), 20 * sections[n].second);
        EXPECT_EQ(row[1]->text(), sections[n].first);
        EXPECT_EQ(row[1]->width(), 240 - 20 * sections[n].second);
        for (size_t v = 2; v < 7; ++v) {
            EXPECT_EQ(row[v]->width(), 120);
            EXPECT_EQ(row[v]->height(), 16);
        }
    }
    const vglui::rgba red = {1, 0, 0, 1};
    const auto& slow = shown[5];
    EXPECT_EQ(slow[6]->text(), "1");
    EXPECT_EQ(slow[2]->foreground_color(), red) << "mean above 0.1 ms";
    EXPECT_EQ(slow[2]->second_color(), red);
    EXPECT_EQ(slow[4]->foreground_color(), red) << "max above 0.1 ms";
    const auto& busy = shown[2];
    EXPECT_EQ(busy[6]->text(), "63");
    EXPECT_EQ(busy[6]->foreground_color(), red) << "more than 62 calls a second";
    EXPECT_TRUE(shown[4][6]->auto_color()) << "one call a second keeps the skin's colours";

    EXPECT_EQ(panel_->max_size().y, 640);
    EXPECT_EQ(panel_->margin(), 18);
}

TEST_F(code_profiler_window_test, a_disabled_repository_leaves_the_window_alone_and_a_rebuild_replaces_the_rows)
{
    section("once");
    repository_.set_enabled(false);
    panel_->insert_item(new vglui::label("kept", vglui::invalid_id));
    repository_.build_panel(*panel_);
    ASSERT_EQ(panel_->item_count(), 1);

    repository_.set_enabled(true);
    repository_.build_panel(*panel_);
    EXPECT_EQ(panel_->item_count(), 3); // header, thread, "once"
    repository_.reset_period();
    repository_.build_panel(*panel_);
    EXPECT_EQ(panel_->item_count(), 3) << "the thread and its section stay, with zero counts, for one more period";
    repository_.reset_period();
    repository_.build_panel(*panel_);
    EXPECT_EQ(panel_->item_count(), 1) << "the header alone once the idle thread went";
    // The window draws.
    ::vesk::test::gl_test_target target(400, 300);
    ui_->resize(400, 300);
    ui_->draw();
    EXPECT_EQ(::vesk::test::take_gl_errors(), "");
}

} // namespace
} // namespace vesk::monitoring

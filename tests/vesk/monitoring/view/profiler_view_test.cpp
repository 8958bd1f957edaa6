#include "tests/vesk/monitoring/view/monitoring_view_fixture.h"
#include "vesk/core/log_stream.h"

#include <atomic>
#include <filesystem>
#include <mutex>

namespace vesk::monitoring::view::test {
namespace {

vglui::event toggled(int32_t id, bool on)
{
    vglui::event value(vglui::type_toggle, id, on);
    value.event_type = vglui::event_value_changed;
    return value;
}

vglui::event renamed(int32_t id)
{
    vglui::event value(vglui::type_label, id);
    value.event_type = vglui::event_rename;
    return value;
}

// A thread that keeps profiling nested sections in the repository until it is stopped.
class worker {
public:
    explicit worker(profiler_repository_v2& repository)
        : thread_([this, &repository] {
              id_.store(::vesk::current_thread_id());
              while (!stop_.load()) {
                  repository.begin_profile(std::string("render"));
                  repository.begin_profile(std::string("upload"));
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
                  repository.end_profile(std::string("upload"));
                  repository.begin_profile(std::string("draw_scene"));
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
                  repository.end_profile(std::string("draw_scene"));
                  repository.end_profile(std::string("render"));
              }
          })
    {
    }
    ~worker()
    {
        stop_.store(true);
        thread_.join();
    }
    uint32_t id() const { return id_.load(); }

private:
    std::atomic<bool> stop_{false};
    std::atomic<uint32_t> id_{0};
    std::thread thread_;
};

TEST_F(view_fixture, live_profiles_over_loopback_fill_the_list_cells_and_plot_and_make_a_readable_screenshot)
{
    auto* enable = find<vglui::toggle>(profiler_view::enable_offset, vglui::type_toggle);
    ASSERT_TRUE(enable);
    enable->set_value(true);
    send(profiler_view::enable_offset, toggled(base + profiler_view::enable_offset, true));
    ASSERT_TRUE(publication_->client()->is_enabled());
    ASSERT_TRUE(repository_->is_enabled());
    worker profiled(*repository_);
    ASSERT_TRUE(wait_for([&] { return profiled.id() != 0; }));
    const std::string thread = std::to_string(profiled.id());

    // The hierarchy comes every 5 s, the statistics every second.
    ASSERT_TRUE(wait_for([&] { return row_named("upload") && row_named("draw_scene") && row_named(thread); }))
        << ::testing::PrintToString(row_texts());
    ASSERT_TRUE(wait_for([&] { return cell_text("upload", 5) != "..."; }));
    EXPECT_GT(std::stoi(cell_text("upload", 5)), 0);
    EXPECT_EQ(row_named("render")->level(), 1);
    EXPECT_EQ(row_named("upload")->level(), 2);

    // Plot "upload" and "draw_scene"; their lines fill as statistics arrive.
    vglui::list* list = rows();
    for (const char* name : {"upload", "draw_scene"}) {
        list->set_selected_item(row_named(name));
        press(hierarchy_panel::plot_unplot_offset);
    }
    press(plot_panel::first_value_entry_offset + plot_cpu);
    const uint32_t upload = profile_signature(thread + "\\render\\upload");
    ASSERT_TRUE(wait_for([&] {
        bool filled = false;
        view_->inspect([&](view_data&, hierarchy_panel&, plot_panel& plot) {
            const plot_history mean = plot.series(upload).series[plot_cpu];
            filled = std::count_if(mean.values.begin(), mean.values.end(), [](double v) { return v > 0.0; }) >= 3;
        });
        return filled;
    }));

    // The screenshot of the view with live profiles: not blank.
    frame();
    draw_pixels();
    const std::string shots = folder_.file("screenshots");
    const std::vector<std::string> written = ui_->save_screenshots(false, shots);
    ASSERT_EQ(written.size(), 1u);
    if (const char* keep = std::getenv("VESK_MONITORING_VIEW_SCREENSHOT"))
        std::filesystem::copy_file(written[0], keep, std::filesystem::copy_options::overwrite_existing);
    VESK_REQUIRE_TOOL(::vesk::test::missing_program("/usr/bin/identify", "imagemagick"));
    const std::string size = ::vesk::test::command_output("/usr/bin/identify -format '%w %h' " + written[0]);
    EXPECT_EQ(size.substr(0, 4), std::to_string(window_->width()).substr(0, 4)) << size;
    const std::string deviation = ::vesk::test::command_output(
        "/usr/bin/convert " + written[0] + " -colorspace Gray -format '%[fx:standard_deviation]' info:");
    EXPECT_GT(std::stod(deviation), 0.05) << deviation;
    const std::string colours = ::vesk::test::command_output("/usr/bin/identify -format '%k' " + written[0]);
    EXPECT_GT(std::stoi(colours), 20) << colours;

    // Switching "upload" off through the row menu: the server obeys this machine's request and the next
    // hierarchy shows the section off.
    list = rows();
    list->set_selected_item(row_named("upload"));
    press(hierarchy_panel::toggle_active_offset);
    frame();
    ASSERT_TRUE(row_named("upload"));
    EXPECT_DOUBLE_EQ(row_named("upload")->text_color()[3], 0.5);
    bool server_off = false;
    ASSERT_TRUE(wait_for([&] {
        repository_->visit_profiles([&](const profiler_repository_v2::thread_profiles& profiles) {
            const auto found = profiles.find(profiled.id());
            server_off = false;
            if (found == profiles.end())
                return;
            const auto section = found->second->sections.find(upload);
            server_off = section != found->second->sections.end() && !section->second->enabled;
        });
        return server_off;
    }));
}

TEST_F(view_fixture, record_stays_off_without_live_profiles_or_a_data_file)
{
    auto* record = find<vglui::toggle>(profiler_view::record_offset, vglui::type_toggle);
    ASSERT_TRUE(record);
    // The client is off: the toggle flips back and no recording starts.
    record->set_value(true);
    send(profiler_view::record_offset, toggled(base + profiler_view::record_offset, true));
    EXPECT_FALSE(record->value());
    EXPECT_FALSE(repository_->recorder()->is_recording());

    // The client is on but the data file cannot be made: the toggle goes back off and the log says why.
    publication_->client()->set_enabled(true);
    ::vesk::test::write_file(folder_.file("not_a_folder"), "x");
    directory_manager::instance()->set_directory(monitoring_directory, folder_.file("not_a_folder") + "/monitoring/");
    const size_t before = count_log_entries("the recording did not start");
    record->set_value(true);
    send(profiler_view::record_offset, toggled(base + profiler_view::record_offset, true));
    EXPECT_FALSE(record->value());
    EXPECT_FALSE(repository_->recorder()->is_recording());
    EXPECT_EQ(count_log_entries("the recording did not start"), before + 1);

    // With a folder it records each statistics message as a frame, and stops when switched off.
    directory_manager::instance()->set_directory(monitoring_directory, folder_.file("monitoring") + "/");
    record->set_value(true);
    send(profiler_view::record_offset, toggled(base + profiler_view::record_offset, true));
    EXPECT_TRUE(record->value());
    ASSERT_TRUE(repository_->recorder()->is_recording());
    view_->on_hierarchy(
        parse("{\"e\":\"1\",\"f\":\"1\",\"g\":{\"j\":[{\"h\":\"42\",\"i\":\"true\",\"j\":[{\"h\":\"io\","
              "\"i\":\"true\",\"j\":\"\"}]}]}}\n"));
    frame();
    const std::string io = std::to_string(profile_signature("42\\io"));
    for (int i = 0; i < 3; ++i)
        view_->on_statistics(parse("{\"e\":\"2\",\"f\":\"" + std::to_string(5 + i) +
                                   "\",\"l\":[{\"n\":\"1\",\"o\":\"2\","
                                   "\"p\":\"30\",\"q\":\"15\",\"m\":\"" +
                                   io + "\"}]}\n"));
    record->set_value(false);
    send(profiler_view::record_offset, toggled(base + profiler_view::record_offset, false));
    EXPECT_FALSE(repository_->recorder()->is_recording());
    recording_header header;
    recording_frames frames;
    ASSERT_TRUE(profiler_recorder::load(repository_->recorder()->header_path(), header, frames));
    EXPECT_EQ(header.frame_count_, 3);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[2].at(profile_signature("42\\io")).count, 15);
}

TEST_F(view_fixture, network_option_fields_store_the_settings_and_reopen_both_ends)
{
    frame();
    auto* port = find<vglui::label>(profiler_view::server_send_port_offset, vglui::type_label);
    auto* address = find<vglui::label>(profiler_view::multicast_address_offset, vglui::type_label);
    ASSERT_TRUE(port && address);
    EXPECT_EQ(address->text(), "127.0.0.1");
    EXPECT_EQ(port->text(), std::to_string(monitoring_settings::instance()->get().server_send_port));

    const int new_port = free_udp_port();
    port->set_text(std::to_string(new_port));
    send(profiler_view::server_send_port_offset, renamed(base + profiler_view::server_send_port_offset));
    EXPECT_EQ(monitoring_settings::instance()->get().server_send_port, new_port);
    EXPECT_EQ(publication_->client()->settings().server_send_port, new_port);
    EXPECT_EQ(publication_->server()->settings().server_send_port, new_port);

    // Text that is no port keeps the stored one; the next fill shows it again.
    port->set_text("");
    send(profiler_view::server_send_port_offset, renamed(base + profiler_view::server_send_port_offset));
    EXPECT_EQ(monitoring_settings::instance()->get().server_send_port, new_port);
    frame();
    EXPECT_EQ(port->text(), std::to_string(new_port));

    // "Enable" stores a changed group address before the ends open their sockets.
    address->set_text("127.0.0.2");
    send(profiler_view::enable_offset, toggled(base + profiler_view::enable_offset, true));
    EXPECT_EQ(monitoring_settings::instance()->get().multicast_address, "127.0.0.2");
    EXPECT_EQ(publication_->server()->settings().multicast_address, "127.0.0.2");
    EXPECT_TRUE(publication_->server()->is_enabled());
    EXPECT_TRUE(publication_->client()->is_enabled());
    send(profiler_view::enable_offset, toggled(base + profiler_view::enable_offset, false));
    EXPECT_FALSE(publication_->client()->is_enabled());

    // Events 6 and 5 save and load the monitoring settings file.
    press(profiler_view::save_settings_offset);
    const std::string saved = folder_.file("monitoring") + "/default_project.pm";
    ASSERT_TRUE(std::filesystem::exists(saved));
    EXPECT_NE(::vesk::test::read_file(saved).find("127.0.0.2"), std::string::npos);
    std::string text = ::vesk::test::read_file(saved);
    text.replace(text.find("127.0.0.2"), 9, "127.0.0.3");
    ::vesk::test::write_file(folder_.file("other.pm"), text);
    view_->set_file_chooser(
        [&](const std::string&, const std::vector<std::pair<std::string, std::string>>& filters, const std::string&) {
            EXPECT_EQ(filters.at(0).second, "*.pm");
            return folder_.file("other.pm");
        });
    press(profiler_view::load_settings_offset);
    EXPECT_EQ(monitoring_settings::instance()->get().multicast_address, "127.0.0.3");
    EXPECT_EQ(address->text(), "127.0.0.3");
    // Events from the network never choose or write files.
    vglui::event remote(vglui::type_menu_button, base + profiler_view::save_settings_offset);
    remote.network_event = true;
    std::filesystem::remove(saved);
    send(profiler_view::save_settings_offset, remote);
    EXPECT_FALSE(std::filesystem::exists(saved));
}

TEST_F(view_fixture, a_ten_frame_recording_replays_frame_by_frame_and_live_preview_resumes)
{
    // A recording as the recorder writes it: header JSON and six lines per record.
    recording_header header;
    header.frame_count_ = 10;
    header.start = "10:00:00";
    header.stop = "10:00:10";
    auto thread = std::make_shared<profiler_data_header>();
    thread->name = "42";
    auto io = std::make_shared<profiler_data_header>();
    io->name = "io";
    thread->children.push_back(io);
    header.root.children.push_back(thread);
    const std::string path = folder_.file("session.pmr");
    ::vesk::test::write_file(path, profile_json::write_recording_header(header));
    const uint32_t signature = profile_signature("42\\io");
    std::string data;
    for (int frame_index = 0; frame_index < 10; frame_index += 2)
        data += std::to_string(frame_index) + "\n" + std::to_string(signature) + "\n0.5\n1\n" +
                std::to_string(100 * (frame_index + 1)) + "\n" + std::to_string(frame_index + 1) + "\n";
    ::vesk::test::write_file(folder_.file("session.pmrd"), data);
    view_->set_file_chooser([&](const std::string&, const std::vector<std::pair<std::string, std::string>>& filters,
                                const std::string& start) {
        EXPECT_EQ(filters.at(0).first, "Monitoring record file (*.pmr)");
        EXPECT_EQ(start, folder_.file("monitoring") + "/");
        return path;
    });
    publication_->client()->set_enabled(true);
    press(profiler_view::open_recording_offset);
    EXPECT_TRUE(view_->is_replaying());
    EXPECT_FALSE(publication_->client()->is_enabled());
    frame();
    auto* replay_row = find<vglui::container>(profiler_view::replay_row_offset, vglui::type_widget);
    auto* settings_row = find<vglui::container>(profiler_view::settings_row_offset, vglui::type_widget);
    auto* slider = find<vglui::slider>(profiler_view::frame_slider_offset, vglui::type_slider);
    ASSERT_TRUE(replay_row && settings_row && slider);
    EXPECT_TRUE(replay_row->visible_flag());
    EXPECT_FALSE(settings_row->visible_flag());
    EXPECT_DOUBLE_EQ(slider->maximum(), 9.0);
    EXPECT_EQ(row_texts(), (std::vector<std::string>{"42@0", "io@1"}));
    EXPECT_EQ(cell_text("io", 5), "1");

    int frame_index = -1;
    auto current = [&] {
        view_->inspect([&](view_data& d, hierarchy_panel&, plot_panel&) { frame_index = *d.frame_index; });
        return frame_index;
    };
    press(profiler_view::previous_frame_offset);
    EXPECT_EQ(current(), 0);
    press(profiler_view::next_frame_offset);
    frame();
    EXPECT_EQ(current(), 1);
    EXPECT_EQ(cell_text("io", 1), "..."); // frame 1 holds no record of "io"
    vglui::event moved(vglui::type_slider, base + profiler_view::frame_slider_offset, 42.0);
    moved.event_type = vglui::event_value_changed;
    send(profiler_view::frame_slider_offset, moved);
    EXPECT_EQ(current(), 9);
    press(profiler_view::next_frame_offset);
    EXPECT_EQ(current(), 9);
    moved.d_value = 8.0;
    send(profiler_view::frame_slider_offset, moved);
    frame();
    EXPECT_EQ(cell_text("io", 5), "9");

    // Plotting during replay fills the series from the frames; the cursor stands at the frame.
    vglui::list* list = rows();
    list->set_selected_item(row_named("io"));
    press(hierarchy_panel::plot_unplot_offset);
    frame();
    view_->inspect([&](view_data&, hierarchy_panel&, plot_panel& plot) {
        EXPECT_FLOAT_EQ(plot.cursor(), 8.0f);
        const plot_data_source source = plot.series(signature);
        EXPECT_EQ(source.series[plot_calls].values, (std::vector<double>{1, 0, 3, 0, 5, 0, 7, 0, 9, 0}));
    });
    auto* area = find<vglui::container>(plot_panel::plot_area_offset, vglui::type_widget);
    ASSERT_TRUE(area && area->item_count() == 1);
    EXPECT_EQ(area->item_at(0)->width(), 300);

    press(profiler_view::resume_live_offset);
    frame();
    EXPECT_FALSE(view_->is_replaying());
    EXPECT_TRUE(publication_->client()->is_enabled());
    EXPECT_FALSE(replay_row->visible_flag());
    EXPECT_TRUE(settings_row->visible_flag());
    EXPECT_TRUE(row_texts().empty());
    auto* profiling = find<vglui::container>(profiler_view::profiling_offset, vglui::type_widget);
    ASSERT_TRUE(profiling && profiling->menu_bar());
    EXPECT_TRUE(profiling->menu_bar()
                    ->get_item(base + profiler_view::open_recording_offset, vglui::type_menu_button)
                    ->enabled());
    EXPECT_FALSE(
        profiling->menu_bar()->get_item(base + profiler_view::resume_live_offset, vglui::type_menu_button)->enabled());

    // A recording that does not load changes nothing.
    ::vesk::test::write_file(path, "{ not json");
    press(profiler_view::open_recording_offset);
    EXPECT_FALSE(view_->is_replaying());
    EXPECT_TRUE(publication_->client()->is_enabled());
}

TEST_F(view_fixture, resizing_one_panel_lines_up_the_other_and_the_window)
{
    frame();
    auto* hierarchy = find<vglui::container>(hierarchy_panel::widget_offset, vglui::type_widget);
    auto* plot = find<vglui::container>(plot_panel::plot_widget_offset, vglui::type_widget);
    auto* profiling = find<vglui::container>(profiler_view::profiling_offset, vglui::type_widget);
    ASSERT_TRUE(hierarchy && plot && profiling);
    hierarchy->set_size(900, 700);
    send(hierarchy_panel::widget_offset, vglui::event(vglui::type_widget, base + hierarchy_panel::widget_offset));
    frame();
    EXPECT_EQ(plot->height(), 700);
    EXPECT_EQ(profiling->width(), 900 + plot->width());
    auto* list = rows();
    ASSERT_TRUE(list);
    EXPECT_LE(list->height(), 700);

    plot->set_size(plot->width(), 600);
    send(plot_panel::plot_widget_offset, vglui::event(vglui::type_widget, base + plot_panel::plot_widget_offset));
    frame();
    EXPECT_EQ(hierarchy->height(), 600);
    EXPECT_EQ(hierarchy->width(), 900);
    // Ids outside the view's range are not its events.
    EXPECT_FALSE(repository_->on_ui_event(vglui::event(vglui::type_button, base + 120)));
    EXPECT_FALSE(repository_->on_ui_event(vglui::event(vglui::type_button, base - 1)));

    // The view's widgets draw through it: they go when it goes, and the interface draws on.
    repository_->set_monitoring_view(nullptr);
    view_.reset();
    EXPECT_EQ(ui_->get_item(base + profiler_view::profiling_offset, vglui::type_widget), nullptr);
    EXPECT_EQ(ui_->get_item(base, vglui::type_widget), window_);
    draw_pixels();
}

} // namespace
} // namespace vesk::monitoring::view::test

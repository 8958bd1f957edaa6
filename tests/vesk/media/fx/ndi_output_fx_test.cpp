#include "tests/support/gl_test_support.h"
#include "tests/support/log_mark.h"

#include <GL/glew.h>

#include "platform/ndi/ndi_sender_library.h"
#include "vesk/core/string_utils.h"
#include "vesk/gl/ui/vglui/event.h"
#include "vesk/media/fx/fx_registration.h"
#include "vesk/media/fx/light_fx_factory.h"
#include "vesk/media/fx/ndi_output_fx.h"
#include "vesk/system/os_tools.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace vesk::media::fx {
namespace {

using platform::ndi::ndi_sender_library;

std::string this_host()
{
    return string_utils::to_lower(system::system_tools::get_computer_name());
}

// Restores the process-wide NDI state around each test.
class ndi_state : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        ndi_sender_library::reset();
        ndi_source_fx::set_server_list_source({});
    }
    void TearDown() override
    {
        ndi_sender_library::reset();
        ndi_source_fx::set_server_list_source({});
        test::gl_test::TearDown();
    }

    // Servers, then the panel refresh that fills parameter 2 and the choice of the named one.
    static void choose_server(ndi_source_fx& fx, const std::vector<std::string>& servers, const std::string& chosen)
    {
        ndi_source_fx::set_server_list_source([servers] { return servers; });
        fx.panel_hook(nullptr);
        fx.set_parameter(ndi_source_fx::server_id, ndi_server_id(chosen), true);
    }
};

TEST(ndi_output_fx, the_server_id_is_the_one_at_a_time_hash_of_the_text)
{
    // Values from an independent implementation (bytes taken as signed characters).
    const std::vector<std::pair<std::string, int32_t>> table = {
        {"", 0}, {"a", -902917054}, {"server-01", -1496477763}, {"render2", 1845820219}, {"caf\xc3\xa9", -644058978},
    };
    for (const auto& [text, id] : table)
        EXPECT_EQ(ndi_server_id(text), id) << text;
}

TEST_F(ndi_state, new_effects_number_themselves_and_a_loaded_number_raises_the_counter)
{
    ndi_source_fx first;
    ndi_source_fx second;
    EXPECT_EQ(second.source_number(), first.source_number() + 1);
    EXPECT_EQ(first.get_parameter(ndi_source_fx::source_name_id).s_value,
              "ndi_source_fx" + std::to_string(first.source_number()));
    EXPECT_EQ(first.get_parameter(ndi_source_fx::source_name_id).tooltip, "Network video source name must be unique");
    const fx_parameter server = first.get_parameter(ndi_source_fx::server_id);
    EXPECT_EQ(server.type, fx_parameter_list);
    EXPECT_EQ(server.min_value, -2147483648.0);
    EXPECT_EQ(server.max_value, 2147483647.0);
    EXPECT_EQ(server.tooltip, "Select streaming server");

    const int32_t loaded_number = second.source_number() + 5;
    std::istringstream saved("<ndi_source_fx>\n<ndi_source_name>\nstage_left\n</ndi_source_name>\n"
                             "<ndi_source_number>\n" +
                             std::to_string(loaded_number) +
                             "\n</ndi_source_number>\n<ndi_sender_name>\n-1496477763\n</ndi_sender_name>\n"
                             "</ndi_source_fx>\n");
    ndi_source_fx loaded;
    loaded.load_xml(saved);
    EXPECT_EQ(loaded.source_number(), loaded_number);
    EXPECT_EQ(loaded.get_parameter(ndi_source_fx::source_name_id).s_value, "stage_left");
    EXPECT_EQ(loaded.get_parameter(ndi_source_fx::server_id).value, -1496477763.0);
    ndi_source_fx next;
    EXPECT_EQ(next.source_number(), loaded_number + 1);

    // The saved form, a negative choice with its sign, and the same values back.
    loaded.set_parameter(ndi_source_fx::server_id, -5, false);
    std::ostringstream out;
    loaded.save_xml(out);
    const std::string expected =
        "<ndi_source_fx>\n<ndi_source_name>\nstage_left\n</ndi_source_name>\n"
        "<ndi_source_number>\n" +
        std::to_string(loaded_number) +
        "\n</ndi_source_number>\n<ndi_sender_name>\n-5\n</ndi_sender_name>\n</ndi_source_fx>\n";
    EXPECT_EQ(out.str(), expected);
    ndi_source_fx again;
    std::istringstream back(out.str() + "<next_element>\n");
    again.load_xml(back);
    EXPECT_EQ(again.get_parameter(ndi_source_fx::server_id).value, -5.0);
    std::string rest;
    back >> rest;
    EXPECT_EQ(rest, "<next_element>") << "the reader stops after its own end tag";
}

TEST_F(ndi_state, xml_of_another_element_is_left_unread_and_a_missing_end_tag_is_reported)
{
    ndi_source_fx fx;
    const std::string before = fx.get_parameter(ndi_source_fx::source_name_id).s_value;
    std::istringstream other("<stack_fx>\n<x>\n");
    fx.load_xml(other);
    std::string token;
    other >> token;
    EXPECT_EQ(token, "<stack_fx>");
    EXPECT_EQ(fx.get_parameter(ndi_source_fx::source_name_id).s_value, before);

    test::log_mark mark;
    std::istringstream cut("<ndi_source_fx>\n<ndi_source_name>\ncut_short\n</ndi_source_name>\n");
    fx.load_xml(cut);
    EXPECT_EQ(fx.get_parameter(ndi_source_fx::source_name_id).s_value, "cut_short");
    EXPECT_TRUE(mark.any_containing("get_close_tag( get_save_name() )"));
}

TEST_F(ndi_state, ui_events_answer_queries_and_store_names_with_underscores_for_blanks)
{
    ndi_sender_library::simulate_recording(true);
    ndi_source_fx fx;
    fx.set_base_item_id(1000);
    choose_server(fx, {this_host()}, this_host());
    test::gl_test_target target(8, 8);
    fx.process(8, 8); // the chosen server: the sender starts
    ASSERT_NE(fx.sender(), nullptr);
    EXPECT_EQ(ndi_sender_library::live_sources(),
              std::vector<std::string>{fx.get_parameter(ndi_source_fx::source_name_id).s_value});

    std::vector<fx_parameter*> changed;
    vglui::event rename(0, 1000 + ndi_source_fx::source_name_id);
    rename.s_value = "front of house";
    EXPECT_TRUE(fx.on_ui_event(rename, changed));
    EXPECT_EQ(fx.get_parameter(ndi_source_fx::source_name_id).s_value, "front_of_house");
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0]->id, ndi_source_fx::source_name_id);
    // The running source is made again under the new name, the old one gone.
    EXPECT_EQ(ndi_sender_library::live_sources(), std::vector<std::string>{"front_of_house"});

    vglui::event query(0, 1000 + ndi_source_fx::source_name_id);
    query.event_type = fx_event_value_query;
    EXPECT_TRUE(fx.on_ui_event(query, changed));
    EXPECT_EQ(query.s_value, "front_of_house");
    vglui::event list_query(0, 1000 + ndi_source_fx::server_id);
    list_query.event_type = fx_event_value_query;
    EXPECT_TRUE(fx.on_ui_event(list_query, changed));
    EXPECT_EQ(list_query.i_value, ndi_server_id(this_host()));
    vglui::event unknown(0, 1000 + 9);
    EXPECT_FALSE(fx.on_ui_event(unknown, changed));
    fx.release();
    EXPECT_TRUE(ndi_sender_library::live_sources().empty());
}

TEST_F(ndi_state, the_server_list_is_rebuilt_or_updated_in_place_and_keeps_the_choice)
{
    ndi_source_fx fx;
    const auto entries = [&] { return fx.get_parameter(ndi_source_fx::server_id).combo_items; };
    ndi_source_fx::set_server_list_source([] { return std::vector<std::string>{}; });
    fx.panel_hook(nullptr);
    EXPECT_TRUE(entries().empty());

    choose_server(fx, {"alpha", "", "beta", "gamma"}, "beta");
    EXPECT_EQ(entries(), (std::vector<fx_combo_item>{{"alpha", ndi_server_id("alpha")},
                                                     {"beta", ndi_server_id("beta")},
                                                     {"gamma", ndi_server_id("gamma")}}));

    // Same count: entries whose server is still listed stay where they are; the one whose server went
    // takes the new server; the choice (by id) survives.
    ndi_source_fx::set_server_list_source([] { return std::vector<std::string>{"delta", "gamma", "alpha"}; });
    fx.panel_hook(nullptr);
    EXPECT_EQ(entries(), (std::vector<fx_combo_item>{{"alpha", ndi_server_id("alpha")},
                                                     {"delta", ndi_server_id("delta")},
                                                     {"gamma", ndi_server_id("gamma")}}));
    EXPECT_EQ(fx.get_parameter(ndi_source_fx::server_id).value, ndi_server_id("beta"))
        << "the stored choice is kept even while its server is absent";

    // Another count: rebuilt in server order.
    ndi_source_fx::set_server_list_source([] { return std::vector<std::string>{"beta", "alpha"}; });
    fx.panel_hook(nullptr);
    EXPECT_EQ(entries(),
              (std::vector<fx_combo_item>{{"beta", ndi_server_id("beta")}, {"alpha", ndi_server_id("alpha")}}));
    EXPECT_EQ(fx.get_parameter(ndi_source_fx::server_id).value, ndi_server_id("beta"));
}

// Pictures of w x h RGBA texels, different per frame number, uploaded with nearest sampling.
std::vector<uint8_t> frame_pixels(int w, int h, int frame)
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int v : {(16 * x + 40 * frame) % 256, (32 * y + 8) % 256, 60 * frame % 256, 255})
                pixels.push_back(static_cast<uint8_t>(v));
    return pixels;
}

gl::texture_rectangle upload(int w, int h, const std::vector<uint8_t>& pixels, int32_t internal_format)
{
    gl::texture_rectangle texture;
    texture.put_data(w, h, pixels.data(), GL_RGBA, internal_format, GL_UNSIGNED_BYTE);
    texture.bind();
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    texture.unbind();
    return texture;
}

// What NDI should receive for a picture: BGRA (alpha 255 for RGB inputs), top row first.
std::vector<uint8_t> expected_frame(int w, int h, const std::vector<uint8_t>& rgba, bool rgb)
{
    std::vector<uint8_t> out;
    for (int row = 0; row < h; ++row) {
        const int y = h - 1 - row;
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &rgba[static_cast<size_t>((y * w + x) * 4)];
            out.insert(out.end(), {p[2], p[1], p[0], rgb ? uint8_t{255} : p[3]});
        }
    }
    return out;
}

TEST_F(ndi_state, each_send_hands_over_the_previous_read_back_and_never_an_unfilled_buffer)
{
    if (test::gl_core_profile())
        GTEST_SKIP() << "the effect draws with the fixed-function stage: compatibility only";
    ndi_sender_library::simulate_recording(true);
    constexpr int w = 16;
    constexpr int h = 8;
    struct format_case {
        int32_t internal_format;
        uint32_t fourcc;
    };
    for (const format_case c :
         {format_case{GL_RGBA8, platform::ndi::fourcc_bgra}, format_case{GL_RGB8, platform::ndi::fourcc_bgrx}}) {
        SCOPED_TRACE(c.internal_format);
        ndi_sender_library::reset();
        ndi_sender_library::simulate_recording(true);
        ndi_source_fx fx;
        choose_server(fx, {"elsewhere", this_host()}, this_host());
        test::gl_test_target target(w, h);
        std::vector<std::vector<uint8_t>> pictures;
        for (int frame = 0; frame < 3; ++frame) {
            pictures.push_back(frame_pixels(w, h, frame));
            fx.set_input(0, upload(w, h, pictures.back(), c.internal_format));
            fx.process(w, h);
            // Passed through unchanged.
            const bool rgb = c.internal_format == GL_RGB8;
            const uint8_t* p = &pictures.back()[static_cast<size_t>((3 * w + 5) * 4)];
            EXPECT_EQ(target.pixel(5, 3), (test::rgba8{p[0], p[1], p[2], rgb ? uint8_t{255} : p[3]}));
        }
        const auto frames = ndi_sender_library::recorded_frames();
        // The first send had only the buffer read at that same send: nothing was handed over.
        ASSERT_EQ(frames.size(), 2u);
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].width, w);
            EXPECT_EQ(frames[i].height, h);
            EXPECT_EQ(frames[i].fourcc, c.fourcc);
            EXPECT_EQ(frames[i].line_stride_bytes, 4 * w);
            EXPECT_EQ(frames[i].frame_rate_n, 30000);
            EXPECT_EQ(frames[i].frame_rate_d, 1001);
            EXPECT_EQ(frames[i].frame_format, platform::ndi::frame_format_progressive);
            EXPECT_EQ(frames[i].timecode, platform::ndi::timecode_synthesize);
            // Frame i carries the picture read at the send before it.
            EXPECT_EQ(frames[i].pixels, expected_frame(w, h, pictures[i], c.internal_format == GL_RGB8)) << i;
        }
        fx.release();
    }
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST_F(ndi_state, odd_widths_grow_by_one_and_other_formats_or_servers_send_nothing)
{
    if (test::gl_core_profile())
        GTEST_SKIP() << "the effect draws with the fixed-function stage: compatibility only";
    ndi_sender_library::simulate_recording(true);
    {
        ndi_source_fx fx;
        choose_server(fx, {this_host()}, this_host());
        test::gl_test_target target(1279, 4);
        fx.set_input(0, upload(1279, 4, frame_pixels(1279, 4, 1), GL_RGBA8));
        fx.process(1279, 4);
        fx.process(1279, 4);
        const auto frames = ndi_sender_library::recorded_frames();
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].width, 1280);
        EXPECT_EQ(frames[0].line_stride_bytes, 5120);
        EXPECT_EQ(frames[0].pixels.size(), 5120u * 4u);
        fx.release();
    }
    ndi_sender_library::reset();
    ndi_sender_library::simulate_recording(true);
    {
        // A floating-point input is passed through but not sent.
        ndi_source_fx fx;
        choose_server(fx, {this_host()}, this_host());
        test::gl_test_target target(8, 8);
        gl::texture_rectangle input;
        const std::vector<float> half(8 * 8 * 4, 0.5f);
        input.put_data(8, 8, half.data(), GL_RGBA, GL_RGBA16F, GL_FLOAT);
        fx.set_input(0, input);
        for (int i = 0; i < 3; ++i)
            fx.process(8, 8);
        EXPECT_TRUE(ndi_sender_library::recorded_frames().empty());
        EXPECT_NEAR(target.pixel(4, 4).r, 128, 1);
        fx.release();
    }
    {
        // Another server chosen: no sender, nothing drawn.
        ndi_source_fx fx;
        choose_server(fx, {this_host(), "other-server"}, "other-server");
        test::gl_test_target target(8, 8);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        fx.set_input(0, upload(8, 8, frame_pixels(8, 8, 2), GL_RGBA8));
        for (int i = 0; i < 3; ++i)
            fx.process(8, 8);
        EXPECT_EQ(fx.sender(), nullptr);
        EXPECT_EQ(target.pixel(4, 4), (test::rgba8{0, 0, 255, 255}));
        EXPECT_TRUE(ndi_sender_library::recorded_frames().empty());
        fx.release();
    }
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST_F(ndi_state, without_the_ndi_runtime_the_effect_logs_and_passes_its_input_through)
{
    if (test::gl_core_profile())
        GTEST_SKIP() << "the effect draws with the fixed-function stage: compatibility only";
    test::log_mark mark;
    ndi_source_fx fx;
    choose_server(fx, {this_host()}, this_host());
    test::gl_test_target target(8, 8);
    const auto pixels = frame_pixels(8, 8, 1);
    fx.set_input(0, upload(8, 8, pixels, GL_RGBA8));
    fx.process(8, 8);
    fx.process(8, 8);
    EXPECT_EQ(mark.count_containing("NDI initialization failed."), 1u) << "once per sender made";
    ASSERT_NE(fx.sender(), nullptr);
    EXPECT_FALSE(fx.sender()->has_instance());
    EXPECT_TRUE(ndi_sender_library::live_sources().empty());
    const uint8_t* p = &pixels[static_cast<size_t>((2 * 8 + 6) * 4)];
    EXPECT_EQ(target.pixel(6, 2), (test::rgba8{p[0], p[1], p[2], p[3]}));
    fx.release();
}

TEST_F(ndi_state, the_factory_makes_the_ndi_output_under_its_registered_name)
{
    for (const builtin_fx_row& row : builtin_fx_table())
        if (std::string(row.name) == "ndi_out")
            row.register_row(row);
    const std::unique_ptr<light_fx> fx = light_fx_factory::instance().create_fx("ndi_out");
    ASSERT_NE(fx, nullptr);
    EXPECT_NE(dynamic_cast<ndi_source_fx*>(fx.get()), nullptr);
    EXPECT_EQ(fx->category, 14);
    EXPECT_EQ(fx->name, "ndi_out");
    EXPECT_EQ(fx->class_id, "ndi_source_fx");
    EXPECT_EQ(fx->get_num_inputs(), 1);
}

} // namespace
} // namespace vesk::media::fx

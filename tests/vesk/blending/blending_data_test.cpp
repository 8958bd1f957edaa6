#include "vesk/blending/blending.h"

#include "tests/support/log_mark.h"
#include "tests/support/stream_rest.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vesk::blending {
namespace {

using vesk::test::log_mark;
using vesk::test::rest_of;

blending_parameters_data read_parameters(const std::string& text, blending_parameters_data start = {})
{
    std::istringstream in(text);
    start.read_xml(in);
    return start;
}

TEST(blending_parameters_data, writes_black_level_before_the_offsets_and_reads_every_field_back)
{
    blending_parameters_data data;
    std::ostringstream out;
    data.write_xml(out);
    const std::string text = out.str();
    EXPECT_LT(text.find("<black_level> 0 </black_level>"), text.find("<alpha_offset_x> 0 </alpha_offset_x>"));
    EXPECT_LT(text.find("<alpha_offset_x>"), text.find("<alpha_offset_y>"));
    EXPECT_EQ(text.rfind("</blending_parameters_data>\n"), text.size() - 28);

    // Distinct values in every field, one of them without a short exact text.
    blending_parameters_data changed{0.5, 1.5, 0.9, 0.1, 1.25, 1.0 / 3.0, 3.0, -0.2, 0.3, 0.004, 4.0};
    std::ostringstream changed_out;
    changed.write_xml(changed_out);
    log_mark mark;
    EXPECT_EQ(read_parameters(changed_out.str()), changed);
    EXPECT_FALSE(mark.any_containing("VESK_ASSERT"));
}

TEST(blending_parameters_data, older_gamma_elements_hold_the_reciprocal_and_are_taken_only_above_zero)
{
    struct old_case {
        const char* element;
        double proj_gamma_new;
        double alpha_gamma_new;
    };
    const old_case cases[] = {
        {"<proj_gamma> 2 </proj_gamma>", 0.5, 2.2},
        {"<proj_gamma> 0 </proj_gamma>", 1.0, 2.2},
        {"<alpha_gamma> 4 </alpha_gamma>", 1.0, 0.25},
        {"<gamma> 0.5 </gamma>", 1.0, 2.0},
        {"<gamma> 0 </gamma>", 1.0, 2.2},
        {"<gamma> -1 </gamma>", 1.0, 2.2},
    };
    for (const auto& c : cases) {
        log_mark mark;
        const auto data =
            read_parameters(std::string("<blending_parameters_data> ") + c.element + " </blending_parameters_data>");
        EXPECT_DOUBLE_EQ(data.proj_gamma_new, c.proj_gamma_new) << c.element;
        EXPECT_DOUBLE_EQ(data.alpha_gamma_new, c.alpha_gamma_new) << c.element;
        EXPECT_FALSE(mark.any_containing("VESK_ASSERT")) << c.element;
    }
}

TEST(blending_parameters_data, a_missing_opening_tag_leaves_record_and_stream_as_they_were)
{
    std::istringstream in("<blending_options> <mask_width> 7 </mask_width> </blending_options>");
    blending_parameters_data data;
    data.alpha_contrast = 9.0;
    data.read_xml(in);
    EXPECT_EQ(data.alpha_contrast, 9.0);
    EXPECT_EQ(rest_of(in), "<blending_options> <mask_width> 7 </mask_width> </blending_options>");
}

TEST(blending_parameters_data, a_wrong_closing_tag_is_reported_with_its_expression_and_reading_goes_on)
{
    log_mark mark;
    const auto data = read_parameters("<blending_parameters_data> <brightness> 0.25 </contrast> "
                                      "<unknown_tag> <black_level> 0.01 </black_level> </blending_parameters_data>");
    EXPECT_EQ(data.brightness, 0.25);
    EXPECT_EQ(data.black_level, 0.01);
    EXPECT_TRUE(mark.any_containing("token == ::std::string( \"</brightness>\" )"));
    EXPECT_TRUE(mark.any_containing("blending_parameters_data.cpp"));
}

TEST(blending_options, the_scene_preset_text_reads_back_and_blending_types_is_not_saved)
{
    blending_options options;
    options.enable_blending = false;
    options.show_blending_debug = true;
    options.mask_width = 1024;
    options.mask_height = 256;
    options.blending_types = {1};
    options.blending_type = 8;
    options.preset_mix_time = 1.5;
    options.blending_blur = 2.25;
    options.blending_zone_size = 40.0;
    std::ostringstream out;
    options.write_xml(out);
    EXPECT_EQ(out.str(), "<blending_options>\n<preset_mix_time> 1.5 </preset_mix_time>\n"
                         "<mask_width> 1024 </mask_width>\n<mask_height> 256 </mask_height>\n"
                         " <blending_blur> 2.25 </blending_blur>\n"
                         " <blending_zone_size> 40 </blending_zone_size>\n"
                         " <enable_blending> 0 </enable_blending>\n<blending_type> 8 </blending_type>\n"
                         "<show_blending_debug> 1 </show_blending_debug>\n</blending_options>\n");
    std::istringstream in(out.str());
    blending_options read;
    read.read_xml(in);
    blending_options expected = options;
    expected.blending_types = blending_options{}.blending_types;
    EXPECT_EQ(read, expected);
}

TEST(blending_interface, reading_bi_empties_the_cache_and_the_last_bo_wins)
{
    blending_interface bi;
    bi.gpu_cache[0][5].selected_quad = 0;
    std::istringstream in("<bi>\n<bo>\n<blending_options> <blending_type> 7 </blending_type> </blending_options>\n"
                          "</bo>\n<bo>\n<blending_options> <blending_type> 8 </blending_type> "
                          "<mask_width> 100 </mask_width> </blending_options>\n</bo>\n\n</bi>\n<after>");
    log_mark mark;
    bi.read_xml(in);
    EXPECT_TRUE(bi.gpu_cache.empty());
    EXPECT_EQ(bi.options.blending_type, 8);
    EXPECT_EQ(bi.options.mask_width, 100);
    EXPECT_FALSE(mark.any_containing("VESK_ASSERT"));
    std::string next;
    in >> next;
    EXPECT_EQ(next, "<after>");

    // The written element reads back into a fresh interface.
    std::ostringstream out;
    bi.write_xml(out);
    EXPECT_EQ(out.str().substr(0, 10), "<bi>\n<bo>\n");
    blending_interface copy;
    std::istringstream again(out.str());
    copy.read_xml(again);
    EXPECT_EQ(copy.options, bi.options);
}

TEST(blending_interface, method_names_by_number)
{
    const std::pair<int, const char*> names[] = {
        {0, "original"},
        {1, "orvane"},
        {2, "orvane v3"},
        {3, "orvane v3.1"},
        {4, "orvane v3.2"},
        {5, "orvane v3.3 (GPU)"},
        {6, "orvane v3.4 (GPU)"},
        {7, "Real-Time Blending"},
        {8, "Static Blending"},
        {9, ""},
        {-1, ""},
    };
    for (const auto& [number, name] : names)
        EXPECT_EQ(get_blending_type_name(number), name) << number;
}

} // namespace
} // namespace vesk::blending

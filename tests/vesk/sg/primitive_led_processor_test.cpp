#include "vesk/sg/led_processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace vesk::sg {
namespace {

TEST(led_processor, a_new_processor_has_one_led_key_and_writes_its_defaults)
{
    led_processor p("LED Processor");
    ASSERT_EQ(p.get_keys().size(), 1);
    EXPECT_EQ(p.get_keys().key_type, led_processor_key_kind);
    EXPECT_EQ(p.get_keys().get_current_key()->type(), led_processor_key_kind);
    EXPECT_EQ(p.get_keys().get_current_key()->id, 1);
    EXPECT_EQ(p.get_keys().get_current_key()->name, "Preset 1");
    std::ostringstream out;
    p.save(out, false);
    const std::string text = out.str();
    for (const char* line :
         {"<out_w> 1920 </out_w>\n", "<out_h> 1080 </out_h>\n", "<w_off> 0 </w_off>\n", "<h_off> 0 </h_off>\n",
          "<calib_view>\n1\n</calib_view>\n", "<brightness>\n0\n</brightness>\n", "<contrast>\n1\n</contrast>\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_EQ(text.rfind("\n</led_processor>\n"), text.size() - 18);
}

TEST(led_processor, quads_keep_their_names_write_non_finite_corners_as_zero_and_drop_their_opacity)
{
    led_quad quad;
    quad.name = "left wall, upper half";
    quad.id = 4;
    quad.prim = 12;
    quad.src_pos = vector2{{std::nan(""), 0.25}};
    quad.dst_size = vector2{{0.5, 0.75}};
    quad.opacity = 0.5;
    quad.orientation = 5;
    quad.flap = true;
    std::ostringstream out;
    write_led_processor_quad(out, quad);
    EXPECT_NE(out.str().find("<src_pos>\n0 0.25\n</src_pos>"), std::string::npos) << out.str();

    led_quad back;
    std::istringstream in(out.str());
    read_led_processor_quad(in, back);
    EXPECT_EQ(back.name, "left wall, upper half");
    EXPECT_EQ(back.prim, 12);
    EXPECT_EQ(back.src_pos, (vector2{{0, 0.25}}));
    EXPECT_EQ(back.opacity, 1.0);
    EXPECT_TRUE(back.flap);

    // Orientation 5 turns like 1, and -1 like 3; flap mirrors the destination horizontally.
    led_quad turned;
    turned.orientation = 1;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(back.source_corner(i), turned.source_corner(i));
        turned.orientation = -1;
        led_quad three;
        three.orientation = 3;
        EXPECT_EQ(turned.source_corner(i), three.source_corner(i));
        turned.orientation = 1;
    }
    const auto rect = back.destination(0.1, 0.2);
    EXPECT_DOUBLE_EQ(rect[0], 0.5 + 0.1);
    EXPECT_DOUBLE_EQ(rect[1], 0.0 - 0.2);
    EXPECT_DOUBLE_EQ(rect[2], -0.5);
    EXPECT_DOUBLE_EQ(rect[3], 0.75);
}

TEST(led_processor, a_key_writes_the_current_linked_id_not_its_index)
{
    led_processor p("p");
    auto& key = static_cast<led_processor_animation_key&>(*p.get_keys().get_current_key());
    key.linked_ids = {12, 40};
    key.cur_pr = 1;
    std::ostringstream out;
    write_led_processor_key(out, key);
    EXPECT_NE(out.str().find("<cur_pr> 40 </cur_pr>"), std::string::npos);
    key.cur_pr = 5;
    std::ostringstream past_end;
    write_led_processor_key(past_end, key);
    EXPECT_NE(past_end.str().find("<cur_pr> -1 </cur_pr>"), std::string::npos);

    led_processor_animation_key back("", -1);
    std::istringstream in(out.str());
    back.read_xml(in);
    EXPECT_EQ(back.cur_pr, 1);
}

} // namespace
} // namespace vesk::sg

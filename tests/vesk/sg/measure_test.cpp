// Measurements: angle and distances against numpy, the label texts, the points the drawing takes, and the
// program-wide unit system that reading a measurement sets.

#include "vesk/sg/measurement_primitive.h"
#include "vesk/sg/primitive_xml.h"

#include "tests/vesk/sg/kinds_reference.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vesk::sg {
namespace {

using test::number;

// Restores the program-wide unit system a test changes.
struct unit_system_guard {
    int32_t saved = measurement_primitive::unit_system;
    ~unit_system_guard() { measurement_primitive::unit_system = saved; }
};

measurement_primitive make(const vector3& start, const vector3& final, const vector3& angle, bool broken)
{
    measurement_primitive m("Measurement");
    m.points[0].position = start;
    m.points[1].position = final;
    m.points[2].position = angle;
    m.line_broken = broken;
    return m;
}

TEST(measurement, angles_and_distances_agree_with_numpy)
{
    VESK_REQUIRE_TOOL(vesk::test::missing_python_module("numpy", "python3-numpy"));
    unit_system_guard guard;
    measurement_primitive::unit_system = 2; // a bare number: the text is the distance itself
    const std::vector<std::array<vector3, 3>> cases = {
        {vector3{{1, 0, 0}}, vector3{{0, 1, 0}}, vector3{{0, 0, 0}}},
        {vector3{{1, 0, 0}}, vector3{{2, 0, 0}}, vector3{{0, 0, 0}}},
        {vector3{{1, 0, 0}}, vector3{{-1, 0, 0}}, vector3{{0, 0, 0}}},
        {vector3{{0.3, -2.5, 7.25}}, vector3{{-4.1, 0.2, 1.9}}, vector3{{1.5, 1.5, -0.75}}},
        {vector3{{12.5, 3.0, -8.0}}, vector3{{12.5, 3.0001, -8.0}}, vector3{{-3.0, 4.0, 5.0}}},
        {vector3{{2, 2, 2}}, vector3{{5, -1, 0}}, vector3{{2, 2, 2}}}, // a zero leg
    };
    std::ostringstream input;
    input.precision(17);
    for (const auto& c : cases)
        for (const vector3& p : c)
            input << p[0] << ' ' << p[1] << ' ' << p[2] << (&p == &c[2] ? '\n' : ' ');
    const auto rows = test::numpy_reference("measure", input.str());
    ASSERT_EQ(rows.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const measurement_primitive m = make(cases[i][0], cases[i][1], cases[i][2], true);
        EXPECT_NEAR(m.get_angle(true), number(rows[i][0]), 1e-9) << i;
        EXPECT_NEAR(m.get_angle(false) * 57.29577951308232, number(rows[i][0]), 1e-9) << i;
        const std::vector<measurement_label> labels = m.get_labels();
        ASSERT_EQ(labels.size(), 3u);
        EXPECT_NEAR(std::stod(labels[1].text), number(rows[i][2]), 1e-5 * (1 + number(rows[i][2]))) << i;
        EXPECT_NEAR(std::stod(labels[2].text), number(rows[i][3]), 1e-5 * (1 + number(rows[i][3]))) << i;
        const measurement_primitive plain = make(cases[i][0], cases[i][1], cases[i][2], false);
        ASSERT_EQ(plain.get_labels().size(), 1u);
        EXPECT_NEAR(std::stod(plain.get_labels()[0].text), number(rows[i][1]), 1e-5 * (1 + number(rows[i][1])));
    }
}

TEST(measurement, labels_show_the_unit_system_and_sit_where_the_drawing_puts_them)
{
    unit_system_guard guard;
    const vector3 origin{{0, 0, 0}};
    struct unit_case {
        int32_t unit;
        const char* text;
    };
    for (const unit_case& c : {unit_case{0, "5 m"}, unit_case{1, "16.404 ft"}, unit_case{7, "5"}}) {
        measurement_primitive::unit_system = c.unit;
        EXPECT_EQ(get_distance_text(origin, vector3{{3, 4, 0}}), c.text) << c.unit;
    }
    measurement_primitive::unit_system = 0;
    const measurement_primitive plain = make(origin, vector3{{3, 4, 0}}, vector3{{9, 9, 9}}, false);
    EXPECT_EQ(plain.get_labels(), (std::vector<measurement_label>{{vector3{{1.5, 2, 0}}, "5 m"}}));

    const measurement_primitive gauge = make(vector3{{1, 0, 0}}, vector3{{0, 2, 0}}, origin, true);
    EXPECT_EQ(gauge.get_labels(),
              (std::vector<measurement_label>{
                  {origin, "90.00\xB0"}, {vector3{{0.5, 0, 0}}, "1 m"}, {vector3{{0, 1, 0}}, "2 m"}}));
}

TEST(measurement, the_drawing_takes_two_points_or_three_with_the_angle_last)
{
    measurement_primitive m = make(vector3{{1, 0, 0}}, vector3{{0, 2, 0}}, vector3{{0, 0, 3}}, false);
    m.set_transformation_freeze(matrix3x4{{2, 0, 0, 10, 0, 2, 0, 0, 0, 0, 2, 0}});
    EXPECT_EQ(m.get_transformed_model_vertices(false), (std::vector<vector3>{vector3{{1, 0, 0}}, vector3{{0, 2, 0}}}));
    m.line_broken = true;
    EXPECT_EQ(m.get_transformed_model_vertices(true),
              (std::vector<vector3>{vector3{{12, 0, 0}}, vector3{{10, 4, 0}}, vector3{{10, 0, 6}}}));
    m.set_transformation_freeze(matrix3x4::identity());
    m.set_translation_abs(vector3{{0, 0, -1}}, false);
    EXPECT_EQ(m.get_world_model_vertices(),
              (std::vector<vector3>{vector3{{1, 0, -1}}, vector3{{0, 2, -1}}, vector3{{0, 0, 2}}}));
}

// The unit system is one value for the program and the last measurement read sets it: saved projects rely
// on it, so a show measured in feet opens in feet.
TEST(measurement, reading_a_measurement_sets_the_unit_of_every_measurement)
{
    unit_system_guard guard;
    measurement_primitive feet = make(vector3{{0, 0, 0}}, vector3{{3, 4, 0}}, vector3{{0, 0, 0}}, false);
    feet.set_angle_point_link(4, 17);
    measurement_primitive::unit_system = 1;
    std::ostringstream first;
    ASSERT_TRUE(write_primitive(first, feet));
    measurement_primitive::unit_system = 0;
    std::ostringstream second;
    ASSERT_TRUE(write_primitive(second, measurement_primitive("metres")));

    measurement_primitive a("a"), b("b");
    std::istringstream in_first(first.str());
    read_primitive(in_first, a);
    EXPECT_EQ(measurement_primitive::unit_system, 1);
    EXPECT_EQ(a.get_labels()[0].text, "16.404 ft");
    EXPECT_EQ(a.points[2], (measurement_point{4, vector3{{0, 0, 0}}, 17}));
    std::istringstream in_second(second.str());
    read_primitive(in_second, b);
    EXPECT_EQ(measurement_primitive::unit_system, 0);
    EXPECT_EQ(a.get_labels()[0].text, "5 m");
}

} // namespace
} // namespace vesk::sg

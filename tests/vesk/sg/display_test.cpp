// Display primitives: kinds with their defaults, setters that keep the primitive and its view in step, arrays
// laid out as numpy places them, and a moving light's pan and tilt reaching the DMX interface.

#include "vesk/sg/animation_key.h"
#include "vesk/sg/display_primitive.h"
#include "vesk/sg/projector.h"

#include "tests/support/log_mark.h"
#include "tests/vesk/sg/kinds_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace vesk::sg {
namespace {

using test::number;
using vesk::test::log_mark;

void expect_near(const vector3& a, const vector3& b, double tolerance, const std::string& what)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << what << " [" << i << "]";
}

TEST(display, each_kind_takes_its_defaults_and_an_unedited_label_follows_it)
{
    struct kind_case {
        int kind;
        const char* name;
        double red;
        double aspect;
        double fovy;
        int32_t width;
        int32_t height;
    };
    for (const kind_case& c : {kind_case{camera_type, "Camera", 0.2, 1.25, 46.0, 1280, 1024},
                               kind_case{moving_light_type, "Moving Light", 1.0, 1.0, 5.0, 1, 1},
                               kind_case{projector_type, "Projector", 0.2, 16.0 / 9.0, 30.0, 1920, 1080}}) {
        projector p("Projector");
        p.set_display_kind(c.kind);
        EXPECT_EQ(p.type(), c.kind);
        EXPECT_EQ(p.get_name(), c.name);
        EXPECT_EQ(p.get_model_name(), c.name);
        EXPECT_EQ(p.projection_color[0], c.red);
        EXPECT_EQ(p.get_view_control().view_aspect_ratio, c.aspect);
        EXPECT_EQ(p.get_view_control().view_fovy, c.fovy);
        EXPECT_EQ(p.projector_resolution, (math::vector<2, int32_t>{{c.width, c.height}}));

        projector edited("Projector");
        edited.set_name("Stage left");
        edited.set_display_kind(c.kind);
        EXPECT_EQ(edited.get_name(), "Stage left");
        EXPECT_EQ(edited.get_model_name(), c.name);
    }
    projector p("Projector");
    log_mark mark;
    p.set_display_kind(7);
    EXPECT_EQ(p.type(), projector_type);
    EXPECT_TRUE(mark.any_containing("t == projector_type || t == camera_type || t == moving_light_type"));
}

TEST(display, setters_keep_the_primitive_and_its_view_in_step)
{
    virtual_camera camera("Eye");
    view_control& view = camera.get_view_control();
    camera.set_translation_abs(vector3{{1, 2, 3}}, false);
    EXPECT_EQ(view.get_position(), (vector3{{1, 2, 3}}));
    view.distance = 4.0;
    const vector3 ahead = view.get_look_at() - view.get_position();

    // The scale's z is the frustum's length, never below 0.01; the view keeps its direction.
    camera.set_scale_abs(vector3{{1, 1, 0}}, false);
    EXPECT_EQ(camera.get_scale_abs(), (vector3{{1, 1, 0.01}}));
    EXPECT_DOUBLE_EQ(view.pyramid_length, 0.01);
    EXPECT_NEAR(view.distance, 0.01, 1e-12);
    expect_near(view.get_look_at() - view.get_position(), ahead * (0.01 / 4.0), 1e-12, "direction kept");
    camera.set_scale_abs(vector3{{1, 1, 3}}, false);
    EXPECT_DOUBLE_EQ(view.pyramid_length, 3.0);

    // set_local_matrix: the matrix is the whole pose, so the view's pan and tilt are cleared.
    view.set_pan_tilt(0.3, -0.2);
    camera.set_local_matrix(matrix3x4::identity(), false);
    EXPECT_EQ(view.pan, 0.0);
    EXPECT_EQ(view.tilt, 0.0);

    camera.set_fovy(38.0);
    EXPECT_EQ(view.view_fovy, 38.0);

    // From a view: translation and Euler angles (X, Y, Z) come back; the view is not rewritten.
    projector source("Projector");
    const vector3 angles{{20, -35, 110}};
    source.set_rotation_abs(angles, false);
    source.set_translation_abs(vector3{{-3, 1.5, 8}}, false);
    const view_control pose = source.get_view_control();
    projector target("Projector");
    const view_control before = target.get_view_control();
    target.set_from_view(pose);
    expect_near(target.get_rotation_abs(), angles, 1e-9, "angles");
    EXPECT_EQ(target.get_translation_abs(), (vector3{{-3, 1.5, 8}}));
    EXPECT_TRUE(target.get_view_control() == before);
    const primitive_animation_key* key = target.get_keys().get_current_key();
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->translate, (vector3{{-3, 1.5, 8}}));
}

// A projector with `count` projector children, its array settings and pose.
std::shared_ptr<projector> array_of(int count, const projector_array& settings, const vector3& t, const vector3& r)
{
    auto p = std::make_shared<projector>("Projector");
    p->pda = settings;
    for (int i = 0; i < count; ++i)
        p->add_child(std::make_shared<projector>("Projector"));
    p->set_rotation_abs(r, false);
    p->set_translation_abs(t, false);
    return p;
}

TEST(display, arrays_fill_their_cells_as_numpy_places_them)
{
    VESK_REQUIRE_TOOL(vesk::test::missing_python_module("numpy", "python3-numpy"));
    struct array_case {
        projector_array settings;
        vector3 t;
        vector3 r;
    };
    const array_case cases[] = {
        {{3, 1, 0, 1.5, 1.0, 1.0, 2.0, false}, vector3{{0, 0, 0}}, vector3{{0, 0, 0}}},
        {{3, 3, 1, 2.0, 0.75, 1.0, 2.0, false}, vector3{{1, 4, -2}}, vector3{{10, 25, -5}}},
        {{4, 2, 2, 3.0, 1.25, 2.5, 6.0, true}, vector3{{-2, 3, 1}}, vector3{{0, 40, 0}}},
        {{5, 1, 3, 4.0, 1.0, 1.0, 5.0, true}, vector3{{0, 2, 0}}, vector3{{-15, 0, 30}}},
    };
    std::ostringstream input;
    input.precision(17);
    for (const array_case& c : cases)
        input << c.t[0] << ' ' << c.t[1] << ' ' << c.t[2] << ' ' << c.r[0] << ' ' << c.r[1] << ' ' << c.r[2] << ' '
              << c.settings.aw << ' ' << c.settings.ah << ' ' << c.settings.ad << ' ' << c.settings.awo << ' '
              << c.settings.aho << ' ' << c.settings.z_offset << '\n';
    const auto rows = test::numpy_reference("array", input.str());
    size_t row = 0;
    for (const array_case& c : cases) {
        const int cells = c.settings.aw * c.settings.ah;
        const auto p = array_of(cells - 1, c.settings, c.t, c.r);
        ASSERT_TRUE(p->layout_array());
        const std::vector<primitive*> children = p->get_children();
        // The common target of a single-target array: the look-at point, or ahead by `atl` on a ring.
        const view_control& view = p->get_view_control();
        const vector3 target = c.settings.ad >= 2
                                   ? view.get_position() + vector3_normalized(view.get_forward()) * c.settings.atl
                                   : view.get_look_at();
        for (const primitive* child : children) {
            ASSERT_LT(row, rows.size());
            const vector3 expected{{number(rows[row][1]), number(rows[row][2]), number(rows[row][3])}};
            ++row;
            expect_near(child->get_translation_abs(), expected, 1e-9, "cell of mode " + std::to_string(c.settings.ad));
            const view_control& cv = dynamic_cast<const projector&>(*child).get_view_control();
            expect_near(cv.get_position(), expected, 1e-9, "view of the cell");
            const vector3 aim = vector3_normalized(cv.get_look_at() - cv.get_position());
            const vector3 wanted = c.settings.alt ? vector3_normalized(target - expected)
                                                  : vector3_normalized(view.get_look_at() - view.get_position());
            expect_near(aim, wanted, 1e-9, "aim of the cell");
        }
    }
    EXPECT_EQ(row, rows.size());
}

TEST(display, an_array_whose_children_do_not_fill_it_moves_nothing)
{
    const projector_array row_of_three{3, 1, 0, 1.5, 1.0, 1.0, 2.0, false};
    const auto crowded = array_of(3, row_of_three, vector3{{5, 0, 0}}, vector3{{0, 0, 0}});
    EXPECT_FALSE(crowded->layout_array());
    for (const primitive* child : crowded->get_children())
        EXPECT_EQ(child->get_translation_abs(),
                  dynamic_cast<const projector&>(*child).get_view_control().get_position());
    for (const primitive* child : crowded->get_children())
        EXPECT_NE(child->get_translation_abs()[0], 5.0 - 1.5);

    const auto fitting = array_of(2, row_of_three, vector3{{5, 0, 0}}, vector3{{0, 0, 0}});
    const std::vector<primitive*> children = fitting->get_children();
    EXPECT_EQ(children[0]->get_translation_abs(), (vector3{{3.5, 0, 0}}));
    EXPECT_EQ(children[1]->get_translation_abs(), (vector3{{6.5, 0, 0}}));
    const auto single = array_of(4, projector_array{}, vector3{{0, 0, 0}}, vector3{{0, 0, 0}});
    EXPECT_TRUE(single->layout_array());
}

// Stands in for the DMX manager: records what reaches the fixtures.
struct recording_dmx : dmx_fixture_control {
    void get_fixture_pan_tilt_range(int32_t id, double& pan_min, double& pan_max, double& tilt_min,
                                    double& tilt_max) override
    {
        if (id != 7)
            return;
        pan_min = 0.0;
        pan_max = 540.0;
        tilt_min = -135.0;
        tilt_max = 135.0;
    }
    void set_fixture_pan(int32_t id, double value) override { sent.push_back({id, 0, value}); }
    void set_fixture_tilt(int32_t id, double value) override { sent.push_back({id, 1, value}); }
    struct message {
        int32_t fixture;
        int axis;
        double value;
        bool operator==(const message&) const = default;
    };
    std::vector<message> sent;
};

TEST(display, pan_and_tilt_reach_the_fixture_scaled_to_its_ranges)
{
    projector light("Moving Light");
    light.set_display_kind(moving_light_type);
    projector_animation_key* key = get_current_projector_key(light);
    ASSERT_NE(key, nullptr);
    key->fix_id = 7;

    log_mark mark;
    set_fixture_pan_tilt(light, 0.5, 0.5); // no DMX manager yet: nothing to send, one line in the log
    EXPECT_EQ(mark.count_containing("no DMX manager is running"), 1u);

    auto dmx = std::make_shared<recording_dmx>();
    dmx_fixture_control::set_instance(dmx);
    set_fixture_pan_tilt(light, 1.2, -0.5);
    set_fixture_pan_tilt(light, 0.5, 0.25);
    virtual_camera eye("Eye"); // no projector key: nothing is sent
    set_fixture_pan_tilt(eye, 0.5, 0.5);
    dmx_fixture_control::set_instance(nullptr);
    using m = recording_dmx::message;
    EXPECT_EQ(dmx->sent, (std::vector<m>{m{7, 0, 540.0}, m{7, 1, -135.0}, m{7, 0, 270.0}, m{7, 1, -67.5}}));
}

} // namespace
} // namespace vesk::sg

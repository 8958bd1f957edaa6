#include "vesk/core/auto_parameter/auto_parameter_choice.h"
#include "vesk/core/auto_parameter/auto_parameter_particle.h"
#include "vesk/core/auto_parameter/auto_parameter_scalar.h"
#include "vesk/core/auto_parameter/auto_parameter_time.h"
#include "vesk/core/auto_parameter/auto_parameter_vector.h"
#include "vesk/core/log_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace vesk {
namespace {

std::unique_ptr<auto_parameter> round_trip(auto_parameter& written)
{
    std::stringstream text;
    written.write_xml(text);
    auto read = auto_parameter::create(written.type());
    if (!read)
        return nullptr;
    read->read_xml(text);
    return read;
}

size_t error_count()
{
    return static_cast<size_t>(log_manager::instance()->level_counts()[log_level::error]);
}

TEST(auto_parameter, factory_knows_fourteen_kinds_with_their_defaults)
{
    for (const char* missing : {"auto_parameter_float4", "auto_parameter_media_selection_popup", "", "float"})
        EXPECT_EQ(auto_parameter::create(missing), nullptr) << missing;
    EXPECT_EQ(auto_parameter::factory_registry().size(), 14u);
    for (const auto& [name, make] : auto_parameter::factory_registry()) {
        auto made = auto_parameter::create(name);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->type(), name);
        EXPECT_EQ(made->id, -1);
        EXPECT_TRUE(made->s_value.empty());
        EXPECT_FALSE(made->is_expandable) << name;
        EXPECT_TRUE(made->is_visible && made->is_enabled && made->auto_undo_redo);
    }
    auto made = auto_parameter::create("auto_parameter_int");
    auto* as_int = static_cast<auto_parameter_int*>(made.get());
    EXPECT_EQ(as_int->min, 0);
    EXPECT_EQ(as_int->max, 100);
}

// Every registered kind, given non-default values, reads back what it wrote.
TEST(auto_parameter, every_kind_round_trips_its_values)
{
    const auto errors = error_count();

    auto_parameter_bool b("Enabled  twice", 3, true);
    b.is_visible = false;
    auto rb = round_trip(b);
    EXPECT_TRUE(static_cast<auto_parameter_bool*>(rb.get())->value);
    EXPECT_EQ(rb->s_value, "Enabled  twice");
    EXPECT_EQ(rb->id, 3);
    EXPECT_FALSE(rb->is_visible);

    auto_parameter_int i("Count", 4, -7, -10, 10);
    auto ri = round_trip(i);
    EXPECT_EQ(static_cast<auto_parameter_int*>(ri.get())->value, -7);
    EXPECT_EQ(static_cast<auto_parameter_int*>(ri.get())->min, -10);

    auto_parameter_float f("Gain", 5, 0.3f, 0, 2);
    auto rf = round_trip(f);
    EXPECT_EQ(static_cast<auto_parameter_float*>(rf.get())->value, 0.3f);
    EXPECT_EQ(static_cast<auto_parameter_float*>(rf.get())->max, 2.0f);

    auto_parameter_float3 f3("Position", 6, {1.f / 3, -2, 1e-7f}, {-5, -5, -5}, {5, 5, 5}, {"x", "y", "z"});
    auto rf3 = round_trip(f3);
    EXPECT_EQ(static_cast<auto_parameter_float3*>(rf3.get())->value, f3.value);
    EXPECT_EQ(static_cast<auto_parameter_float3*>(rf3.get())->min, f3.min);

    auto_parameter_text t("Label", 7, "line one\n</text>\n<b> & more");
    auto rt = round_trip(t);
    EXPECT_EQ(static_cast<auto_parameter_text*>(rt.get())->text, t.text);

    auto_parameter_selection s("Mode", 8, {{1, "one"}, {2, "two words"}}, 2);
    EXPECT_EQ(s.selected_name, "two words");
    auto rs = round_trip(s);
    auto* sel = static_cast<auto_parameter_selection*>(rs.get());
    EXPECT_EQ(sel->value, 2);
    EXPECT_EQ(sel->selected_name, "two words");
    ASSERT_EQ(sel->items.size(), 2u);
    EXPECT_EQ(sel->items[1].name, "two words");

    auto_parameter_color_picker c("Tint", 9, 0.1f, 0.2f, 0.3f);
    auto rc = round_trip(c);
    EXPECT_EQ(static_cast<auto_parameter_color_picker*>(rc.get())->b, 0.3f);

    auto_parameter_float_interpolation fi("Size", 10, {0.5f, 0.1f, 0.9f, 2, 4.f}, -1, 3);
    auto rfi = round_trip(fi);
    auto* interp = static_cast<auto_parameter_float_interpolation*>(rfi.get());
    EXPECT_EQ(interp->interpolator.val, 0.5f);
    EXPECT_EQ(interp->interpolator.interpolation, 2);
    EXPECT_EQ(interp->max, 3.0f);

    EXPECT_EQ(error_count(), errors) << "no check may fail on well-formed text";
}

// Conditions and colour interpolations used to save only their common fields.
TEST(auto_parameter, condition_and_colour_interpolation_keep_their_values)
{
    auto_parameter_condition cond("If", 11);
    cond.property = 2;
    cond.statement = 3;
    cond.value = 0.2f;
    cond.high_value = 0.8f;
    cond.input = 0.4f;
    auto rc = round_trip(cond);
    auto* c = static_cast<auto_parameter_condition*>(rc.get());
    EXPECT_EQ(c->to_string(), "0.2<Velocity<0.8");
    EXPECT_EQ(c->input, 0.4f);

    interpolators::float3_interpolator ramp;
    ramp.val[1] = 0.25f;
    ramp.param = 7;
    auto_parameter_color_interpolation col("Colour", 12, ramp, 0, 0.1f, 0.2f, 1, 0.9f, 0.8f);
    auto rcol = round_trip(col);
    auto* ci = static_cast<auto_parameter_color_interpolation*>(rcol.get());
    EXPECT_EQ(ci->interpolator.val[1], 0.25f);
    EXPECT_EQ(ci->interpolator.param, 7.0f);
    EXPECT_EQ(ci->max[2], 0.8f);

    // Older projects wrote the base block alone; it still reads.
    std::stringstream old;
    auto_parameter_button("If", 11).write_xml(old);
    std::string base = old.str();
    base.replace(base.find("auto_parameter_button"), 21, "auto_parameter_condition");
    std::stringstream in(base + "<next>");
    auto_parameter_condition restored;
    restored.read_xml(in);
    EXPECT_EQ(restored.id, 11);
    std::string next;
    in >> next;
    EXPECT_EQ(next, "<next>");
}

TEST(auto_parameter, non_finite_values_are_saved_as_their_default)
{
    auto_parameter_float f("Gain", 1, 0.5f);
    f.value = std::numeric_limits<float>::quiet_NaN();
    auto rf = round_trip(f);
    EXPECT_EQ(static_cast<auto_parameter_float*>(rf.get())->value, 0.5f);

    auto_parameter_color_picker c("Tint", 2, std::numeric_limits<float>::infinity(), 0.5f, 0.5f);
    auto rc = round_trip(c);
    EXPECT_EQ(static_cast<auto_parameter_color_picker*>(rc.get())->r, 0.0f);
    EXPECT_EQ(static_cast<auto_parameter_color_picker*>(rc.get())->g, 0.5f);
}

TEST(auto_parameter, reader_of_another_kind_leaves_stream_and_value_alone)
{
    std::stringstream text;
    auto_parameter_bool("B", 1, true).write_xml(text);
    auto_parameter_int reader("I", 2, 42);
    reader.read_xml(text);
    EXPECT_EQ(reader.value, 42);
    EXPECT_EQ(reader.id, 2);
    std::string first;
    text >> first;
    EXPECT_EQ(first, "<auto_parameter_bool>");
}

TEST(auto_parameter, empty_and_blank_names_and_empty_lists)
{
    auto_parameter_selection s("", 1, {}, -1);
    std::stringstream text;
    s.write_xml(text);
    EXPECT_NE(text.str().find("<items>\n\n</items>\n"), std::string::npos);
    auto rs = round_trip(s);
    EXPECT_EQ(rs->s_value, "");
    auto_parameter_text named("  leading and inner  blanks", 2, "");
    EXPECT_EQ(round_trip(named)->s_value, "  leading and inner  blanks");
}

TEST(auto_parameter, truncated_text_stops_with_a_report)
{
    std::stringstream text;
    auto_parameter_float3("P", 1, {1, 2, 3}).write_xml(text);
    const std::string whole = text.str();
    const auto errors = error_count();
    for (size_t cut : {size_t(5), whole.size() / 2, whole.size() - 3}) {
        std::stringstream part(whole.substr(0, cut));
        auto_parameter_float3 reader;
        reader.read_xml(part);
    }
    EXPECT_GT(error_count(), errors);
}

TEST(auto_parameter, texts_and_condition_forms)
{
    auto_parameter_condition cond;
    const struct {
        int property, statement;
        float value, high;
        const char* text;
    } cases[] = {{2, 2, 3, 1, "Velocity>3"},
                 {1, 3, 0.2f, 0.8f, "0.2<Lifetime<0.8"},
                 {1, 2, 0.5f, 1, "Lifetime>0.5"},
                 {7, 0, 1, 1, "Unknown property==1"},
                 {0, 5, 1, 1, "Unknown condition"}};
    for (const auto& c : cases) {
        cond.property = c.property;
        cond.statement = c.statement;
        cond.value = c.value;
        cond.high_value = c.high;
        EXPECT_EQ(cond.to_string(), c.text);
    }
    EXPECT_EQ(auto_parameter_bool("b", 1, true).to_string(), "True");
    EXPECT_EQ(auto_parameter_float2("v", 1, {std::nanf(""), 0.5f}).to_string(), "0 0.5");
    EXPECT_EQ(auto_parameter_button("Go", 1).to_string(), "Go");
}

TEST(auto_parameter, time_parameter_saves_only_its_base_and_updates_while_playing)
{
    auto_parameter_time t("Clock", 5);
    EXPECT_EQ(t.id_count(), 3);
    t.engine.pause();
    EXPECT_FALSE(t.needs_update());
    t.engine.play();
    EXPECT_TRUE(t.needs_update());
    auto rt = round_trip(t);
    EXPECT_EQ(rt->id, 5);
    EXPECT_EQ(rt->s_value, "Clock");
}

} // namespace
} // namespace vesk

#include "tests/support/gl_test_support.h"
#include "tests/support/log_mark.h"

#include "tests/support/test_support.h"

#include "vesk/gl/ui/vglui/contextual_menu.h"
#include "vesk/media/fx/auto_fx.h"
#include "vesk/media/fx/cdl_fx.h"
#include "vesk/media/fx/fx_discovery.h"
#include "vesk/media/fx/fx_menus.h"
#include "vesk/media/fx/fx_registration.h"
#include "vesk/media/fx/light_fx_factory.h"
#include "vesk/media/fx/stack_fx.h"
#include "vesk/media/fx/transform_fx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vesk::media::fx {
namespace {

// An effect that remembers the context the factory handed it and what it was made as.
class probe_fx : public light_fx {
public:
    explicit probe_fx(std::string kind) : light_fx("probe", "probe_fx", 1), kind(std::move(kind)) {}
    void attach_factory_context(const fx_factory_context& context) override
    {
        attached = &context;
        output_at_attach = get_output() != nullptr;
    }
    void create_resources() override {}
    void release_resources() override {}
    void render(int32_t, int32_t) override {}

    std::string kind;
    const fx_factory_context* attached = nullptr;
    bool output_at_attach = false;
};

light_fx_factory::creator probe_creator(const std::string& kind)
{
    return [kind] { return std::make_unique<probe_fx>(kind); };
}

std::string kind_of(const std::unique_ptr<light_fx>& fx)
{
    const auto* probe = dynamic_cast<const probe_fx*>(fx.get());
    return probe ? probe->kind : "";
}

using factory_test = test::gl_test;

TEST_F(factory_test, creates_by_exact_name_from_the_listed_table_then_the_unlisted_one)
{
    light_fx_factory& factory = light_fx_factory::instance();
    factory.register_fx("probe Keying", probe_creator("listed"), fx_type_keying);
    factory.register_fx("probe keying 2", probe_creator("unlisted"), fx_type_keying, true);
    factory.register_fx("probe both", probe_creator("unlisted both"), fx_type_time, true);
    factory.register_fx("probe both", probe_creator("listed both"), fx_type_misc);

    const auto listed = factory.create_fx("probe Keying");
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(kind_of(listed), "listed");
    EXPECT_EQ(listed->category, fx_type_keying);
    // The factory made the textures before it handed over its context record.
    const auto* probe = dynamic_cast<const probe_fx*>(listed.get());
    EXPECT_EQ(probe->attached, &factory.context());
    EXPECT_TRUE(probe->output_at_attach);
    EXPECT_EQ(listed->get_data().size(), 1u);

    EXPECT_EQ(kind_of(factory.create_fx("probe keying 2")), "unlisted");
    EXPECT_EQ(kind_of(factory.create_fx("probe both")), "listed both");
    // A second creation is an object of its own.
    EXPECT_NE(factory.create_fx("probe Keying").get(), listed.get());

    for (const std::string wrong : {"probe keying", "probe Keying ", " probe Keying", ""}) {
        const test::log_mark mark;
        EXPECT_EQ(factory.create_fx(wrong), nullptr) << "'" << wrong << "'";
        EXPECT_EQ(mark.count_containing("Cannot create fx with name : " + wrong + ". It is not a valid fx name."), 1u)
            << "'" << wrong << "'";
    }
}

TEST_F(factory_test, a_later_registration_of_a_name_replaces_creator_and_category)
{
    // As at start-up: a discovered effect first, then the built-in of the same name.
    light_fx_factory& factory = light_fx_factory::instance();
    factory.register_fx("probe lut", probe_creator("discovered"), 16);
    factory.register_fx("probe lut", probe_creator("built-in"), fx_type_color_correction);
    const auto made = factory.create_fx("probe lut");
    EXPECT_EQ(kind_of(made), "built-in");
    EXPECT_EQ(made->category, fx_type_color_correction);
    const auto names = factory.fx_names_by_type();
    for (const auto& [category, list] : names)
        EXPECT_EQ(std::count(list.begin(), list.end(), "probe lut"), category == fx_type_color_correction ? 1 : 0);
}

TEST_F(factory_test, category_names_cover_every_value)
{
    const std::map<int32_t, std::string> cases = {
        {0, "Blur/Sharpen"},
        {1, "Color Correction"},
        {2, "Warp & Distort"},
        {3, "Time"},
        {4, "Stylize"},
        {5, "Simulation & Generate"},
        {6, "Record"},
        {7, "Analysis/Vision"},
        {8, "Transition"},
        {9, "Masking/Alpha/Blend/Channel"},
        {10, "Keying"},
        {11, "Misc"},
        {12, "2D/3D Transform"},
        {13, "Noise/Grain"},
        {14, "External Devices/IO"},
        {15, "Obsolete/Legacy"},
        {16, "Other FXs"},
        {17, "Glitch"},
        {18, "Other FXs"},
        {-1, "Other FXs"},
        {1000000, "Other FXs"},
    };
    for (const auto& [category, text] : cases)
        EXPECT_EQ(light_fx_factory::category_name(category), text) << category;
}

// The table as the registry's readers know it: 91 listed names for 91 classes, 17 aliases.
TEST_F(factory_test, the_built_in_table_lists_each_class_once_and_places_its_aliases_after_it)
{
    const auto table = builtin_fx_table();
    ASSERT_EQ(table.size(), 108u);
    std::set<std::string> names;
    std::map<std::string, const builtin_fx_row*> listed_class;
    int listed = 0;
    for (const builtin_fx_row& row : table) {
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        if (!row.unlisted) {
            ++listed;
            EXPECT_TRUE(listed_class.emplace(row.class_name, &row).second) << row.class_name;
        }
    }
    EXPECT_EQ(listed, 91);
    for (size_t i = 0; i < table.size(); ++i) {
        if (!table[i].unlisted)
            continue;
        // An alias follows its listed row (or an earlier alias of it) and shares its class and category.
        const auto found = listed_class.find(table[i].class_name);
        ASSERT_NE(found, listed_class.end()) << table[i].name;
        EXPECT_EQ(table[i].category, found->second->category) << table[i].name;
        EXPECT_EQ(table[i - 1].class_name, std::string(table[i].class_name)) << table[i].name;
        EXPECT_TRUE(table[i].register_row == nullptr || found->second->register_row != nullptr) << table[i].name;
    }

    const auto row = [&](const std::string& name) {
        return *std::find_if(table.begin(), table.end(), [&](const builtin_fx_row& r) { return r.name == name; });
    };
    EXPECT_EQ(row("defocus").category, fx_type_blur_sharpen);
    EXPECT_EQ(row("Color Keying").class_name, std::string("color_keying_fx"));
    EXPECT_EQ(row("stack fx").category, fx_type_other);
    EXPECT_EQ(row("movement analyser 2").class_name, std::string("movement_fx"));
    EXPECT_TRUE(row("movement analyser 2").unlisted);
    EXPECT_EQ(std::string(table.front().name), "blur_gauss");
    EXPECT_EQ(std::string(table.back().name), "NV VFX bg removal");
}

TEST_F(factory_test, built_in_registration_fills_the_menus_by_category)
{
    EXPECT_GE(register_builtin_fx(), 4);
    light_fx_factory& factory = light_fx_factory::instance();
    for (const std::string name : {"transform_3D", "asc_cdl_fx", "color_transform_fx", "stack fx"})
        EXPECT_TRUE(factory.is_registered(name)) << name;
    EXPECT_NE(dynamic_cast<transform_fx*>(factory.create_fx("transform_3D").get()), nullptr);
    const auto stack = factory.create_fx("stack fx");
    ASSERT_NE(dynamic_cast<stack_fx*>(stack.get()), nullptr);
    EXPECT_EQ(stack->category, fx_type_other);

    const auto names = factory.fx_names_by_type();
    ASSERT_TRUE(names.contains(fx_type_other));
    EXPECT_NE(std::find(names.at(fx_type_other).begin(), names.at(fx_type_other).end(), "stack fx"),
              names.at(fx_type_other).end());

    // A few discovered effects beside the built-ins: categories without a text of their own join "Other FXs".
    factory.register_fx("menu probe glitch", probe_creator("g"), fx_type_glitch);
    factory.register_fx("menu probe 99", probe_creator("n"), 99);
    factory.register_fx("menu probe negative", probe_creator("n"), -3);
    factory.register_fx("menu probe alias", probe_creator("a"), fx_type_glitch, true);
    factory.register_fx("lighting silhouette", probe_creator("l"), fx_type_analysis_vision);

    const auto find_group = [](const std::vector<fx_menu_group>& groups, const std::string& title) {
        const auto found =
            std::find_if(groups.begin(), groups.end(), [&](const fx_menu_group& g) { return g.title == title; });
        return found == groups.end() ? fx_menu_group{-100, "", {}} : *found;
    };
    const auto clip_menus = fx_menu_groups(fx_menu_owner::clip_editor);
    const auto graph_menus = fx_menu_groups(fx_menu_owner::graph_editor);
    for (const auto* groups : {&clip_menus, &graph_menus}) {
        EXPECT_TRUE(std::is_sorted(groups->begin(), groups->end(), [](const fx_menu_group& a, const fx_menu_group& b) {
            return a.category < b.category;
        }));
        std::set<std::string> titles;
        for (const fx_menu_group& group : *groups) {
            EXPECT_TRUE(titles.insert(group.title).second) << group.title;
            EXPECT_EQ(group.title, light_fx_factory::category_name(group.category));
            EXPECT_TRUE(std::is_sorted(group.names.begin(), group.names.end())) << group.title;
            for (const std::string& name : group.names) {
                EXPECT_NE(name, "stack fx");
                EXPECT_NE(name, "menu probe alias");
            }
        }
        const fx_menu_group colour = find_group(*groups, "Color Correction");
        // Byte order: capitals first.
        std::vector<std::string> expected_colour = {"asc_cdl_fx", "color_transform_fx", "transform_3D"};
        for (const std::string& name : expected_colour)
            EXPECT_NE(std::find(colour.names.begin(), colour.names.end(), name), colour.names.end()) << name;
        const fx_menu_group other = find_group(*groups, "Other FXs");
        EXPECT_EQ(other.category, fx_type_other);
        for (const std::string name : {"menu probe 99", "menu probe negative"})
            EXPECT_NE(std::find(other.names.begin(), other.names.end(), name), other.names.end()) << name;
        const fx_menu_group glitch = find_group(*groups, "Glitch");
        EXPECT_NE(std::find(glitch.names.begin(), glitch.names.end(), "menu probe glitch"), glitch.names.end());
    }
    // The menu built from the groups: one sub-menu per group, titled with its text.
    vglui::contextual_menu menu("Add FX", 7);
    build_fx_menu(menu, fx_menu_owner::clip_editor, 25005);
    ASSERT_EQ(menu.sub_menus().size(), clip_menus.size());
    for (size_t i = 0; i < clip_menus.size(); ++i)
        EXPECT_EQ(menu.sub_menus()[i]->label(), clip_menus[i].title);

    const fx_menu_group clip_vision = find_group(clip_menus, "Analysis/Vision");
    const fx_menu_group graph_vision = find_group(graph_menus, "Analysis/Vision");
    EXPECT_NE(std::find(clip_vision.names.begin(), clip_vision.names.end(), "lighting silhouette"),
              clip_vision.names.end());
    EXPECT_EQ(std::find(graph_vision.names.begin(), graph_vision.names.end(), "lighting silhouette"),
              graph_vision.names.end());
}

// Start-up order: what the effects folder describes registers first, then the built-ins, so a description
// named like a built-in effect gives way to it while the others stay and are listed by their category.
TEST_F(factory_test, built_ins_replace_discovered_effects_of_the_same_name)
{
    test::temp_dir folder;
    const auto describe = [&](const std::string& file, const std::string& name, int category) {
        test::write_file(folder.file(file), "<auto_fx>\n<fx_name> " + name + " </fx_name>\n<fx_module_type> " +
                                                std::to_string(category) +
                                                " </fx_module_type>\n<fx_num_sources> 1 </fx_num_sources>\n"
                                                "<fx_shader_lang> GLSL </fx_shader_lang>\n<fx_program_string_glsl>\n"
                                                "vec4 auto_fx_entry_point()\n{ return vec4( 1.0 ) ; }\n"
                                                "</fx_program_string_glsl>\n</auto_fx>\n");
    };
    describe("cdl.vfx", "asc_cdl_fx", fx_type_transition);
    describe("wipe.vfx", "factory_wipe", fx_type_transition);
    light_fx_factory& factory = light_fx_factory::instance();
    EXPECT_EQ(discover_fx(factory, folder.path().string(), {}, ""), 2);
    EXPECT_NE(dynamic_cast<auto_fx*>(factory.create_fx("asc_cdl_fx").get()), nullptr);
    register_builtin_fx();

    const auto cdl = factory.create_fx("asc_cdl_fx");
    EXPECT_NE(dynamic_cast<asc_cdl_fx*>(cdl.get()), nullptr);
    EXPECT_EQ(cdl->category, fx_type_color_correction);
    const auto wipe = factory.create_fx("factory_wipe");
    EXPECT_NE(dynamic_cast<auto_fx*>(wipe.get()), nullptr);
    EXPECT_EQ(wipe->category, fx_type_transition);
    const auto names = factory.fx_names_by_type();
    const auto& transition = names.at(fx_type_transition);
    EXPECT_NE(std::find(transition.begin(), transition.end(), "factory_wipe"), transition.end());
    EXPECT_EQ(std::find(transition.begin(), transition.end(), "asc_cdl_fx"), transition.end());
    int listed = 0;
    for (const auto& [category, list] : names)
        listed += static_cast<int>(std::count(list.begin(), list.end(), "asc_cdl_fx"));
    EXPECT_EQ(listed, 1);
}

} // namespace
} // namespace vesk::media::fx

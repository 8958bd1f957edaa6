// The loader hook: a container reading its children asks the loader for tags the toolkit does not know;
// the item it returns reads its own element and becomes a child, and without one the element is skipped.

#include "vesk/gl/ui/vglui/vglui_loader.h"

#include "tests/vesk/gl/ui/vglui/item_host_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace vesk::vglui::test {

namespace {

// An item of an application: "<gauge> level </gauge>".
class gauge : public item {
public:
    gauge() : item("gauge", invalid_id) {}
    int32_t type() const override { return type_custom_item; }
    std::ostream& save(std::ostream& out) const override { return out << "<gauge> " << level << " </gauge>"; }
    std::istream& load(std::istream& in) override
    {
        std::string open;
        std::string close;
        if (!(in >> open >> level >> close) || open != "<gauge>" || close != "</gauge>")
            in.setstate(std::ios::failbit);
        return in;
    }
    int32_t level = 0;
};

class gauge_loader : public vglui_loader {
public:
    item* load(std::string tag) override
    {
        asked.push_back(tag);
        return tag == "<gauge>" ? new gauge() : nullptr;
    }
    std::vector<std::string> asked;
};

class vglui_loader_test : public vglui_fixture {
protected:
    void SetUp() override
    {
        vglui_fixture::SetUp();
        register_standard_widgets();
    }

    // A saved panel holding a label, a gauge (level 7) and a second label.
    static std::string saved_panel()
    {
        widget panel("panel", 5, true, false, true);
        panel.insert_item(new label("before", 6));
        auto* g = new gauge();
        g->level = 7;
        panel.insert_item(g);
        panel.insert_item(new label("after", 8));
        std::ostringstream out;
        panel.save(out);
        return out.str();
    }
};

} // namespace

TEST_F(vglui_loader_test, the_base_loader_knows_no_tag)
{
    vglui_loader base;
    for (const char* tag : {"<gauge>", "<widget>", "<item>", "", "gauge"})
        EXPECT_EQ(base.load(tag), nullptr) << tag;
}

TEST_F(vglui_loader_test, unknown_tags_are_built_by_the_loader_or_skipped)
{
    const std::string text = saved_panel();
    ASSERT_NE(text.find("<gauge> 7 </gauge>"), std::string::npos) << text;

    struct loader_case {
        const char* name;
        bool with_gauges;
        int32_t children;
    };
    for (const loader_case& c :
         {loader_case{"an application loader", true, 3}, loader_case{"the base loader", false, 2}}) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<vglui_loader> loader;
        gauge_loader* gauges = nullptr;
        if (c.with_gauges) {
            auto made = std::make_unique<gauge_loader>();
            gauges = made.get();
            loader = std::move(made);
        } else {
            loader = std::make_unique<vglui_loader>();
        }
        host_.loader = [&loader](const std::string& tag) { return loader->load(tag); };

        widget read_back("", invalid_id, true, false, true);
        std::istringstream in(text);
        read_back.load(in);
        EXPECT_FALSE(in.fail());
        ASSERT_EQ(read_back.item_count(), c.children);
        EXPECT_EQ(read_back.item_at(0)->label(), "before");
        EXPECT_EQ(read_back.item_at(c.children - 1)->label(), "after");
        if (gauges) {
            ASSERT_FALSE(gauges->asked.empty());
            for (const std::string& tag : gauges->asked)
                EXPECT_EQ(tag, "<gauge>") << "only the unknown tag reaches the loader, brackets included";
            auto* g = dynamic_cast<gauge*>(read_back.item_at(1));
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g->level, 7);
            EXPECT_EQ(g->get_parent(), &read_back);
        }
        host_.loader = nullptr;
    }
}

} // namespace vesk::vglui::test

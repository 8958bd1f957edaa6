#pragma once

// Small scenes for the editing, scene-text, preset and per-frame tests: primitives added the way the editor
// adds them, and the tree as a compact text ("id(child child) id") to compare shapes in one line.

#include "vesk/core/observer.h"
#include "vesk/sg/primitive.h"
#include "vesk/sg/scene_graph.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace vesk::sg::test_scene {

// A new primitive of the kind under the root (through add_primitive) or under parent (fresh id, attached).
inline primitive* add(scene_graph& scene, int code, const std::string& name, primitive* parent = nullptr)
{
    auto prim = scene_graph::create_primitive(code, name);
    EXPECT_NE(prim, nullptr) << code;
    if (!prim)
        return nullptr;
    if (parent == nullptr) {
        EXPECT_TRUE(scene.add_primitive(prim, false));
    } else {
        prim->id = scene.take_primitive_id();
        parent->add_child(prim);
        scene.get_animation_key_interface().register_primitive(*prim);
    }
    return prim.get();
}

inline void shape_of(const primitive& node, std::string& out)
{
    bool first = true;
    for (const auto& child : node.get_shared_children()) {
        if (!first)
            out += ' ';
        first = false;
        out += std::to_string(child->id);
        if (!child->get_shared_children().empty()) {
            out += '(';
            shape_of(*child, out);
            out += ')';
        }
    }
}

// "1(2 3) 4": ids in tree order, children in parentheses.
inline std::string shape(const scene_graph& scene)
{
    std::string out;
    shape_of(scene.get_root(), out);
    return out;
}

// Counts the messages the scene sends to its observers ("SCENE_GRAPH"), by text.
class message_counter : public observer {
public:
    message_counter() : observer("SCENE_GRAPH") {}
    void on_message(observable*, const std::string& message) override { ++counts[message]; }
    int count(const std::string& message) const
    {
        const auto it = counts.find(message);
        return it == counts.end() ? 0 : it->second;
    }
    std::map<std::string, int> counts;
};

} // namespace vesk::sg::test_scene

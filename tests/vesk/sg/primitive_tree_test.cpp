#include "vesk/sg/null_primitive.h"

#include <gtest/gtest.h>

#include <memory>

namespace vesk::sg {
namespace {

std::shared_ptr<null_primitive> node(int32_t id)
{
    auto n = std::make_shared<null_primitive>("n" + std::to_string(id));
    n->id = id;
    return n;
}

// root
// +- a (1)
// |  +- b (2)
// |     +- c (3)
// +- d (4)
struct small_tree {
    small_tree()
    {
        root.add_child(a);
        a->add_child(b);
        b->add_child(c);
        root.add_child(d);
    }
    ~small_tree() { root.clear_children_recursive(); }
    null_primitive root{"root"};
    std::shared_ptr<null_primitive> a = node(1), b = node(2), c = node(3), d = node(4);
};

std::vector<int32_t> ids(const std::vector<primitive*>& list)
{
    std::vector<int32_t> out;
    for (const primitive* p : list)
        out.push_back(p->id);
    return out;
}

TEST(primitive_tree, refuses_additions_that_would_duplicate_a_node_or_make_a_cycle)
{
    // (parent, child): a node already below, the node itself, its ancestors (moving a node into its own subtree).
    struct refusal {
        const char* what;
        int parent;
        int child;
    };
    const refusal cases[] = {
        {"an existing child", 0, 1}, {"a deeper descendant", 0, 3}, {"itself", 2, 2},
        {"its parent", 2, 1},        {"its grandparent", 3, 1},     {"the descendant's own child", 3, 2},
    };
    for (const refusal& r : cases) {
        small_tree t;
        primitive* nodes[] = {&t.root, t.a.get(), t.b.get(), t.c.get(), t.d.get()};
        std::shared_ptr<primitive> shared[] = {nullptr, t.a, t.b, t.c, t.d};
        const std::vector<int32_t> before = ids(t.root.get_descendant_list());
        const bool added = nodes[r.parent]->add_child(shared[r.child]);
        EXPECT_FALSE(added) << r.what;
        if (added)
            return; // the tree may now hold a cycle: walking it would not end
        EXPECT_EQ(ids(t.root.get_descendant_list()), before) << r.what;
        EXPECT_EQ(t.root.count_descendants(), 4) << r.what;
    }
    small_tree t;
    EXPECT_FALSE(t.root.add_child(nullptr));
}

TEST(primitive_tree, moving_a_node_detaches_it_and_clears_both_sides_up_to_the_root)
{
    small_tree t;
    // Fill the caches and clear the flags first.
    EXPECT_EQ(t.root.find_by_id(3), t.c.get());
    EXPECT_EQ(t.a->find_by_id(3), t.c.get());
    EXPECT_EQ(ids(t.root.get_descendant_list()), (std::vector<int32_t>{1, 2, 3, 4}));
    for (primitive* p : std::vector<primitive*>{&t.root, t.a.get(), t.b.get(), t.d.get()})
        p->changed = false;

    EXPECT_TRUE(t.d->add_child(t.b)); // b (with c) moves from a to d
    EXPECT_EQ(t.b->get_parent(), t.d.get());
    EXPECT_TRUE(t.a->get_children().empty());
    EXPECT_EQ(ids(t.d->get_children()), (std::vector<int32_t>{2}));
    EXPECT_TRUE(t.root.changed);
    EXPECT_TRUE(t.a->changed);
    EXPECT_TRUE(t.d->changed);
    EXPECT_EQ(t.a->find_by_id(3), nullptr); // the old side's cache no longer answers
    EXPECT_EQ(t.root.find_by_id(3), t.c.get());
    EXPECT_EQ(ids(t.root.get_descendant_list()), (std::vector<int32_t>{1, 4, 2, 3}));
    EXPECT_TRUE(primitive::is_ancestor_of(t.d.get(), t.c.get()));
    EXPECT_FALSE(primitive::is_ancestor_of(t.a.get(), t.c.get()));
}

TEST(primitive_tree, find_by_id_takes_the_first_in_pre_order_and_forgets_removed_nodes)
{
    small_tree t;
    auto twin = node(3); // a second id 3, later in pre-order than c
    t.d->add_child(twin);
    EXPECT_EQ(t.root.find_by_id(3), t.c.get());
    EXPECT_EQ(t.root.find_by_id(3), t.c.get()); // from the cache

    std::weak_ptr<primitive> watch = t.c;
    t.c.reset();
    EXPECT_TRUE(t.root.remove_descendant_by_id(3)); // the list held the last reference
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(t.root.find_by_id(3), twin.get());
    EXPECT_EQ(t.b->find_by_id(3), nullptr);
    EXPECT_FALSE(t.root.remove_descendant_by_id(42));

    // A holder of its own keeps a removed node alive, detached.
    EXPECT_TRUE(t.root.remove_descendant(t.d.get()));
    EXPECT_EQ(t.d->get_parent(), nullptr);
    EXPECT_EQ(t.d->count_descendants(), 1);
    EXPECT_EQ(t.root.count_descendants(), 2);
    EXPECT_TRUE(t.c == nullptr && t.a->get_children().size() == 1);
    t.d->clear_children_recursive();
}

} // namespace
} // namespace vesk::sg

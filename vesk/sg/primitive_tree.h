#pragma once

// composite<T>: the tree node of scene primitives and of library models (T derives from composite<T>).
//
// A node owns its children through shared pointers and knows its parent through a plain pointer. Two caches
// make whole-tree queries cheap: the pre-order descendant list and a map from id to descendant; every
// structural change clears them on the changed node and on every ancestor (and sets `changed`, which the
// scene update clears once per frame).
//
// Refusals: add_child does nothing (and answers false) for a null node, the node itself, a node already below
// it, or one of its ancestors (that would make a cycle). A node that sits elsewhere is moved: it leaves its old
// parent (whose caches and ancestors are invalidated).
//
// Threads: none inside. Structural changes and searches run on the main thread; a render thread may read a tree
// that is not being edited. The model library wraps its own tree in its mutex.

#include "vesk/core/assert.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace vesk::sg {

template <class T>
class composite {
public:
    using pointer = std::shared_ptr<T>;

    composite() = default;
    // A copy is a detached node with the same id and flags and no children (copies of the children are the
    // caller's business: the factory copies one primitive, never a subtree).
    composite(const composite& other) : id(other.id), children_collapsed(other.children_collapsed) {}
    composite& operator=(const composite&) = delete;

    virtual ~composite()
    {
        VESK_ASSERT(parent_ == 0, "composite : child has been deleted without being removed from its parent.");
        release_children();
    }

    // --- Structure ---------------------------------------------------------------------------------------
    // Attaches c as the last child (moving it from its old parent). False, with nothing changed, for the
    // refusals listed at the top of this file.
    bool add_child(const pointer& c)
    {
        if (!c || c.get() == self())
            return false;
        if (is_ancestor_of(self(), c.get()))
            return false;
        for (const T* up = parent_; up != nullptr; up = up->parent_)
            if (up == c.get())
                return false;
        children_.push_back(c);
        if (T* old = c->parent_)
            old->remove_descendant(c.get());
        c->parent_ = self();
        invalidate_recursive();
        return true;
    }

    // Attaches c before position `index` (appended for a negative index or one not below the child count),
    // moving it from its old parent. Refused (false) as add_child refuses.
    bool insert_child(int index, const pointer& c)
    {
        if (!add_child(c))
            return false;
        if (index >= 0 && index < static_cast<int>(children_.size()) - 1) {
            std::rotate(children_.begin() + index, children_.end() - 1, children_.end());
            invalidate_recursive();
        }
        return true;
    }

    // Detaches p from wherever it is below this node; true when found.
    bool remove_descendant(const T* p)
    {
        return remove_matching([p](const T& k) { return &k == p; });
    }
    bool remove_descendant_by_id(int32_t wanted)
    {
        return remove_matching([wanted](const T& k) { return k.id == wanted; });
    }

    // The first node below this one, in pre-order, with the id; null when none. Served from the id cache
    // after the first hit until the tree changes.
    T* find_by_id(int32_t wanted) { return find_shared_by_id(wanted).get(); }
    pointer find_shared_by_id(int32_t wanted)
    {
        if (auto hit = id_cache_.find(wanted); hit != id_cache_.end())
            return hit->second;
        for (const pointer& k : children_) {
            if (k->id == wanted) {
                id_cache_[wanted] = k;
                return k;
            }
            if (pointer m = k->find_shared_by_id(wanted)) {
                id_cache_[wanted] = m;
                return m;
            }
        }
        return nullptr;
    }

    void get_all_children(std::vector<T*>& out) const
    {
        for (const pointer& k : children_) {
            out.push_back(k.get());
            k->get_all_children(out);
        }
    }
    // All descendants in pre-order (built on first use after a change).
    const std::vector<T*>& get_descendant_list()
    {
        if (descendant_cache_.empty())
            get_all_children(descendant_cache_);
        return descendant_cache_;
    }
    std::vector<T*> get_children() const
    {
        std::vector<T*> out;
        out.reserve(children_.size());
        for (const pointer& k : children_)
            out.push_back(k.get());
        return out;
    }
    const std::vector<pointer>& get_shared_children() const { return children_; }
    T* get_parent() const { return parent_; }
    // The shared pointer by which the parent holds this node; null for a root or a detached node.
    pointer get_shared_self() const
    {
        if (parent_ == nullptr)
            return nullptr;
        for (const pointer& k : parent_->children_)
            if (k.get() == self())
                return k;
        return nullptr;
    }

    // True when p lies below node (at any depth); false for a null p.
    static bool is_ancestor_of(const T* node, const T* p)
    {
        if (node == nullptr || p == nullptr)
            return false;
        for (const T* up = p->parent_; up != nullptr; up = up->parent_)
            if (up == node)
                return true;
        return false;
    }

    int count_descendants() const
    {
        int count = static_cast<int>(children_.size());
        for (const pointer& k : children_)
            count += k->count_descendants();
        return count;
    }

    // Clears both caches and sets `changed` here and on every ancestor.
    void invalidate_recursive()
    {
        for (composite* node = this; node != nullptr; node = node->parent_) {
            node->descendant_cache_.clear();
            node->id_cache_.clear();
            node->changed = true;
        }
    }

    void clear_children_recursive()
    {
        release_children();
        invalidate_recursive();
    }

    // --- Fields ------------------------------------------------------------------------------------------
    int32_t id = -1;
    bool children_collapsed = false;
    bool changed = false;

private:
    T* self() { return static_cast<T*>(this); }
    const T* self() const { return static_cast<const T*>(this); }

    template <class Match>
    bool remove_matching(const Match& match)
    {
        for (auto it = children_.begin(); it != children_.end(); ++it) {
            if (!match(**it)) {
                if ((*it)->remove_matching(match))
                    return true;
                continue;
            }
            pointer gone = std::move(*it);
            children_.erase(it);
            gone->parent_ = nullptr;
            descendant_cache_.clear();
            id_cache_.clear();
            changed = true;
            if (parent_ != nullptr)
                parent_->invalidate_recursive();
            return true; // `gone` releases this list's reference here
        }
        return false;
    }

    void release_children()
    {
        descendant_cache_.clear();
        id_cache_.clear();
        std::vector<pointer> gone;
        gone.swap(children_);
        for (const pointer& k : gone)
            k->parent_ = nullptr;
    }

    T* parent_ = nullptr;
    std::vector<T*> descendant_cache_;
    std::map<int32_t, pointer> id_cache_;
    std::vector<pointer> children_;
};

} // namespace vesk::sg

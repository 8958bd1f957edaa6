#pragma once

// Per-element property arrays of a mesh: one property_manager per element kind (vertices, halfedges,
// edges, faces) owns any number of typed arrays that all hold `size` elements and grow together.
//
// Threads: none of their own; a mesh is built before it is shared and only read afterwards.

#include "vesk/core/noncopyable.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace vesk::sg {

class property_manager;

class property_array_base : private noncopyable {
public:
    virtual ~property_array_base() = default;
    // Every array in use answers an empty text.
    virtual const char* type_name() const { return ""; }
    // Elements added are copies of the default value.
    virtual void resize(size_t n) = 0;
    virtual void push_back() = 0;
    virtual void reserve(size_t n) = 0;
    virtual void copy(size_t from, size_t to) = 0;
};

template <class T>
class property_array final : public property_array_base {
public:
    explicit property_array(const T& default_value) : default_value(default_value) {}

    void resize(size_t n) override { values.resize(n, default_value); }
    void push_back() override { values.push_back(default_value); }
    void reserve(size_t n) override { values.reserve(n); }
    void copy(size_t from, size_t to) override { values[to] = values[from]; }

    T default_value;
    std::vector<T> values;
};

// Names one array of a manager; it does not own the array (remove_property destroys it). An empty
// handle has no manager.
template <class T>
struct property_handle {
    property_array<T>* array = nullptr;
    property_manager* manager = nullptr;
    uint64_t id = 0;

    T& operator[](size_t i) { return array->values[i]; }
    const T& operator[](size_t i) const { return array->values[i]; }
    std::vector<T>& values() { return array->values; }
    const std::vector<T>& values() const { return array->values; }
    explicit operator bool() const { return manager != nullptr; }
};

class property_manager : private noncopyable {
public:
    virtual ~property_manager() = default;

    // Registers a new array of `size` default elements under the next id (ids are never reused).
    template <class T>
    property_handle<T> add_property(const T& default_value)
    {
        const uint64_t id = next_id_++;
        auto array = std::make_unique<property_array<T>>(default_value);
        array->resize(size_);
        property_handle<T> handle{array.get(), this, id};
        arrays_[id] = std::move(array);
        return handle;
    }

    // Destroys the handle's array; an empty handle does nothing. The handle is emptied.
    template <class T>
    void remove_property(property_handle<T>& handle)
    {
        if (handle.manager == nullptr)
            return;
        handle.manager->arrays_.erase(handle.id);
        handle = property_handle<T>{};
    }

    // One default element more in every array, in id order.
    void push_back();
    // Capacity for n elements in every array: building a large mesh does not reallocate per element.
    void reserve(size_t n);
    // Every array copies element `from` into element `to` (a split vertex takes all of its original's data).
    void copy(size_t from, size_t to);
    // Every array empty; the arrays stay registered.
    void clear();

    size_t size() const { return size_; }
    size_t array_count() const { return arrays_.size(); }
    uint64_t next_id() const { return next_id_; }

private:
    size_t size_ = 0;
    uint64_t next_id_ = 0;
    std::map<uint64_t, std::unique_ptr<property_array_base>> arrays_;
};

} // namespace vesk::sg

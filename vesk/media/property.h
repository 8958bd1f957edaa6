#pragma once

// A typed value of a media record, behind a common base so that a record can hold values of different types
// under small integer ids.
//
// property<T> exists for exactly eleven value types (property_value_type below). Each property knows the
// identity of its value type; typed access (get<T>, set<T>) checks it, so reading a record built with
// another type never crashes: a mismatch is reported once per accessor and value type for the whole run
// ("Media Property: Invalid type", ERROR, module "global") and answers the type's default (get) or changes
// nothing (set). Values are handed out by copy: no caller can change a shared default.
//
// Text forms (to_string / from_string), which the media record's XML carries:
//   unsigned int, uint64_t   decimal
//   double                   the shortest text that reads back exactly (a non-finite value as 0)
//   bool                     "0" or "1"
//   std::string              the text itself (from_string takes the whole text)
//   math::vector<2, int>     x, one blank, y
//   timing::date_time        year, month, day of week, day, hour, minute, second, millisecond; one blank apart
//   timing::time             "<time>\n<usec> microseconds </usec>\n</time>\n" (32 significant digits)
//   video_codec, pixel_format, color::primaries   the enumerator as a signed decimal
// from_string of a text that does not parse (wholly) gives the type's default; nothing is reported, except
// that the time reader logs a malformed <time> element.
//
// Threads: no lock. A property belongs to one record, which belongs to one thread or to a locked owner.

#include "vesk/color/primaries.h"
#include "vesk/core/assert.h"
#include "vesk/core/log_entry.h"
#include "vesk/math/vector/vector.h"
#include "vesk/media/pixel_format.h"
#include "vesk/media/video_codec.h"
#include "vesk/timing/clock/date_time.h"
#include "vesk/timing/time.h"

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace vesk::media {

// True for the eleven value types a property can hold.
template <class T>
inline constexpr bool property_value_type =
    std::is_same_v<T, uint32_t> || std::is_same_v<T, double> || std::is_same_v<T, timing::date_time> ||
    std::is_same_v<T, std::string> || std::is_same_v<T, math::vector<2, int>> || std::is_same_v<T, timing::time> ||
    std::is_same_v<T, pixel_format> || std::is_same_v<T, color::primaries> || std::is_same_v<T, video_codec> ||
    std::is_same_v<T, uint64_t> || std::is_same_v<T, bool>;

// The identity of a value type: the address of one object per type.
template <class T>
const void* property_type_id()
{
    static const char tag = 0;
    return &tag;
}

template <class T>
class property;

class property_base {
public:
    virtual ~property_base() = default;

    const void* get_type_id() const { return type_id_; }
    template <class T>
    bool holds() const
    {
        return type_id_ == property_type_id<T>();
    }

    virtual std::string to_string() const = 0;
    virtual void from_string(const std::string& text) = 0;
    // A new, independently owned property of the same type and value.
    virtual std::shared_ptr<property_base> clone() const = 0;
    // Whether this value orders before the other's. Properties of different types are a caller's error:
    // reported ("type_id_ == other.get_type_id()") and answered false.
    virtual bool less(const property_base& other) const = 0;
    // Same type and same value.
    virtual bool equals(const property_base& other) const = 0;

    // The value when the property holds a T; otherwise the mismatch is reported and T's default returned.
    template <class T>
    T get() const;
    // Stores the value when the property holds a T; otherwise reports the mismatch and changes nothing.
    // Returns whether the value was stored.
    template <class T>
    bool set(const T& value);

protected:
    explicit property_base(const void* type_id) : type_id_(type_id) {}
    property_base(const property_base&) = default;
    property_base& operator=(const property_base&) = default;

private:
    const void* type_id_;
};

template <class T>
class property final : public property_base {
    static_assert(property_value_type<T>, "a media property holds one of the eleven media value types");

public:
    property() : property_base(property_type_id<T>()) {}
    explicit property(const T& value) : property_base(property_type_id<T>()), value_(value) {}

    const T& value() const { return value_; }
    void set_value(const T& value) { value_ = value; }

    std::string to_string() const override;
    void from_string(const std::string& text) override;
    std::shared_ptr<property_base> clone() const override { return std::make_shared<property<T>>(*this); }
    bool less(const property_base& other) const override;
    bool equals(const property_base& other) const override;

private:
    T value_{};
};

// Defined in property.cpp for the eleven types.
extern template class property<uint32_t>;
extern template class property<double>;
extern template class property<timing::date_time>;
extern template class property<std::string>;
extern template class property<math::vector<2, int>>;
extern template class property<timing::time>;
extern template class property<pixel_format>;
extern template class property<color::primaries>;
extern template class property<video_codec>;
extern template class property<uint64_t>;
extern template class property<bool>;

// The report of a typed access with the wrong type (text of the once-per-accessor entry).
inline constexpr const char* invalid_property_type_text = "Media Property: Invalid type";

template <class T>
T property_base::get() const
{
    static_assert(property_value_type<T>, "a media property holds one of the eleven media value types");
    if (holds<T>())
        return static_cast<const property<T>&>(*this).value();
    VESK_LOG_ONCE(log_level::error, "", invalid_property_type_text);
    return T{};
}

template <class T>
bool property_base::set(const T& value)
{
    static_assert(property_value_type<T>, "a media property holds one of the eleven media value types");
    if (holds<T>()) {
        static_cast<property<T>&>(*this).set_value(value);
        return true;
    }
    VESK_LOG_ONCE(log_level::error, "", invalid_property_type_text);
    return false;
}

} // namespace vesk::media

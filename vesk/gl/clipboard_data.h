#pragma once

#include "vesk/core/xml_stream.h"

#include <cstdint>
#include <string>

namespace vesk::gl {

// One content of the engine clipboard: an id that tells contents apart (from a process-wide counter, one
// per content made), the producer's type name ("graph_modules", "keyframes copy" ...) and the tree that
// carries the copied things. Plain text is the one type the clipboard itself understands: type "text_type",
// a single node tagged "text_value" whose value is the text.
//
// Copying a content copies the id and the type name and shares the payload.
//
// Threads: the main thread (copy and paste commands); the id counter is atomic all the same.
class clipboard_data {
public:
    static constexpr const char* text_type = "text_type";
    static constexpr const char* text_value_tag = "text_value";

    // A content with a fresh id, an empty type name and no payload.
    clipboard_data();
    // A content with a fresh id, that type name and no payload; the producer attaches its tree.
    explicit clipboard_data(const std::string& type_name);

    static clipboard_data from_text(const std::string& text);
    // The text of a "text_type" content whose payload is a "text_value" node; "" otherwise.
    std::string to_text() const;

    const xml_stream::ptr& get_stream() const { return payload_; }
    void set_stream(const xml_stream::ptr& payload) { payload_ = payload; }
    uint32_t data_id() const { return data_id_; }
    const std::string& type_name() const { return type_name_; }

private:
    uint32_t data_id_ = 0;
    std::string type_name_;
    xml_stream::ptr payload_;
};

} // namespace vesk::gl

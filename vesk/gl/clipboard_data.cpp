#include "vesk/gl/clipboard_data.h"

#include <atomic>

namespace vesk::gl {
namespace clipboard_data_detail {

uint32_t next_id()
{
    static std::atomic<uint32_t> counter{0};
    return counter.fetch_add(1);
}

} // namespace clipboard_data_detail

clipboard_data::clipboard_data() : data_id_(clipboard_data_detail::next_id()) {}

clipboard_data::clipboard_data(const std::string& type_name)
    : data_id_(clipboard_data_detail::next_id()), type_name_(type_name)
{
}

clipboard_data clipboard_data::from_text(const std::string& text)
{
    clipboard_data content(text_type);
    content.payload_ = xml_stream::create(text_value_tag, text);
    return content;
}

std::string clipboard_data::to_text() const
{
    if (type_name_ != text_type || !payload_ || payload_->tag() != text_value_tag)
        return {};
    return payload_->value();
}

} // namespace vesk::gl

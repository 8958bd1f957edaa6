#include "vesk/gl/clipboard.h"

#include "vesk/gl/linux/clipboard_glfw.h"

namespace vesk::gl {

clipboard::clipboard() : exchange_(make_glfw_clipboard())
{
    if (exchange_)
        clipboard_format_ = exchange_->register_format(format_name);
}

void clipboard::set_text_exchange(std::shared_ptr<clipboard_text_exchange> exchange)
{
    exchange_ = std::move(exchange);
    clipboard_format_ = exchange_ ? exchange_->register_format(format_name) : 0;
}

void clipboard::set_content(const clipboard_data& content)
{
    content_ = content;
    if (!exchange_ || !exchange_->is_available())
        return;
    exchange_->empty();
    if (content.type_name() == clipboard_data::text_type) {
        const std::string text = content.to_text();
        if (!text.empty())
            exchange_->set_text(text);
    }
}

const clipboard_data& clipboard::get_content()
{
    if (exchange_ && exchange_->is_available()) {
        if (const auto text = exchange_->get_text())
            content_ = clipboard_data::from_text(*text);
    }
    return content_;
}

} // namespace vesk::gl

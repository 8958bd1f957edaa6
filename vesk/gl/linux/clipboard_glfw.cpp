#include "vesk/gl/linux/clipboard_glfw.h"

#include "vesk/gl/linux/native_window.h"

#include <GLFW/glfw3.h>

#include <map>
#include <mutex>

namespace vesk::gl {
namespace clipboard_glfw_detail {

class glfw_clipboard : public clipboard_text_exchange {
public:
    uint32_t register_format(const std::string& name) override
    {
        std::lock_guard<std::mutex> lock(formats_mutex());
        auto& formats = format_table();
        const auto found = formats.find(name);
        if (found != formats.end())
            return found->second;
        const uint32_t id = first_format_id + static_cast<uint32_t>(formats.size());
        formats.emplace(name, id);
        return id;
    }

    bool is_available() override { return native::is_available(); }

    void empty() override
    {
        std::lock_guard<std::recursive_mutex> lock(native::native_mutex());
        glfwSetClipboardString(nullptr, "");
    }

    void set_text(const std::string& text) override
    {
        std::lock_guard<std::recursive_mutex> lock(native::native_mutex());
        glfwSetClipboardString(nullptr, text.c_str());
    }

    std::optional<std::string> get_text() override
    {
        std::lock_guard<std::recursive_mutex> lock(native::native_mutex());
        const char* text = glfwGetClipboardString(nullptr);
        if (text == nullptr || *text == '\0')
            return std::nullopt;
        return std::string(text);
    }

private:
    // Registered clipboard formats are numbered from here, as the design's window system numbered them.
    static constexpr uint32_t first_format_id = 0xC000;

    static std::mutex& formats_mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::map<std::string, uint32_t>& format_table()
    {
        static std::map<std::string, uint32_t> table;
        return table;
    }
};

} // namespace clipboard_glfw_detail

std::shared_ptr<clipboard_text_exchange> make_glfw_clipboard()
{
    return std::make_shared<clipboard_glfw_detail::glfw_clipboard>();
}

} // namespace vesk::gl

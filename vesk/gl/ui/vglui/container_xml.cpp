// The "<container>" element: the container's item block, its settings and its children.

#include "vesk/gl/ui/vglui/container.h"

#include "vesk/core/log_stream.h"
#include "vesk/gl/ui/vglui/item_factory.h"
#include "vesk/gl/ui/vglui/item_xml_helpers.h"
#include "vesk/gl/ui/vglui/slider.h"
#include "vesk/gl/ui/vglui/widget.h"

#include <istream>
#include <ostream>

namespace vesk::vglui {

namespace container_xml_detail {

// Depth of the container readers running on this thread: only the outermost one checks the whole element
// before it touches the container, the ones inside it read straight into their new children.
thread_local int load_depth = 0;

// The largest nesting of unknown elements that is skipped.
constexpr int max_skip_depth = 10000;

class depth_guard {
public:
    depth_guard() { ++load_depth; }
    ~depth_guard() { --load_depth; }
    depth_guard(const depth_guard&) = delete;
    depth_guard& operator=(const depth_guard&) = delete;
};

// Skips an element whose opening tag was just read, up to its own closing tag (nested elements of the
// same name counted); false when the stream ends first.
bool skip_element(std::istream& in, const std::string& open)
{
    const std::string close = "</" + open.substr(1);
    int depth = 1;
    std::string token;
    while (in >> token) {
        if (token == open) {
            if (++depth > max_skip_depth)
                return false;
        } else if (token == close && --depth == 0) {
            return true;
        }
    }
    return false;
}

} // namespace container_xml_detail

std::vector<item*> container::children_for_saving() const
{
    return items_;
}

std::ostream& container::save(std::ostream& out) const
{
    auto write_point = [&out](const char* tag, point value) {
        out << "<" << tag << "> " << value.x << " " << value.y << " </" << tag << "> ";
    };
    auto write_bool = [&out](const char* tag, bool value) {
        out << "<" << tag << "> " << (value ? 1 : 0) << " </" << tag << "> ";
    };
    out << "<container>\n<ci> ";
    item::save(out);
    out << "</ci> ";
    write_point("cs", content_size_);
    write_point("mns", min_size_);
    write_point("mxs", max_size_);
    write_point("bs", bar_size_);
    out << "<av> " << alpha_ << " </av> ";
    out << "<eo> " << margin_ << " </eo> "
        << "<io> " << item_spacing_ << " </io> ";
    write_bool("vi", visible_);
    write_bool("bv", bar_visible_);
    write_bool("fi", fixed_);
    write_bool("clo", closable_);
    write_bool("mz", minimized_);
    write_bool("mza", minimizable_);
    write_bool("ia", info_button_);
    write_bool("edi", title_editable_);
    write_bool("ms", application_flag_);
    write_bool("ar", auto_size_);
    write_bool("re", resizable_);
    write_point("is", icon_size_);
    out << "<uhsb> " << horizontal_bar_mode_ << " </uhsb> "
        << "<uvsb> " << vertical_bar_mode_ << " </uvsb> ";
    if (horizontal_bar_) {
        out << "<hsb> ";
        horizontal_bar_->save(out);
        out << " </hsb> ";
    }
    if (vertical_bar_) {
        out << "<vsb> ";
        vertical_bar_->save(out);
        out << " </vsb> ";
    }
    write_bool("fdb", background_without_bar_);
    out << "<ve> " << layout_ << " </ve> ";
    for (const item* child : children_for_saving()) {
        out << "<ii> ";
        child->save(out);
        out << " </ii>\n";
    }
    out << "</container>\n";
    return out;
}

std::istream& container::load(std::istream& in)
{
    using namespace container_xml_detail;
    const std::streampos start = in.tellg();
    std::string token;
    if (!(in >> token) || token != "<container>") {
        in.clear();
        in.seekg(start);
        return in;
    }
    if (load_depth == 0) {
        // The whole element is read into a stand-in first: a malformed or truncated element leaves this
        // container (and the UI it belongs to) as it was.
        const std::streampos body = in.tellg();
        bool well_formed = false;
        {
            depth_guard guard;
            widget staging("", invalid_id, true, false, true, {0, 0});
            well_formed = staging.read_container_body(in);
        }
        if (!well_formed || body == std::streampos(-1)) {
            log_error << log_module("gl.ui") << "container::load : the <container> element of '" << label_
                      << "' is malformed or incomplete; the layout was not changed. Check the saved file." << log_end();
            in.clear();
            in.seekg(start);
            in.setstate(std::ios::failbit);
            return in;
        }
        in.clear();
        in.seekg(body);
    }
    depth_guard guard;
    if (!read_container_body(in))
        in.setstate(std::ios::failbit);
    return in;
}

bool container::read_container_body(std::istream& in)
{
    clear_items(true);
    bool well_formed = true;
    auto close = [&in, &well_formed](const char* tag) {
        if (!xml_text::expect_close(in, std::string("</") + tag + ">", __FILE__, __LINE__))
            well_formed = false;
    };
    auto read_point = [&in](point& value) {
        point read;
        if (in >> read.x >> read.y)
            value = read;
    };
    auto read_bool = [&in](bool& value) {
        int number = 0;
        if (in >> number) {
            if (number == 0 || number == 1)
                value = number == 1;
            else
                in.setstate(std::ios::failbit);
        }
    };
    auto read_int = [&in](int32_t& value) {
        int32_t read = value;
        if (in >> read)
            value = read;
    };

    std::string token;
    bool closed = false;
    while (in >> token) {
        if (token == "</container>") {
            closed = true;
            break;
        }
        if (token == "<ci>") {
            std::string open;
            in >> open;
            if (open == "<item>")
                well_formed = read_item_body(in) && well_formed;
            else
                well_formed = false;
            close("ci");
        } else if (token == "<cs>") {
            read_point(content_size_);
            close("cs");
        } else if (token == "<mns>") {
            read_point(min_size_);
            close("mns");
        } else if (token == "<mxs>") {
            read_point(max_size_);
            close("mxs");
        } else if (token == "<bs>") {
            read_point(bar_size_);
            close("bs");
        } else if (token == "<is>") {
            read_point(icon_size_);
            close("is");
        } else if (token == "<av>") {
            float value = alpha_;
            if (in >> value)
                alpha_ = value;
            close("av");
        } else if (token == "<eo>") {
            read_int(margin_);
            close("eo");
        } else if (token == "<io>") {
            read_int(item_spacing_);
            close("io");
        } else if (token == "<uhsb>") {
            read_int(horizontal_bar_mode_);
            close("uhsb");
        } else if (token == "<uvsb>") {
            read_int(vertical_bar_mode_);
            close("uvsb");
        } else if (token == "<ve>") {
            read_int(layout_);
            close("ve");
        } else if (token == "<vi>") {
            read_bool(visible_);
            close("vi");
        } else if (token == "<bv>") {
            read_bool(bar_visible_);
            close("bv");
        } else if (token == "<fi>") {
            read_bool(fixed_);
            close("fi");
        } else if (token == "<clo>") {
            read_bool(closable_);
            close("clo");
        } else if (token == "<mz>") {
            read_bool(minimized_);
            close("mz");
        } else if (token == "<mza>") {
            read_bool(minimizable_);
            close("mza");
        } else if (token == "<ia>") {
            read_bool(info_button_);
            close("ia");
        } else if (token == "<edi>") {
            read_bool(title_editable_);
            close("edi");
        } else if (token == "<ms>") {
            read_bool(application_flag_);
            close("ms");
        } else if (token == "<ar>") {
            read_bool(auto_size_);
            close("ar");
        } else if (token == "<re>") {
            read_bool(resizable_);
            close("re");
        } else if (token == "<fdb>") {
            read_bool(background_without_bar_);
            close("fdb");
        } else if (token == "<hsb>" || token == "<vsb>") {
            const bool vertical = token == "<vsb>";
            slider*& bar = vertical ? vertical_bar_ : horizontal_bar_;
            if (!bar)
                bar = make_scroll_bar(vertical);
            bar->load(in);
            // Whatever the file holds, a container's bar keeps its range, look, orientation and input roles.
            configure_scroll_bar(*bar, vertical);
            close(vertical ? "vsb" : "hsb");
        } else if (token == "<ii>") {
            well_formed = read_child(in) && well_formed;
        }
        // Any other token is ignored.
        if (in.fail())
            break;
    }
    if (!closed)
        xml_text::check_close(token, "</container>", __FILE__, __LINE__);
    return well_formed && closed && !in.fail();
}

bool container::read_child(std::istream& in)
{
    const std::streampos start = in.tellg();
    std::string tag;
    if (!(in >> tag))
        return false;
    in.seekg(start);
    item* child = nullptr;
    if (tag == "<list_item>") {
        child = create_item_for_tag(tag);
        if (child) {
            child->load(in);
            const bool taken = in && insert_loaded_list_item(child);
            if (!taken)
                delete child;
        } else {
            in >> tag;
            if (!container_xml_detail::skip_element(in, tag))
                return false;
        }
    } else {
        child = create_item_for_tag(tag);
        if (!child)
            child = host().load_unknown_item(tag);
        if (child) {
            child->load(in);
            if (!in) {
                delete child;
                return false;
            }
            insert_item(child);
        } else {
            in >> tag;
            if (!container_xml_detail::skip_element(in, tag))
                return false;
        }
    }
    return xml_text::expect_close(in, "</ii>", __FILE__, __LINE__);
}

bool container::insert_loaded_list_item(item*)
{
    // Only a list takes rows.
    return false;
}

} // namespace vesk::vglui

#include "vesk/show/layer_xml.h"

#include "vesk/core/assert.h"
#include "vesk/show/layer.h"
#include "vesk/show/layer_container.h"
#include "vesk/show/layer_container_xml.h"
#include "vesk/show/state_xml.h"

#include <istream>
#include <memory>
#include <ostream>
#include <string>

namespace vesk::show {

namespace {

constexpr const char* layer_xml_source = "vesk/show/layer";

void layer_xml_check(const std::string& token, const std::string& close)
{
    state_xml::check_close(token, close, layer_xml_source);
}

void layer_xml_expect(std::istream& in, std::string& token, const std::string& close)
{
    state_xml::expect_close(in, token, close, layer_xml_source);
}

void layer_xml_count_check(int64_t read, int32_t declared)
{
    assert_check(read == declared, "iter == list_size", layer_xml_source, __LINE__, nullptr);
}

// <containers_list>: a new clip per <container_list_iter>.
void layer_xml_read_clips(std::istream& in, layer& target, int32_t list_size)
{
    target.containers.clear();
    int64_t entries = 0;
    std::string token;
    while (in >> token && token != "</containers_list>") {
        if (token != "<container_list_iter>")
            continue;
        auto clip = std::make_shared<layer_container>();
        read_layer_container(in, *clip);
        target.containers.push_back(std::move(clip));
        ++entries;
        layer_xml_expect(in, token, "</container_list_iter>");
        if (token == "</containers_list>")
            break;
    }
    target.sort_containers_by_time();
    layer_xml_count_check(entries, list_size);
    layer_xml_check(token, "</containers_list>");
}

// <keyframe_list> of older files: one scratch clip reads every entry in turn, the layer keeps copies.
void layer_xml_read_older_clips(std::istream& in, layer& target, int32_t list_size)
{
    target.containers.clear();
    layer_container scratch;
    int64_t entries = 0;
    std::string token;
    while (in >> token && token != "</keyframe_list>") {
        if (token != "<keyframe_list_iter>")
            continue;
        read_layer_container(in, scratch);
        target.containers.push_back(std::make_shared<layer_container>(scratch));
        ++entries;
        layer_xml_expect(in, token, "</keyframe_list_iter>");
        if (token == "</keyframe_list>")
            break;
    }
    target.sort_containers_by_time();
    layer_xml_count_check(entries, list_size);
    layer_xml_check(token, "</keyframe_list>");
}

// A layer-level <container_state> of older files: only its layer alpha is taken.
void layer_xml_read_older_state(std::istream& in, layer& target)
{
    const std::istream::pos_type inside = in.tellg();
    std::string token;
    while (in >> token && token != "</container_state>") {
        if (token == "<layer_alpha>" || token == "<la>") {
            const std::string close = token == "<la>" ? "</la>" : "</layer_alpha>";
            state_xml::read_member(in, token, target.alpha, close, layer_xml_source);
            break;
        }
    }
    in.clear();
    if (inside != std::istream::pos_type(-1))
        in.seekg(inside);
    while (in >> token && token != "</container_state>") {
    }
    layer_xml_check(token, "</container_state>");
}

void layer_xml_bool(std::ostream& out, const char* tag, bool value)
{
    out << '<' << tag << ">\n" << (value ? 1 : 0) << "\n</" << tag << ">\n";
}

} // namespace

std::istream& read_layer(std::istream& in, layer& target)
{
    if (!state_xml::peek_open(in, "<layer>"))
        return in;
    int32_t list_size = 0;
    std::string token;
    while (in) {
        token.clear();
        if (!(in >> token) || token == "</layer>")
            break;
        if (token == "<name>") {
            target.name.clear();
            if (state_xml::read_line_text(in, "</name>", target.name)) {
                target.name = "no name";
                token = "</name>";
            } else {
                layer_xml_expect(in, token, "</name>");
            }
        } else if (token == "<id>") {
            state_xml::read_member(in, token, target.id, "</id>", layer_xml_source);
        } else if (token == "<lock>") {
            state_xml::read_member(in, token, target.lock, "</lock>", layer_xml_source);
        } else if (token == "<visible>") {
            state_xml::read_member(in, token, target.visible, "</visible>", layer_xml_source);
        } else if (token == "<or>") {
            state_xml::read_member(in, token, target.or_flag, "</or>", layer_xml_source);
        } else if (token == "<alpha>") {
            state_xml::read_member(in, token, target.alpha, "</alpha>", layer_xml_source);
        } else if (token == "<containers_list_size>" || token == "<keyframe_list_size>") {
            const std::string close =
                token == "<keyframe_list_size>" ? "</keyframe_list_size>" : "</containers_list_size>";
            state_xml::read_member(in, token, list_size, close, layer_xml_source);
        } else if (token == "<containers_list>") {
            layer_xml_read_clips(in, target, list_size);
            token.clear();
        } else if (token == "<keyframe_list>") {
            layer_xml_read_older_clips(in, target, list_size);
            token.clear();
        } else if (token == "<container_state>") {
            layer_xml_read_older_state(in, target);
            token.clear();
        }
        if (token == "</layer>")
            break;
    }
    layer_xml_check(token, "</layer>");
    return in;
}

std::ostream& write_layer(std::ostream& out, const layer& source)
{
    out << "<layer>\n";
    out << "<name>\n" << source.name << "\n</name>\n";
    out << "<id>\n" << source.id << "\n</id>\n";
    layer_xml_bool(out, "lock", source.lock);
    layer_xml_bool(out, "visible", source.visible);
    layer_xml_bool(out, "or", source.or_flag);
    out << "<alpha>\n";
    state_xml::write_double(out, source.alpha);
    out << "\n</alpha>\n";
    out << "<containers_list_size> " << source.containers.size() << " </containers_list_size>\n";
    out << "<containers_list>\n";
    for (const auto& clip : source.containers) {
        out << "<container_list_iter>\n";
        write_layer_container(out, *clip);
        out << "\n</container_list_iter>\n";
    }
    out << "</containers_list>\n";
    out << "</layer>\n";
    return out;
}

} // namespace vesk::show

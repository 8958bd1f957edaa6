#include "vesk/show/fx_graph_source.h"

#include "vesk/show/state_xml.h"

#include <istream>
#include <ostream>

namespace vesk::show {

std::istream& read_fx_graph_source(std::istream& in, fx_graph_source& source)
{
    using namespace state_xml;
    const char* src = clip_state_source;
    if (!peek_open(in, "<fxts>"))
        return in;
    source.sources.clear();
    read_children(in, "</fxts>", src, [&](std::string& token) {
        if (token == "<fxtid>") {
            read_member(in, token, source.graph_id, "</fxtid>", src);
        } else if (token == "<fxtsrcs>") {
            while (in && token != "</fxtsrcs>") {
                token.clear();
                if (!(in >> token))
                    break;
                if (token == "<fxtsrc_iter>") {
                    const int32_t key = read_int(in, -1);
                    const int32_t value = read_int(in, -1);
                    source.sources[key] = value;
                    expect_close(in, token, "</fxtsrc_iter>", src);
                }
            }
            check_close(token, "</fxtsrcs>", src);
        } else if (token == "<unlinked_sources>") {
            source.unlinked_sources.clear();
            while (in && token != "</unlinked_sources>") {
                token.clear();
                if (!(in >> token))
                    break;
                if (token == "<unlinked_source>") {
                    source.unlinked_sources.insert(read_int(in, -1));
                    expect_close(in, token, "</unlinked_source>", src);
                }
            }
            check_close(token, "</unlinked_sources>", src);
        }
    });
    return in;
}

std::ostream& write_fx_graph_source(std::ostream& out, const fx_graph_source& source)
{
    out << "<fxts>\n"
        << "<fxtid>\n"
        << source.graph_id << "\n</fxtid>\n"
        << "<fxtsrcs>\n";
    for (const auto& [key, value] : source.sources)
        out << "<fxtsrc_iter>\n" << key << " " << value << "</fxtsrc_iter>\n";
    out << "\n</fxtsrcs>\n"
        << "<unlinked_sources>\n";
    for (const int64_t id : source.unlinked_sources)
        out << "<unlinked_source>\n" << id << "\n</unlinked_source>\n";
    out << "\n</unlinked_sources>\n"
        << "\n</fxts>\n";
    return out;
}

} // namespace vesk::show

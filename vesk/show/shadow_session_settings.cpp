#include "vesk/show/shadow_session_settings.h"

#include "vesk/show/state_xml.h"

#include <ostream>

namespace vesk::show {

shadow_session_settings::shadow_session_settings()
{
    engine.set_pt(88, true, true);
}

std::istream& read_shadow_session_settings(std::istream& in, shadow_session_settings& settings)
{
    using namespace state_xml;
    const char* src = clip_state_source;
    read_element(in, "<s_st>", "</s_st>", src, [&](std::string& token) {
        if (token == "<s_id>") {
            read_member(in, token, settings.session_id, "</s_id>", src, true);
        } else if (token == "<s_se>") {
            read_shadow_engine(in, settings.engine);
            expect_close(in, token, "</s_se>", src);
        } else if (token == "<s_os>") {
            timing::read_time(in, settings.session_start);
            expect_close(in, token, "</s_os>", src, true);
        } else if (token == "<s_oe>") {
            timing::read_time(in, settings.session_end);
            expect_close(in, token, "</s_oe>", src, true);
        }
    });
    return in;
}

std::ostream& write_shadow_session_settings(std::ostream& out, const shadow_session_settings& settings)
{
    out << "<s_st>\n"
        << "<s_id>\n"
        << settings.session_id << "\n</s_id>\n"
        << "<s_se>\n";
    write_shadow_engine(out, settings.engine);
    out << "\n</s_se>\n"
        << "<s_os>\n";
    timing::write_time(out, settings.session_start);
    out << "\n</s_os>\n"
        << "<s_oe>\n";
    timing::write_time(out, settings.session_end);
    out << "\n</s_oe>\n"
        << "\n</s_st>\n";
    return out;
}

} // namespace vesk::show

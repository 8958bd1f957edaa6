#include "vesk/show/composer.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/show/state_xml.h"

#include <algorithm>
#include <ostream>

namespace vesk::show {

std::istream& read_composer(std::istream& in, composer& record)
{
    using namespace state_xml;
    const char* src = composer_source;
    if (!peek_open(in, "<composer>"))
        return in;

    // The declared count only shortens the list at once; sources are added as the element holds them, and
    // the list is filled up to the declared count afterwards when that count is within max_sources. So a
    // damaged count costs at most max_sources defaults, never what the number says.
    int32_t declared = -1;
    int32_t read_count = 0;
    size_t capacity = record.sources.size(); // how many sources the list may hold while reading
    read_children(in, "</composer>", src, [&](std::string& token) {
        if (token == "<source_ids_size>") {
            declared = read_int(in, 0);
            const size_t wanted = static_cast<size_t>(std::clamp<int32_t>(declared, 0, composer::max_sources));
            if (record.sources.size() > wanted) {
                // A longer list loses entries from its front.
                record.sources.erase(record.sources.begin(),
                                     record.sources.begin() +
                                         static_cast<std::ptrdiff_t>(record.sources.size() - wanted));
            }
            capacity = wanted;
            expect_close(in, token, "</source_ids_size>", src);
        } else if (token == "<composer_source_iter_v2>" || token == "<composer_source_iter>") {
            const bool is_v2 = token == "<composer_source_iter_v2>";
            const std::string close = is_v2 ? "</composer_source_iter_v2>" : "</composer_source_iter>";
            const size_t index = static_cast<size_t>(read_count);
            if (index >= capacity) {
                // Beyond the declared number: not read; its inner tokens are skipped by the loop.
                check_close(token, close, src);
                return;
            }
            if (index >= record.sources.size())
                record.sources.resize(index + 1);
            if (is_v2)
                read_layer_parameters(in, record.sources[index]);
            else
                record.sources[index].id = read_int(in, record.sources[index].id);
            ++read_count;
            expect_close(in, token, close, src);
        } else if (token == "<use_source_alpha>") {
            read_member(in, token, record.use_source_alpha, "</use_source_alpha>", src);
        } else if (token == "<use_custom_resolution>") {
            read_member(in, token, record.use_custom_resolution, "</use_custom_resolution>", src);
        } else if (token == "<width>") {
            read_member(in, token, record.width, "</width>", src);
        } else if (token == "<height>") {
            read_member(in, token, record.height, "</height>", src);
        }
    });
    if (declared > composer::max_sources) {
        log_warning << log_module("show") << "A composer declares " << declared << " sources, more than the "
                    << composer::max_sources << " a composer holds; it keeps the " << record.sources.size()
                    << " sources the file gives." << log_end();
    } else if (declared >= 0 && record.sources.size() < static_cast<size_t>(declared)) {
        record.sources.resize(static_cast<size_t>(declared));
    }
    assert_check(declared == read_count, "iter == source_ids_size", src, __LINE__, nullptr);
    return in;
}

std::ostream& write_composer(std::ostream& out, const composer& record)
{
    out << "<composer>\n"
        << "<source_ids_size>\n"
        << record.sources.size() << "\n</source_ids_size>\n";
    for (const layer_parameters& source : record.sources) {
        out << "<composer_source_iter_v2>\n";
        write_layer_parameters(out, source);
        out << "\n</composer_source_iter_v2>\n";
    }
    out << "<use_source_alpha> " << (record.use_source_alpha ? 1 : 0) << " </use_source_alpha>\n"
        << "<use_custom_resolution> " << (record.use_custom_resolution ? 1 : 0) << " </use_custom_resolution>\n"
        << "<width> " << record.width << " </width>\n"
        << "<height> " << record.height << " </height>\n"
        << "</composer>\n";
    return out;
}

} // namespace vesk::show

#include "vesk/show/sequence_export.h"

#include "vesk/core/log_stream.h"
#include "vesk/show/sequence.h"
#include "vesk/show/sequence_interface.h"
#include "vesk/show/sequence_management.h"
#include "vesk/show/sequence_xml.h"

#include <fstream>

namespace vesk::show {

void export_sequence(const sequence* source, const std::string& path)
{
    if (!source || path.size() < 3)
        return;
    std::string target = path;
    if (target.find(".seq") == std::string::npos)
        target += ".seq";
    std::ofstream out(target, std::ios::trunc);
    if (!out) {
        log_warning << log_module("sequence_interface")
                    << "Export sequence error: \nunable to write to file : " << target << log_end();
        return;
    }
    write_sequence(out, *source);
}

void import_sequences(sequence_interface& show, const std::vector<std::string>& paths)
{
    for (const auto& path : paths) {
        // A path this short cannot name a sequence file; the files after it are still imported.
        if (path.size() < 4) {
            log_warning << log_module("sequence_interface")
                        << "Import sequence error: \npath too short, skipped : " << path << log_end();
            continue;
        }
        std::ifstream in(path);
        if (!in) {
            log_warning << log_module("sequence_interface") << "Import sequence error: \nunable to find file : " << path
                        << log_end();
            continue;
        }
        update_id_generators(show);
        sequence* made = show.add_sequence();
        if (!made)
            continue;
        const int32_t id = made->id;
        read_sequence(in, *made);
        made->id = id;
        renew_ids(*made);
        show.current_sequence_id = id;
    }
}

} // namespace vesk::show

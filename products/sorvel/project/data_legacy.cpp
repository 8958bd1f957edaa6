// The older calibration sections inside a project load: presets at the top of <data>, projector blocks
// inside the server records, and their conversion once the reading loop is done.

#include "products/sorvel/project/data.h"

#include "products/sorvel/project/legacy_sections.h"
#include "products/sorvel/project/record_text.h"

#include "vesk/core/log_stream.h"

#include <istream>

namespace sorvel {

void data::begin_legacy_reading()
{
    legacy_->begin_load();
    expected_preset_count_ = 0;
}

bool data::read_legacy_section(std::istream& in, const std::string& token, std::string& current)
{
    if (token == "<calibration_presets_size>") {
        int64_t count = 0;
        in >> count;
        if (in && (count < 0 || count > legacy_sections::max_calibration_presets)) {
            vesk::log_error << vesk::log_module("sorvel.project") << "The project claims " << count
                            << " calibration presets; at most " << legacy_sections::max_calibration_presets
                            << " are read. Check the project file." << vesk::log_end();
            count = legacy_sections::max_calibration_presets;
        }
        expected_preset_count_ = static_cast<int32_t>(count);
        record_text::read_token(in, current);
        check_closing_tag(current, "</calibration_presets_size>");
        return true;
    }
    if (token == "<calibration_presets_list>") {
        legacy_->read_calibration_presets(token, in, expected_preset_count_);
        current = in.good() ? "</calibration_presets_list>" : std::string();
        check_closing_tag(current, "</calibration_presets_list>");
        return true;
    }
    if (token == "</calibration_presets_data_v2>") {
        current = token; // a stray closing token of older files
        return true;
    }
    return false;
}

server_list::record_hook data::legacy_record_hook()
{
    return [this](std::istream& in, const std::string& name, sorvel_data& record) {
        legacy_->read_projector_data(in, name, record);
    };
}

void data::end_legacy_reading(std::istream&)
{
    legacy_->convert([this](const std::string& name) { return servers_.find_server(name); });
}

} // namespace sorvel

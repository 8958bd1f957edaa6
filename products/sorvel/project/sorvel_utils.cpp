#include "products/sorvel/project/sorvel_utils.h"

#include "products/sorvel/project/record_text.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"

#include <algorithm>
#include <istream>
#include <set>

namespace sorvel {

namespace {

using vesk::calibration_tools::calibration_3d_interface;
using vesk::color::color_correction_data;

struct sorvel_utils_cc_field {
    const char* open;
    const char* close;
    double color_correction_data::*member;
};

constexpr sorvel_utils_cc_field sorvel_utils_cc_fields[] = {
    {"<brightness>", "</brightness>", &color_correction_data::brightness},
    {"<contrast>", "</contrast>", &color_correction_data::contrast},
    {"<proj_gamma_new>", "</proj_gamma_new>", &color_correction_data::proj_gamma},
    {"<alpha_brightness>", "</alpha_brightness>", &color_correction_data::alpha_brightness},
    {"<alpha_contrast>", "</alpha_contrast>", &color_correction_data::alpha_contrast},
    {"<alpha_gamma_new>", "</alpha_gamma_new>", &color_correction_data::alpha_gamma},
    {"<alpha_blend_1>", "</alpha_blend_1>", &color_correction_data::alpha_blend_1},
    {"<alpha_offset_x>", "</alpha_offset_x>", &color_correction_data::alpha_offset_x},
    {"<alpha_offset_y>", "</alpha_offset_y>", &color_correction_data::alpha_offset_y},
    {"<black_level>", "</black_level>", &color_correction_data::black_level},
    {"<black_level_gamma>", "</black_level_gamma>", &color_correction_data::black_level_gamma},
};

struct sorvel_utils_int_field {
    const char* open;
    const char* close;
    int32_t* value;
};

// Reads the integer of whichever field's opening tag token is, and checks its closing tag; false when
// token is none of them.
bool sorvel_utils_read_int(std::istream& in, const std::string& token,
                           std::initializer_list<sorvel_utils_int_field> fields)
{
    for (const auto& field : fields) {
        if (token == field.open) {
            in >> *field.value;
            SORVEL_READ_CLOSE(in, field.close);
            return true;
        }
    }
    return false;
}

void sorvel_utils_report_cut(const char* what, long long limit)
{
    vesk::log_error << vesk::log_module("sorvel.project") << "Older project file: " << what << " holds more than "
                    << limit
                    << " entries, more than a project can hold; only the first ones are read. The file is damaged: "
                       "load a backup or check the file."
                    << vesk::log_end{};
}

} // namespace

color_correction_data default_preset_color_correction()
{
    color_correction_data cc;
    cc.contrast = 1.0;
    return cc;
}

std::istream& read_color_correction_data(std::istream& in, color_correction_data& cc)
{
    const std::string close = "</color_correction_data>";
    if (!record_text::begin_block(in, "<color_correction_data>"))
        return in;
    std::string token;
    while (in.good() && token != close) {
        record_text::read_token(in, token);
        if (token == "<proj_gamma>") {
            // Older form: the reciprocal.
            double v = 0.0;
            in >> v;
            if (in && v > 0.0)
                cc.proj_gamma = 1.0 / v;
            SORVEL_READ_CLOSE(in, "</proj_gamma>");
        } else if (token == "<alpha_gamma>" || token == "<gamma>") {
            double v = 0.0;
            in >> v;
            if (in && v > 0.0)
                cc.alpha_gamma = 1.0 / v;
            record_text::read_token(in, token);
            // clang-format off
            VESK_ASSERT(token == ::std::string( "</alpha_gamma>" ) || token == ::std::string( "</gamma>" ));
            // clang-format on
        } else {
            for (const auto& field : sorvel_utils_cc_fields) {
                if (token == field.open) {
                    in >> cc.*field.member;
                    SORVEL_READ_CLOSE(in, field.close);
                    break;
                }
            }
        }
    }
    SORVEL_CHECK_CLOSE(token, close);
    return in;
}

std::istream& read_calibration_data(std::istream& in, calibration_3d_interface& calibration)
{
    const std::string close = "</calibration_data>";
    if (!record_text::begin_block(in, "<calibration_data>"))
        return in;
    std::string token;
    while (in.good() && token != close) {
        record_text::read_token(in, token);
        if (token == "<calib_interface>") {
            calibration.read_xml(in);
            SORVEL_READ_CLOSE(in, "</calib_interface>");
        }
    }
    SORVEL_CHECK_CLOSE(token, close);
    return in;
}

std::istream& operator>>(std::istream& in, calibration_preset_data& entry)
{
    const std::string close = "</calibration_preset_data>";
    if (!record_text::begin_block(in, "<calibration_preset_data>"))
        return in;
    std::string token;
    while (in.good() && token != close) {
        record_text::read_token(in, token);
        if (token == "<calibration_preset_data_name>") {
            record_text::read_name_value(in, "</calibration_preset_data_name>", "calibration preset entry name",
                                         entry.name, token);
            SORVEL_CHECK_CLOSE(token, "</calibration_preset_data_name>");
        } else if (token == "<calibration_preset_data_sorvel_id>") {
            record_text::read_name_value(in, "</calibration_preset_data_sorvel_id>",
                                         "server of a calibration preset entry", entry.sorvel_id, token);
            SORVEL_CHECK_CLOSE(token, "</calibration_preset_data_sorvel_id>");
        } else if (token == "<calibration_preset_data_selected>") {
            in >> entry.selected;
            SORVEL_READ_CLOSE(in, "</calibration_preset_data_selected>");
        } else if (token == "<calibration_preset_data_cc_data>") {
            read_color_correction_data(in, entry.cc_data);
            SORVEL_READ_CLOSE(in, "</calibration_preset_data_cc_data>");
        } else {
            sorvel_utils_read_int(
                in, token,
                {{"<calibration_preset_data_id>", "</calibration_preset_data_id>", &entry.id},
                 {"<calibration_preset_data_projector_id>", "</calibration_preset_data_projector_id>",
                  &entry.projector_id},
                 {"<calibration_preset_data_preset_id>", "</calibration_preset_data_preset_id>", &entry.preset_id}});
        }
    }
    SORVEL_CHECK_CLOSE(token, close);
    return in;
}

std::istream& operator>>(std::istream& in, calibration_preset& preset)
{
    const std::string close = "</calibration_preset>";
    if (!record_text::begin_block(in, "<calibration_preset>"))
        return in;
    int32_t preset_list_size = 0;
    std::string token;
    while (in.good() && token != close) {
        record_text::read_token(in, token);
        if (token == "<calibration_preset_name>") {
            record_text::read_name_value(in, "</calibration_preset_name>", "calibration preset name", preset.name,
                                         token);
            SORVEL_CHECK_CLOSE(token, "</calibration_preset_name>");
        } else if (token == "<calibration_preset_list>") {
            if (preset_list_size > calibration_preset::max_entries)
                sorvel_utils_report_cut("a calibration preset's list", calibration_preset::max_entries);
            const auto size = static_cast<size_t>(std::clamp(preset_list_size, 0, calibration_preset::max_entries));
            preset.preset_list.resize(size);
            VESK_ASSERT((int)preset.preset_list.size() == preset_list_size);
            int32_t iter = 0;
            while (in.good() && token != "</calibration_preset_list>") {
                record_text::read_token(in, token);
                if (token != "<calibration_preset_list_iter>")
                    continue;
                if (iter >= 0 && static_cast<size_t>(iter) < preset.preset_list.size()) {
                    // Fields the file leaves out take their defaults, not the entry's earlier values.
                    calibration_preset_data entry;
                    in >> entry;
                    preset.preset_list[static_cast<size_t>(iter)] = entry;
                }
                SORVEL_READ_CLOSE(in, "</calibration_preset_list_iter>");
                ++iter;
            }
            SORVEL_CHECK_CLOSE(token, "</calibration_preset_list>");
            VESK_ASSERT(preset_list_size == iter);
        } else {
            sorvel_utils_read_int(
                in, token,
                {{"<calibration_preset_id>", "</calibration_preset_id>", &preset.id},
                 {"<calibration_preset_list_size>", "</calibration_preset_list_size>", &preset_list_size}});
        }
    }
    SORVEL_CHECK_CLOSE(token, close);
    return in;
}

std::istream& operator>>(std::istream& in, multi_calibration_data& record)
{
    const std::string close = "</multi_calibration_data>";
    if (!record_text::begin_block(in, "<multi_calibration_data>"))
        return in;
    int32_t calibration_data_map_size = 0;
    std::string token;
    while (in.good() && token != close) {
        record_text::read_token(in, token);
        if (token == "<multi_calibration_data_name>") {
            record_text::read_name_value(in, "</multi_calibration_data_name>", "projector calibration name",
                                         record.name, token);
            SORVEL_CHECK_CLOSE(token, "</multi_calibration_data_name>");
        } else if (token == "<multi_calibration_data_mode_flat>") {
            in >> record.mode_flat;
            SORVEL_READ_CLOSE(in, "</multi_calibration_data_mode_flat>");
        } else if (token == "<multi_calibration_data_video_render_bb>") {
            vesk::math::read_quad(in, record.video_render_bb);
            SORVEL_READ_CLOSE(in, "</multi_calibration_data_video_render_bb>");
        } else if (token == "<multi_calibration_data_map_list>") {
            std::set<int32_t> keys_seen;
            int32_t iter = 0;
            bool cut = false;
            while (in.good() && token != "</multi_calibration_data_map_list>") {
                record_text::read_token(in, token);
                if (token != "<multi_calibration_data_map_list_iter>")
                    continue;
                record_text::read_token(in, token);
                if (token != "<key>")
                    continue;
                int32_t key = 0;
                in >> key;
                SORVEL_READ_CLOSE(in, "</key>");
                keys_seen.insert(key);
                record_text::read_token(in, token);
                // clang-format off
                VESK_ASSERT(token == ::std::string( "<multi_calibration_data>" ));
                // clang-format on
                const bool known = record.calibrations.count(key) != 0;
                if (key < 0 || (!known && record.calibrations.size() >= multi_calibration_data::max_calibrations)) {
                    cut = cut || key >= 0;
                    calibration_3d_interface dropped;
                    read_calibration_data(in, dropped);
                } else {
                    read_calibration_data(in, record.calibrations[key]);
                }
                SORVEL_READ_CLOSE(in, "</multi_calibration_data>");
                SORVEL_READ_CLOSE(in, "</multi_calibration_data_map_list_iter>");
                ++iter;
            }
            SORVEL_CHECK_CLOSE(token, "</multi_calibration_data_map_list>");
            VESK_ASSERT(calibration_data_map_size == iter);
            if (cut)
                sorvel_utils_report_cut("a projector's calibration list",
                                        static_cast<long long>(multi_calibration_data::max_calibrations));
            for (auto it = record.calibrations.begin(); it != record.calibrations.end();) {
                if (keys_seen.count(it->first) == 0)
                    it = record.calibrations.erase(it);
                else
                    ++it;
            }
        } else {
            sorvel_utils_read_int(in, token,
                                  {{"<multi_calibration_data_id>", "</multi_calibration_data_id>", &record.id},
                                   {"<multi_calibration_data_map_size>", "</multi_calibration_data_map_size>",
                                    &calibration_data_map_size},
                                   {"<current_calibration_data_id>", "</current_calibration_data_id>",
                                    &record.current_calibration_data_id},
                                   {"<mcd_view_rotation>", "</mcd_view_rotation>", &record.mcd_view_rotation},
                                   {"<mcd_view_flip>", "</mcd_view_flip>", &record.mcd_view_flip}});
        }
    }
    SORVEL_CHECK_CLOSE(token, close);
    return in;
}

} // namespace sorvel

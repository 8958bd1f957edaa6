#include "products/sorvel/project/legacy_sections.h"

#include "products/sorvel/project/record_text.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"

#include <algorithm>
#include <istream>

namespace sorvel {

// Until the scene takes them: no projector is made, nothing is bound, and one line per load says what was
// read and left as it was.
class legacy_sections::default_hook : public legacy_scene_hook {
public:
    int32_t make_projector(const std::string&, const std::vector<multi_calibration_data>&) override
    {
        ++projectors_;
        return -1;
    }
    void apply_presets(const std::vector<legacy_scene_preset>& presets, bool) override { presets_ = presets.size(); }
    void report(size_t blocks)
    {
        if (projectors_ != 0 || presets_ != 0 || blocks != 0) {
            vesk::log_warning << vesk::log_module("sorvel.project")
                              << "This project comes from an older version and holds calibration that the scene "
                                 "cannot take yet: "
                              << static_cast<unsigned long long>(blocks) << " projector calibration block(s), "
                              << static_cast<unsigned long long>(projectors_) << " of them without a projector, and "
                              << static_cast<unsigned long long>(presets_)
                              << " calibration preset(s) were read but not converted. Saving writes the project "
                                 "without them: keep a copy of the original file."
                              << vesk::log_end{};
        }
        projectors_ = 0;
        presets_ = 0;
    }

private:
    size_t projectors_ = 0;
    size_t presets_ = 0;
};

namespace {

void legacy_sections_report_cut(const char* what, long long limit)
{
    vesk::log_error << vesk::log_module("sorvel.project") << "Older project file: " << what << " holds more than "
                    << limit
                    << " entries, more than a project can hold; only the first ones are read. The file is damaged: "
                       "load a backup or check the file."
                    << vesk::log_end{};
}

} // namespace

legacy_sections::legacy_sections() : default_hook_(std::make_unique<default_hook>()) {}

legacy_sections::~legacy_sections() = default;

void legacy_sections::set_scene_hook(legacy_scene_hook* hook)
{
    hook_ = hook;
}

void legacy_sections::begin_load()
{
    projectors_.clear();
    converted_ = false;
    conversion_pending_ = false;
}

bool legacy_sections::read_calibration_presets(const std::string& token, std::istream& in, int expected_count)
{
    if (token != "<calibration_presets_list>")
        return false;
    if (expected_count > max_calibration_presets)
        legacy_sections_report_cut("the calibration preset list", max_calibration_presets);
    calibration_presets_.resize(static_cast<size_t>(std::clamp(expected_count, 0, max_calibration_presets)));

    const int calibration_presets_size = expected_count;
    int iter = 0;
    std::string current;
    while (in.good() && current != "</calibration_presets_list>") {
        record_text::read_token(in, current);
        if (current != "<calibration_presets_list_iter>")
            continue;
        if (iter >= 0 && static_cast<size_t>(iter) < calibration_presets_.size()) {
            calibration_preset preset;
            in >> preset;
            calibration_presets_[static_cast<size_t>(iter)] = std::move(preset);
        }
        SORVEL_READ_CLOSE(in, "</calibration_presets_list_iter>");
        ++iter;
    }
    VESK_ASSERT(calibration_presets_size == iter);
    return true;
}

bool legacy_sections::read_projector_block(std::istream& in, sorvel_data& server, legacy_projector& block)
{
    const std::string close = "</projector_data>";
    std::string token;
    bool records_cut = false;
    while (in.good() && token != close) {
        record_text::read_token(in, token);
        sorvel_output& output = server.outputs[block.output_index];
        if (token == "<name>") {
            // The last line before "</name>" is the name.
            std::string value;
            std::string line;
            token.clear();
            while (record_text::read_line(in, line)) {
                if (line == "</name>") {
                    token = line;
                    break;
                }
                value = line;
            }
            if (value == "no_name")
                value.clear();
            if (record_text::is_valid_name(value)) {
                output.name = value;
            } else {
                vesk::log_error << vesk::log_module("sorvel.project")
                                << "Older project file: a projector name is refused (too long or with a control "
                                   "character); its output keeps the name \""
                                << output.name << "\". Rename it in the settings." << vesk::log_end{};
            }
            SORVEL_CHECK_CLOSE(token, "</name>");
        } else if (token == "<id>") {
            in >> output.id;
            SORVEL_READ_CLOSE(in, "</id>");
        } else if (token == "<linked_output>") {
            in >> output.linked_output;
            block.link_given = static_cast<bool>(in);
            SORVEL_READ_CLOSE(in, "</linked_output>");
        } else if (token == "<projector_preset_list>") {
            while (in.good() && token != "</projector_preset_list>") {
                record_text::read_token(in, token);
                if (token != "<projector_preset_list_iter>")
                    continue;
                multi_calibration_data record;
                in >> record;
                if (block.records.size() < max_records_per_projector)
                    block.records.push_back(std::move(record));
                else
                    records_cut = true;
                SORVEL_READ_CLOSE(in, "</projector_preset_list_iter>");
            }
            SORVEL_CHECK_CLOSE(token, "</projector_preset_list>");
        }
    }
    if (records_cut)
        legacy_sections_report_cut("a projector's calibration list", static_cast<long long>(max_records_per_projector));
    block.output_id = server.outputs[block.output_index].id;
    return SORVEL_CHECK_CLOSE(token, close);
}

bool legacy_sections::read_projector_data(std::istream& in, const std::string& name, sorvel_data& server)
{
    std::string token;
    record_text::read_token(in, token);
    if (token != "<sorvel_data>")
        return false;
    record_text::read_token(in, token);
    if (token != "<sorvel_data>")
        return false;

    // The record was read again from the top (its outputs emptied): what an earlier reading kept for this
    // server no longer names its outputs.
    std::erase_if(projectors_, [&name](const legacy_projector& block) { return block.server == name; });

    bool outputs_cut = false;
    while (in.good() && token != "</sorvel_data>") {
        record_text::read_token(in, token);
        if (token != "<projector_data_list>")
            continue;
        while (in.good() && token != "</projector_data_list>") {
            record_text::read_token(in, token);
            if (token != "<projector_data_list_iter>")
                continue;
            record_text::read_token(in, token);
            if (token != "<projector_data>")
                return false;
            if (server.add_output(true) == nullptr) {
                outputs_cut = true;
                while (in.good() && token != "</projector_data>")
                    record_text::read_token(in, token);
            } else {
                legacy_projector block;
                block.server = name;
                block.output_index = server.outputs.size() - 1;
                read_projector_block(in, server, block);
                if (!block.records.empty())
                    projectors_.push_back(std::move(block));
            }
            SORVEL_READ_CLOSE(in, "</projector_data_list_iter>");
        }
        SORVEL_CHECK_CLOSE(token, "</projector_data_list>");
    }
    if (outputs_cut)
        legacy_sections_report_cut("a server's projector list", static_cast<long long>(sorvel_data::max_outputs));
    return SORVEL_CHECK_CLOSE(token, "</sorvel_data>");
}

void legacy_sections::convert(const server_lookup& find)
{
    if (converted_)
        return;
    converted_ = true;
    legacy_scene_hook& hook = hook_ != nullptr ? *hook_ : *default_hook_;

    const auto output_of = [&find](const legacy_projector& block) -> sorvel_output* {
        sorvel_data* server = find(block.server);
        if (server == nullptr || block.output_index >= server->outputs.size())
            return nullptr;
        sorvel_output& output = server->outputs[block.output_index];
        return output.id == block.output_id ? &output : nullptr;
    };

    for (const auto& block : projectors_) {
        sorvel_output* output = output_of(block);
        if (output == nullptr || block.link_given)
            continue;
        conversion_pending_ = true;
        const int32_t primitive = hook.make_projector(output->display_name(), block.records);
        if (primitive >= 0)
            output->linked_output = primitive;
    }

    std::vector<legacy_scene_preset> presets;
    bool any_binding = false;
    for (const auto& preset : calibration_presets_) {
        legacy_scene_preset scene_preset;
        scene_preset.name = preset.name;
        for (const auto& entry : preset.preset_list) {
            for (const auto& block : projectors_) {
                if (block.server != entry.sorvel_id || block.output_id != entry.projector_id)
                    continue;
                const sorvel_output* output = output_of(block);
                if (output == nullptr || output->linked_output < 0)
                    continue;
                const auto record = std::find_if(block.records.begin(), block.records.end(),
                                                 [&entry](const auto& r) { return r.id == entry.preset_id; });
                if (record == block.records.end())
                    continue;
                scene_preset.bindings.push_back(
                    {output->linked_output, static_cast<int32_t>(record - block.records.begin())});
                any_binding = true;
            }
        }
        presets.push_back(std::move(scene_preset));
    }
    if (conversion_pending_ || any_binding)
        hook.apply_presets(presets, conversion_pending_);
    if (&hook == default_hook_.get())
        default_hook_->report(projectors_.size());
}

} // namespace sorvel

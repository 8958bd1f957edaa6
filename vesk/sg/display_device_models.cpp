#include "vesk/sg/display_device_models.h"

#include "vesk/core/directory_manager.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <istream>

namespace vesk::sg {

namespace {

// The value after a text tag: the rest of the line, or the next non-empty line; cut at the line's last
// "<" and stripped of spaces at both ends.
std::string read_text_value(std::istream& stream)
{
    std::string line;
    std::getline(stream, line);
    while (line.empty() && std::getline(stream, line)) {
    }
    const size_t cut = line.rfind('<');
    if (cut != std::string::npos)
        line.erase(cut);
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const size_t last = line.find_last_not_of(' ');
    return line.substr(first, last - first + 1);
}

} // namespace

device_model read_device_model(std::istream& stream)
{
    device_model record;
    std::string token;
    while (stream.good() && stream >> token) {
        if (token == "<model_name>") {
            record.model_name = read_text_value(stream);
        } else if (token == "<model_file_name>") {
            record.model_file_name = read_text_value(stream);
        } else if (token == "<device_type>") {
            std::string word;
            if (!(stream >> word))
                break;
            if (word == "projector_device")
                record.device_type = 4;
            else if (word == "camera_device")
                record.device_type = 5;
            else if (word == "moving_light_device")
                record.device_type = 10;
            stream >> word; // the closing tag
        }
    }
    return record;
}

device_model_database::device_model_database()
    : device_model_database(directory_manager::instance()->get_directory(assets_directory) + "models")
{
}

device_model_database::device_model_database(const std::string& folder)
{
    load(folder);
}

void device_model_database::load(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.empty() && name[0] == '.')
            continue;
        std::string extension = it->path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (extension == ".bmi")
            entries.push_back(it->path());
    }
    std::sort(entries.begin(), entries.end());
    for (const fs::path& entry : entries) {
        std::ifstream file(entry);
        if (!file.is_open())
            continue;
        const device_model record = read_device_model(file);
        models_[record.device_type].push_back(record);
    }
}

device_model device_model_database::find_device_model(int32_t type, const std::string& name) const
{
    for (const auto& [device_type, list] : models_) {
        if (type != -1 && device_type != type)
            continue;
        for (const device_model& record : list)
            if (record.model_name == name)
                return record;
    }
    return device_model{4, "Projector", "projector.obj"};
}

} // namespace vesk::sg

// The media system's set-up by the model: cluster, scene callbacks, default preferences, content folder, icons,
// filters and the current filter.
#include "products/sorvel/app/media_system_setup.h"

#include "products/sorvel/app/sorvel_model.h"
#include "products/sorvel/project/data.h"

#include "vesk/core/assert.h"
#include "vesk/core/directory_manager.h"
#include "vesk/core/log_manager.h"
#include "vesk/core/log_stream.h"
#include "vesk/media/media_record.h"
#include "vesk/media/media_system.h"
#include "vesk/picture/png_io.h"
#include "vesk/system/path_text.h"

#include <filesystem>

namespace sorvel {

namespace media_system_setup_detail {
constexpr const char* module = "sorvel.model.media";

constexpr int32_t media_image = 1;
constexpr int32_t media_video = 2;
constexpr int32_t media_audio = 3;
constexpr int32_t media_image_sequence = 4;
constexpr int32_t media_model = 5;
constexpr int32_t media_other = 7;

int64_t frames_of(const vesk::media::media& m)
{
    return m.get_duration().total_frames();
}

bool uses(const media_use_query& query, const std::string& name)
{
    return query && !name.empty() && query(name);
}
} // namespace media_system_setup_detail

vesk::media::media_library::media_filter make_unused_filter(vesk::media::media_library::media_filter used)
{
    return [used = std::move(used)](const vesk::media::media& m) {
        if (!used) {
            VESK_LOG_ONCE(vesk::log_level::warning, media_system_setup_detail::module,
                          "Media filter \"Unused\" has no \"Used\" test to negate: it lists no media");
            return false;
        }
        return !used(m);
    };
}

std::vector<media_filter_entry> make_media_filters(const vesk::media::media_library& library, media_use_query show_uses,
                                                   media_use_query scene_uses)
{
    namespace detail = media_system_setup_detail;
    using vesk::media::media;
    const auto type_of = [](const media& m) { return m.get_media_type(); };

    vesk::media::media_library::media_filter used = [&library, show_uses, scene_uses](const media& m) {
        const std::string name = m.get_name();
        // The media's current version: the converted one for a file the library converts, else its entry.
        const media current =
            vesk::media::media_library::is_convertible(m) ? library.find_media(name, true) : library.get_media(name);
        return detail::uses(show_uses, name) || detail::uses(show_uses, current.get_name()) ||
               detail::uses(scene_uses, name);
    };

    std::vector<media_filter_entry> filters;
    filters.push_back({"All Media", [](const media&) { return true; }, {6, 8, 9, 10, 11, 13, 12, 15, 16}});
    filters.push_back({"All Playback Media",
                       [type_of](const media& m) {
                           const int32_t type = type_of(m);
                           return type >= detail::media_image && type <= detail::media_image_sequence;
                       },
                       {6, 8, 9, 10, 11, 13, 12}});
    filters.push_back({"Image",
                       [type_of](const media& m) {
                           const int32_t type = type_of(m);
                           return type == detail::media_image ||
                                  (type == detail::media_video && detail::frames_of(m) == 1);
                       },
                       {6, 10}});
    filters.push_back({"Video",
                       [type_of](const media& m) {
                           const int32_t type = type_of(m);
                           return (type == detail::media_video || type == detail::media_image_sequence) &&
                                  detail::frames_of(m) >= 2;
                       },
                       {6, 8, 9, 10, 11, 13, 12}});
    filters.push_back({"Audio", [type_of](const media& m) { return type_of(m) == detail::media_audio; }, {8, 11, 12}});
    filters.push_back({"3D Object", [type_of](const media& m) { return type_of(m) == detail::media_model; }, {15, 16}});
    filters.push_back({"Plugin", [type_of](const media& m) { return type_of(m) == detail::media_other; }, {}});
    filters.push_back({"Used", used, {}});
    filters.push_back({"Unused", make_unused_filter(used), {}});
    filters.push_back({"Not converted",
                       [&library](const media& m) {
                           // Converted: the library holds the ".vci" clip of the same name stem.
                           return vesk::media::media_library::is_convertible(m) &&
                                  library.find_media(m.get_name(), false).get_name().empty();
                       },
                       {}});
    filters.push_back(
        {"Recently Added",
         [](const media& m) { return m.get_modification_date() > vesk::timing::date_time::now().previous_day(); },
         {}});
    return filters;
}

void apply_default_media_preferences(vesk::media::media_system_preferences& preferences)
{
    preferences.monitored_directory = {7, 9, 10, 16};
    preferences.import_base_directory = 5;
    preferences.prefered_import_directory = {{1, 7}, {2, 7}, {3, 7}, {4, 7}, {5, 9}, {7, 10}};
    preferences.tmp_directory = 11;
}

void sorvel_model::reset_media_preferences()
{
    vesk::media::media_system& media = data_->get_media_system();
    vesk::media::media_system_preferences preferences = media.get_preferences();
    apply_default_media_preferences(preferences);
    media.set_preferences(preferences);
}

void sorvel_model::setup_media_system()
{
    vesk::media::media_system& media = data_->get_media_system();
    // 1. (The media system's transfers between servers take the cluster communication once its network
    //    manager exists.)
    // 2. The scene's objects that can split a video, answered from the scene graph once it exists: until then
    //    the callbacks answer with no object and the unit quad.
    vesk::media::media_system_callbacks callbacks = media.get_callbacks();
    callbacks.object_names = [] { return std::vector<std::string>(); };
    callbacks.object_ids = [] { return std::vector<int32_t>(); };
    callbacks.object_quad = [](int32_t) { return vesk::math::quad(); };
    media.set_callbacks(callbacks);
    // 3.
    reset_media_preferences();
    // 4. The library's content folder.
    media.get_library().set_thumbnail_cache_folder(
        vesk::directory_manager::instance()->get_directory(vesk::content_directory));
    // 5.
    make_media_icons();
    // 6, 7.
    register_media_filters();
    // 8. (The library's request to open its settings opens the Settings window on module page 4, once the
    //    library asks for it.)
}

void sorvel_model::make_media_icons()
{
    const std::string skins = vesk::directory_manager::instance()->get_directory(vesk::skins_directory);
    std::string missing;
    media_icons_.clear();
    for (const media_icon_file& entry : media_icon_files) {
        const std::string path = vesk::system::path_text::make_path(skins, entry.file);
        vesk::picture::picture_rgb picture;
        std::error_code error;
        const bool read =
            std::filesystem::is_regular_file(path, error) && vesk::picture::load_png(path, picture, false);
        media_icon icon;
        icon.width = media_icon_size;
        icon.height = media_icon_size;
        icon.rgb.assign(size_t(media_icon_size) * media_icon_size * 3, 0);
        if (read && picture.width() > 0 && picture.height() > 0) {
            // Scaled to 64 × 64 by nearest sample: the icons are drawn small.
            for (int32_t y = 0; y < media_icon_size; ++y)
                for (int32_t x = 0; x < media_icon_size; ++x) {
                    const int64_t sx = int64_t(x) * picture.width() / media_icon_size;
                    const int64_t sy = int64_t(y) * picture.height() / media_icon_size;
                    const uint8_t* source = picture.data() + (sy * picture.width() + sx) * 3;
                    uint8_t* target = icon.rgb.data() + (size_t(y) * media_icon_size + size_t(x)) * 3;
                    target[0] = source[0];
                    target[1] = source[1];
                    target[2] = source[2];
                }
        } else if (!read) {
            missing += missing.empty() ? entry.file : std::string(", ") + entry.file;
        }
        media_icons_[entry.media_type] = std::move(icon);
    }
    if (!missing.empty())
        vesk::log_warning << vesk::log_module(media_system_setup_detail::module) << "Media icons not found in \""
                          << skins << "\" (" << missing << "): those media types show a black icon" << vesk::log_end();
}

void sorvel_model::register_media_filters()
{
    vesk::media::media_library& library = data_->get_media_system().get_library();
    // (The show and the scene graph answer whether they use a media once they exist.)
    for (media_filter_entry& filter : make_media_filters(library, {}, {}))
        library.add_preferred_playlist(filter.name, std::move(filter.test));
    // (The media view switches on each filter's columns and keeps the filter names in its settings, once it
    // exists.)
    library.set_current_filter(default_media_filter);
}

} // namespace sorvel

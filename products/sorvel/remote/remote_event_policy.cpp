#include "products/sorvel/remote/remote_event_policy.h"

#include "vesk/gl/ui/vglui/event.h"

#include <algorithm>
#include <iterator>

namespace sorvel {

namespace remote_event_policy_detail {

struct id_range {
    int first;
    int last;
};

// 274 reboot, 329 shutdown, 327 restart (starts the restart launcher), 39220/39224/39221 commit and reboot,
// 279 network connections, 280 NVIDIA control panel, 281 display settings, 282 audio volumes, 10003113 system
// properties, 10003114 computer management, 10003065 console.
constexpr int os_command_ids[] = {274, 279, 280, 281, 282, 327, 329, 39220, 39221, 39224, 10003065, 10003113, 10003114};

// 333 to 335, 342, 352 to 354 the project chooser (browse, names, apply and restart into another folder),
// 39504 support files added by path, 39507 the support archive written under a name, 130001005/130001011
// project load by path, 130001008/130001012 project save by path.
constexpr id_range path_id_ranges[] = {{333, 335},
                                       {342, 342},
                                       {352, 354},
                                       {39504, 39504},
                                       {39507, 39507},
                                       {130001005, 130001005},
                                       {130001008, 130001008},
                                       {130001011, 130001012}};

bool is_drive_path(const std::string& text)
{
    return text.size() >= 2 && text[1] == ':' &&
           ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

bool has_parent_component(const std::string& text)
{
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = text.size();
        if (text.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

std::string field_refusal(const vesk::vglui::event& event)
{
    if (event.id > remote_relay_offset)
        return "identifier " + std::to_string(event.id) + " poses as an event relayed by another server";
    if (is_os_command_event_id(event.id))
        return "identifier " + std::to_string(event.id) + " runs an operating-system command";
    if (is_path_event_id(event.id))
        return "identifier " + std::to_string(event.id) + " chooses a file or folder on this computer";
    const std::pair<const char*, const std::string*> texts[] = {{"string id", &event.string_id},
                                                                {"caller string id", &event.caller_string_id},
                                                                {"string value", &event.s_value},
                                                                {"string data", &event.s_data},
                                                                {"event name", &event.event_name}};
    for (const auto& [name, text] : texts)
        if (names_outside_path(*text))
            return std::string("its ") + name + " names a path outside the project";
    return "";
}

} // namespace remote_event_policy_detail

bool is_os_command_event_id(int id)
{
    const auto& ids = remote_event_policy_detail::os_command_ids;
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

bool is_path_event_id(int id)
{
    for (const auto& range : remote_event_policy_detail::path_id_ranges)
        if (id >= range.first && id <= range.last)
            return true;
    return false;
}

bool names_outside_path(const std::string& text)
{
    if (text.empty())
        return false;
    if (text.find('\0') != std::string::npos)
        return true;
    if (text[0] == '/' || text[0] == '\\' || text[0] == '~' || remote_event_policy_detail::is_drive_path(text))
        return true;
    return remote_event_policy_detail::has_parent_component(text);
}

std::string remote_event_refusal(const vesk::vglui::event& event)
{
    // The reader bounds the nesting of undo and redo events; walk them without recursion all the same.
    const vesk::vglui::event* pending[2 * vesk::vglui::max_event_nesting + 2] = {&event};
    size_t count = 1;
    while (count > 0) {
        const vesk::vglui::event* current = pending[--count];
        std::string why = remote_event_policy_detail::field_refusal(*current);
        if (!why.empty())
            return current == &event ? why : "its undo or redo event: " + why;
        for (const vesk::vglui::event* nested : {current->undo_event.get(), current->redo_event.get()})
            if (nested != nullptr) {
                if (count == std::size(pending))
                    return "its undo and redo events nest too deep";
                pending[count++] = nested;
            }
    }
    return "";
}

} // namespace sorvel

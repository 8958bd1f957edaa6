#include "vesk/gl/ui/vglui/shortcut.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/core/string_utils.h"

#include <algorithm>
#include <istream>
#include <limits>
#include <ostream>
#include <utility>

namespace vesk::vglui {

namespace shortcut_text {

const char* const log_module_name = "gl.ui.vglui";

void report(const std::string& what)
{
    log_error << log_module(log_module_name) << what << log_end();
}

// Puts the stream back where a probe started (the end-of-file state cleared first).
void restore(std::istream& in, std::streampos position)
{
    in.clear();
    in.seekg(position);
}

// A flag written as the digit 0 or 1, directly after its tag; anything else fails the stream.
bool read_flag(std::istream& in, bool& flag)
{
    int value = 0;
    if (!(in >> value) || (value != 0 && value != 1)) {
        in.setstate(std::ios::failbit);
        return false;
    }
    flag = value == 1;
    return true;
}

std::string search_text(const key_shortcut& record)
{
    return string_utils::to_lower(record.name) + " " + string_utils::to_lower(record.scope) + " " +
           string_utils::to_lower(record.to_string());
}

std::vector<std::string> query_words(const std::string& query)
{
    return string_utils::split(string_utils::to_lower(query), ' ');
}

bool matches(const key_shortcut& record, const std::vector<std::string>& words)
{
    const std::string text = search_text(record);
    return std::all_of(words.begin(), words.end(),
                       [&text](const std::string& word) { return text.find(word) != std::string::npos; });
}

key_shortcut standard(const char* name, int32_t key)
{
    return key_shortcut(name, "Global", key, false, false, false, invalid_id, 2, false);
}

} // namespace shortcut_text

key_shortcut::key_shortcut(std::string name_p, std::string scope_p, int32_t key_p, bool ctrl, bool alt, bool shift,
                           int32_t event_id_p, uint32_t key_states_p, bool active_in_modal_p)
    : key(key_p), modifiers{ctrl, alt, shift}, event_id(event_id_p), key_states(key_states_p), name(std::move(name_p)),
      scope(std::move(scope_p)), active_in_modal(active_in_modal_p)
{
}

std::string key_shortcut::to_string() const
{
    std::string text;
    if (modifiers.ctrl)
        text += "Ctrl+";
    if (modifiers.shift)
        text += "Shift+";
    if (modifiers.alt)
        text += "Alt+";
    return text + key_name(key);
}

bool key_shortcut::same_shortcut(const key_shortcut& other) const
{
    return key == other.key && modifiers.ctrl == other.modifiers.ctrl && modifiers.alt == other.modifiers.alt &&
           modifiers.shift == other.modifiers.shift && (key_states & other.key_states) != 0;
}

namespace standard_shortcuts {
const key_shortcut shortcut_space = shortcut_text::standard("Space", 32);
const key_shortcut shortcut_left = shortcut_text::standard("Left", 37);
const key_shortcut shortcut_up = shortcut_text::standard("Up", 38);
const key_shortcut shortcut_right = shortcut_text::standard("Right", 39);
const key_shortcut shortcut_down = shortcut_text::standard("Down", 40);
const key_shortcut shortcut_delete = shortcut_text::standard("Delete", 46);
const key_shortcut shortcut_f1 = shortcut_text::standard("F1", 112);
const key_shortcut shortcut_f2 = shortcut_text::standard("F2", 113);
const key_shortcut shortcut_f3 = shortcut_text::standard("F3", 114);
const key_shortcut shortcut_f4 = shortcut_text::standard("F4", 115);
const key_shortcut shortcut_f5 = shortcut_text::standard("F5", 116);
const key_shortcut shortcut_f6 = shortcut_text::standard("F6", 117);
const key_shortcut shortcut_f7 = shortcut_text::standard("F7", 118);
const key_shortcut shortcut_f8 = shortcut_text::standard("F8", 119);
const key_shortcut shortcut_f9 = shortcut_text::standard("F9", 120);
const key_shortcut shortcut_f10 = shortcut_text::standard("F10", 121);
const key_shortcut shortcut_f11 = shortcut_text::standard("F11", 122);
const key_shortcut shortcut_f12 = shortcut_text::standard("F12", 123);
} // namespace standard_shortcuts

std::string key_name(int32_t key)
{
    if ((key >= 48 && key <= 57) || (key >= 65 && key <= 90))
        return std::string(1, static_cast<char>(key));
    if (key >= 96 && key <= 105)
        return "NUM " + std::to_string(key - 96);
    if (key == 112)
        return "F1 "; // the blank is part of the name as users have always seen it
    if (key >= 113 && key <= 123)
        return "F" + std::to_string(key - 111);
    switch (key) {
    case 3:
    case 12: return "Break";
    case 8: return "Back";
    case 9: return "Tab";
    case 13: return "Enter";
    case 16: return "Shift";
    case 17: return "Ctrl";
    case 18: return "Alt";
    case 19: return "Pause";
    case 20: return "Caps";
    case 27: return "Esc";
    case 32: return "Space";
    case 33: return "Page up";
    case 34: return "Page down";
    case 35: return "End";
    case 36: return "Home";
    case 37: return "Left arrow";
    case 38: return "Up arrow";
    case 39: return "Right arrow";
    case 40: return "Down arrow";
    case 41: return "Select";
    case 42: return "Print";
    case 43: return "Exec";
    case 44: return "Print screen";
    case 45: return "Insert";
    case 46: return "Del";
    case 47: return "Help";
    case 95: return "Sleep";
    case 106: return "*";
    case 107:
    case 187: return "+";
    case 108: return "\\";
    case 109:
    case 189: return "-";
    case 110:
    case 190: return ".";
    case 111:
    case 191: return "/";
    case 144: return "Num lock";
    case 145: return "Scroll";
    case 160: return "LShift";
    case 161: return "RShift";
    case 162: return "LCtrl";
    case 163: return "RCtrl";
    case 164: return "LAlt";
    case 165: return "RAlt";
    case 186: return ";";
    case 188: return ",";
    case 192: return "~";
    case 219: return "[";
    case 221: return "]";
    case 222: return "'";
    default: return "";
    }
}

void filter_shortcuts(const std::vector<key_shortcut>& in, const std::string& query, std::vector<key_shortcut>& out)
{
    const auto words = shortcut_text::query_words(query);
    for (const auto& record : in)
        if (shortcut_text::matches(record, words))
            out.push_back(record);
}

std::map<int, std::vector<key_shortcut>>
filter_container_shortcuts(const std::map<int, std::vector<key_shortcut>>& lists, const std::string& query)
{
    if (query.empty())
        return lists;
    std::map<int, std::vector<key_shortcut>> found;
    for (const auto& [container_id, records] : lists) {
        std::vector<key_shortcut> matching;
        filter_shortcuts(records, query, matching);
        if (!matching.empty())
            found.emplace(container_id, std::move(matching));
    }
    return found;
}

void add_shortcut_to_list(std::vector<key_shortcut>& list, const key_shortcut& record)
{
    const auto same = std::find_if(list.begin(), list.end(),
                                   [&record](const key_shortcut& other) { return other.same_shortcut(record); });
    if (same != list.end())
        list.erase(same);
    list.push_back(record);
}

std::ostream& write_key_modifiers(std::ostream& out, const system::key_modifiers_state& state)
{
    return out << "<kms>\n</cd> " << (state.ctrl ? '1' : '0') << "</ad> " << (state.alt ? '1' : '0') << "</sd> "
               << (state.shift ? '1' : '0') << "\n</kms>\n";
}

bool read_key_modifiers(std::istream& in, system::key_modifiers_state& state)
{
    const std::streampos start = in.tellg();
    std::string token;
    if (!(in >> token) || token != "<kms>") {
        shortcut_text::restore(in, start);
        return true;
    }
    bool flags_ok = true;
    while (in.good() && token != "</kms>") {
        if (!(in >> token))
            break;
        if (token == "</cd>")
            flags_ok = shortcut_text::read_flag(in, state.ctrl) && flags_ok;
        else if (token == "</ad>")
            flags_ok = shortcut_text::read_flag(in, state.alt) && flags_ok;
        else if (token == "</sd>")
            flags_ok = shortcut_text::read_flag(in, state.shift) && flags_ok;
    }
    if (!assert_check(token == "</kms>", "token == ::std::string( \"</kms>\" )", __FILE__, __LINE__, nullptr) ||
        !flags_ok) {
        shortcut_text::report("read_key_modifiers : the <kms> block of the modifier keys is broken (a flag is not 0 "
                              "or 1, or the text ends before </kms>); the text is refused.");
        in.setstate(std::ios::failbit);
        return false;
    }
    return true;
}

std::ostream& operator<<(std::ostream& out, const system::key_modifiers_state& state)
{
    return write_key_modifiers(out, state);
}

std::istream& operator>>(std::istream& in, system::key_modifiers_state& state)
{
    read_key_modifiers(in, state);
    return in;
}

std::ostream& write_global_shortcuts(std::ostream& out, const std::vector<key_shortcut>& records)
{
    out << "<global_key>\n";
    for (const auto& record : records) {
        out << "<gk_ski> <ski>\n<key> " << record.key << " </key> <ski_kms> ";
        write_key_modifiers(out, record.modifiers);
        out << " </ski_kms> <ei> " << record.event_id << " </ei> <aks> " << record.key_states << " </aks>\n</ski>\n"
            << "</gk_ski>\n";
    }
    return out << "</global_key>\n";
}

namespace shortcut_text {

// One "<ski>" element. The well-formed form has "<key> 83 </key>"; the older one "</key> 83" (the value
// after a closing-tag text and no closing tag of its own). Both are accepted; true when the element read
// cleanly.
bool read_record(std::istream& in, key_shortcut& record)
{
    std::string token;
    if (!(in >> token) || token != "<ski>")
        return false;
    bool ok = true;
    // A value element: the number, then its closing tag when the opening one was well formed.
    auto read_number = [&in, &ok](const std::string& opened, const char* close, auto& value) {
        if (!(in >> value)) {
            ok = false;
            return;
        }
        if (opened.compare(0, 2, "</") == 0)
            return;
        std::string closing;
        in >> closing;
        ok = assert_check(closing == close, (std::string("token == ::std::string( \"") + close + "\" )").c_str(),
                          __FILE__, __LINE__, nullptr) &&
             ok;
    };
    while (in.good() && token != "</ski>") {
        if (!(in >> token))
            break;
        if (token == "<key>" || token == "</key>") {
            read_number(token, "</key>", record.key);
        } else if (token == "<ei>" || token == "</ei>") {
            read_number(token, "</ei>", record.event_id);
        } else if (token == "<aks>" || token == "</aks>") {
            int64_t states = 0;
            read_number(token, "</aks>", states);
            if (states < 0 || states > std::numeric_limits<uint32_t>::max())
                ok = false;
            else
                record.key_states = static_cast<uint32_t>(states);
        } else if (token == "<ski_kms>" || token == "</ski_kms>") {
            ok = read_key_modifiers(in, record.modifiers) && ok;
            if (token == "<ski_kms>") {
                std::string closing;
                in >> closing;
                ok = assert_check(closing == "</ski_kms>", "token == ::std::string( \"</ski_kms>\" )", __FILE__,
                                  __LINE__, nullptr) &&
                     ok;
            }
        }
    }
    return assert_check(token == "</ski>", "token == ::std::string( \"</ski>\" )", __FILE__, __LINE__, nullptr) && ok;
}

} // namespace shortcut_text

bool read_global_shortcuts(std::istream& in, std::vector<key_shortcut>& records)
{
    const std::streampos start = in.tellg();
    std::string token;
    if (!(in >> token) || token != "<global_key>") {
        shortcut_text::restore(in, start);
        return false;
    }
    bool ok = true;
    while (in.good() && token != "</global_key>") {
        if (!(in >> token))
            break;
        if (token != "<gk_ski>")
            continue;
        if (records.size() >= max_global_shortcuts) {
            shortcut_text::report("read_global_shortcuts : more than " + std::to_string(max_global_shortcuts) +
                                  " global shortcuts; the list is refused.");
            in.setstate(std::ios::failbit);
            return false;
        }
        key_shortcut record("", "", 0, false, false, false, invalid_id, 2, false);
        ok = shortcut_text::read_record(in, record) && ok;
        in >> token;
        ok = assert_check(token == "</gk_ski>", "token == ::std::string( \"</gk_ski>\" )", __FILE__, __LINE__,
                          nullptr) &&
             ok;
        records.push_back(std::move(record));
    }
    // The older writer put a stray ">" after the block's closing tag: a caller reading on skips it as an
    // unknown token.
    if (!assert_check(token == "</global_key>", "token == ::std::string( \"</global_key>\" )", __FILE__, __LINE__,
                      nullptr) ||
        !ok) {
        shortcut_text::report("read_global_shortcuts : the <global_key> list of global shortcuts is broken; the "
                              "shortcuts read so far are kept, check them in the shortcut panel.");
        in.setstate(std::ios::failbit);
        return false;
    }
    return true;
}

} // namespace vesk::vglui

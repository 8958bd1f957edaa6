// The show-control reader: envelopes, the command table, the reply and the event of each command.
#include "products/sorvel/app/show_control.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/show/show_ui_ids.h"
#include "vesk/system/registry_store.h"
#include "vesk/timing/clock/clocks.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>

namespace sorvel {

namespace show_control_detail {

constexpr const char* module = "show control";
namespace ids = vesk::show::ui_ids;
constexpr int32_t base = ids::show_base_item_id;

// The UI controls of the model's own table that maintenance commands raise.
constexpr int32_t interface_lock = 10003024;
constexpr int32_t restart = 327;
constexpr int32_t reboot = 274;
constexpr int32_t quit = 242;
constexpr int32_t shutdown = 329;
constexpr int32_t offline = 10003083;
constexpr int32_t show_hide_ui = 16;
constexpr int32_t cue_execute = 10003033;
constexpr int32_t cue_execute_id = 10113768;

// Control kinds of the command events.
constexpr int32_t toggle = 3;
constexpr int32_t slider = 4;
constexpr int32_t combo = 12;

bool is_opening(const std::string& word)
{
    return word == "<qel>" || word == "<murane>" || word == "<sorvel>" || word == "<sorvel_layer>";
}

bool is_closing(const std::string& word)
{
    return word == "</qel>" || word == "</murane>" || word == "</sorvel>" || word == "</sorvel_layer>";
}

bool is_response_opening(const std::string& word)
{
    return word == "<sorvel_response>" || word == "<qel_response>";
}

bool is_response_closing(const std::string& word)
{
    return word == "</sorvel_response>" || word == "</qel_response>";
}

// A whole number that fits an int: read wide first, so that an out-of-range text fails instead of wrapping.
bool read_int(std::istream& in, int32_t& out)
{
    long long wide = 0;
    if (!(in >> wide))
        return false;
    if (wide < std::numeric_limits<int32_t>::min() || wide > std::numeric_limits<int32_t>::max()) {
        in.setstate(std::ios::failbit);
        return false;
    }
    out = int32_t(wide);
    return true;
}

bool read_real(std::istream& in, double& out)
{
    if (!(in >> out) || !std::isfinite(out)) {
        in.setstate(std::ios::failbit);
        return false;
    }
    return true;
}

// A scaled value that overflowed is no number for a control either.
bool finite_or_fail(std::istream& in, double value)
{
    if (std::isfinite(value))
        return true;
    in.setstate(std::ios::failbit);
    return false;
}

vesk::vglui::event command_event()
{
    return vesk::vglui::event(slider, 0, 0);
}

std::string format_value(double value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

void set_real(vesk::vglui::event& e, int32_t type, int32_t id, double value)
{
    e.type = type;
    e.id = id;
    e.d_value = value;
}

void set_flag(vesk::vglui::event& e, int32_t id, int32_t value)
{
    e.type = toggle;
    e.id = id;
    e.b_value = value > 0;
}

// One message: the error flag and the reply kind live here.
class message_reader {
public:
    message_reader(const std::string& message, const std::string& maintenance_word, const show_control_hooks& hooks)
        : message_(message), maintenance_word_(maintenance_word), hooks_(hooks), in_(message)
    {
        in_.imbue(std::locale::classic());
    }

    show_control_result run()
    {
        std::string word;
        while (in_ >> word) {
            if (is_opening(word)) {
                envelope(word);
            } else if (is_response_opening(word)) {
                // Another server's reply (they go to the whole group): skipped.
                while (in_ >> word && !is_response_closing(word)) {
                }
            } else {
                error_ = true;
            }
            if (error_)
                warn();
        }
        return result_;
    }

private:
    void warn()
    {
        ++result_.warnings;
        const uint64_t now = vesk::timing::get_milliseconds64();
        if (hooks_.warnings_limit && !hooks_.warnings_limit->due(now))
            return;
        const uint64_t count = hooks_.warnings_limit ? hooks_.warnings_limit->take_count() : 1;
        vesk::log_warning << vesk::log_module(module) << "Incorrect message received : " << masked()
                          << (count > 1 ? vesk::repeated_report_note : "") << vesk::log_end();
    }

    const std::string& masked()
    {
        if (masked_.empty())
            masked_ = mask_maintenance_words(message_);
        return masked_;
    }

    void apply(vesk::vglui::event& e)
    {
        ++result_.events;
        if (hooks_.apply)
            hooks_.apply(e);
    }

    void envelope(const std::string& opening)
    {
        if (opening == "<qel>")
            qel_ = true;
        if (opening == "<sorvel_layer>") {
            int32_t n = 0;
            if (read_int(in_, n) && n >= 0 && n < std::numeric_limits<int32_t>::max()) {
                vesk::vglui::event layer = command_event();
                set_real(layer, slider, base + ids::layer_selection, double(n) + 1.0);
                apply(layer);
            }
        }
        vesk::vglui::event e = command_event();
        std::string command;
        in_ >> command;
        bool answered = true;
        bool known = true;
        int32_t number = 0;
        double real = 0.0;
        if (command == "SET_LAYER") {
            if (read_real(in_, real) && finite_or_fail(in_, real + 1.0))
                set_real(e, slider, base + ids::layer_selection, real + 1.0);
        } else if (command == "SET_TIME_SPEED") {
            if (read_real(in_, real))
                set_real(e, slider, base + ids::time_line_speed, real);
        } else if (command == "SET_TIME_PREV") {
            e.id = base + ids::time_line_previous_key;
        } else if (command == "SET_TIME_NEXT") {
            e.id = base + ids::time_line_next_key;
        } else if (command == "SET_TIME_SEEK") {
            if (read_real(in_, real))
                set_real(e, slider, base + ids::time_line_current_time, real);
        } else if (command == "SET_TIME_FR") {
            if (read_int(in_, number))
                set_flag(e, base + ids::time_line_free_run, number);
        } else if (command == "SET_TIME_LTC") {
            if (read_int(in_, number))
                set_flag(e, base + ids::time_code_enable, number);
        } else if (command == "MEDIA_OPACITY") {
            if (read_real(in_, real))
                set_real(e, slider, base + ids::clip_opacity, real);
        } else if (command == "MEDIA_MIX_MODE") {
            if (read_int(in_, number)) {
                e.type = combo;
                e.id = base + ids::clip_blend_func;
                e.i_value = number;
            }
        } else if (command == "MEDIA_FB") {
            if (read_int(in_, number))
                set_flag(e, base + ids::clip_frame_blending, number);
        } else if (command == "MEDIA_POS" || command == "MEDIA_SIZE") {
            // Two axes, each applied as soon as its number is read; no reply.
            answered = false;
            const bool position = command == "MEDIA_POS";
            for (const int32_t id : {position ? ids::clip_position_x : ids::clip_size_x,
                                     position ? ids::clip_position_y : ids::clip_size_y}) {
                if (!read_real(in_, real) || !finite_or_fail(in_, real * 100.0))
                    break;
                vesk::vglui::event axis = command_event();
                set_real(axis, slider, base + id, real * 100.0);
                apply(axis);
            }
        } else if (command == "MEDIA_VOL") {
            if (read_real(in_, real) && finite_or_fail(in_, real * 100.0))
                set_real(e, slider, base + ids::clip_media_volume, real * 100.0);
        } else if (command == "SEL_MEDIA_TYPE") {
            if (read_int(in_, number)) {
                e.type = combo;
                e.id = base + ids::clip_type;
                e.i_value = number;
                // Outside the combo's entries: dropped without a word.
                if (number < 0 || number > 10)
                    answered = false;
            }
        } else if (command == "SEL_MEDIA_ID") {
            // Only entries of the list's own block: a larger number would reach another control.
            if (read_int(in_, number)) {
                if (number >= 0 && number < ids::media_file_list_entries) {
                    e.type = toggle;
                    e.id = base + ids::media_file_list + number;
                    e.b_value = true;
                } else {
                    in_.setstate(std::ios::failbit);
                }
            }
        } else if (command == "VIDEO_SPEED") {
            if (read_real(in_, real))
                set_real(e, slider, base + ids::clip_media_speed, real);
        } else if (command == "VIDEO_FR") {
            if (read_int(in_, number))
                set_flag(e, base + ids::clip_free_run, number);
        } else if (command == "VIDEO_IN_TIME") {
            if (read_real(in_, real))
                set_real(e, slider, base + ids::clip_in_point, real);
        } else if (command == "VIDEO_OUT_TIME") {
            if (read_real(in_, real))
                set_real(e, slider, base + ids::clip_out_point, real);
        } else if (command == "CUE_EXEC") {
            if (read_real(in_, real))
                set_real(e, slider, cue_execute, real);
        } else if (command == "CUE_EXEC_ID") {
            if (read_real(in_, real))
                set_real(e, slider, cue_execute_id, real);
        } else if (command == "GET_SYSTEM_STATE") {
            answered = false;
            if (hooks_.computer_data && hooks_.send_reply) {
                const std::string text = hooks_.computer_data();
                if (!text.empty()) {
                    ++result_.replies;
                    hooks_.send_reply(text);
                }
            }
        } else if (!maintenance_word_.empty() && command == maintenance_word_) {
            if (read_int(in_, number))
                maintenance(e, number);
        } else {
            known = false;
        }
        if (!known) {
            error_ = true;
            answered = false;
        }

        std::string closing;
        if (!(in_ >> closing) || !is_closing(closing)) {
            error_ = true;
            return;
        }
        if (!answered)
            return;
        const bool is_maintenance = !maintenance_word_.empty() && command == maintenance_word_;
        std::string reply = qel_ ? "<qel_response> " : "<sorvel_response> ";
        reply += is_maintenance ? std::string(maintenance_reply_word) : command;
        reply += " " + format_value(e.d_value);
        reply += qel_ ? " </qel_response>" : " </sorvel_response>";
        ++result_.replies;
        if (hooks_.send_reply)
            hooks_.send_reply(reply);
        vesk::log_info << vesk::log_module(module) << "SHOW CONTROL : " << masked() << vesk::log_end();
        apply(e);
    }

    static void maintenance(vesk::vglui::event& e, int32_t k)
    {
        e.type = slider;
        switch (k) {
        case 1:
            e.id = interface_lock;
            e.d_value = 1.0;
            break;
        case 4:
            e.id = restart;
            e.i_value = 2;
            break;
        case 5: e.id = reboot; break;
        case 6: e.id = quit; break;
        case 7: e.id = shutdown; break;
        case 8:
            e.id = offline;
            e.b_value = true;
            break;
        case 9:
            e.id = offline;
            e.b_value = false;
            break;
        case 10: e.id = show_hide_ui; break;
        default: break; // identifier 0 matches no control
        }
    }

    const std::string& message_;
    const std::string& maintenance_word_;
    const show_control_hooks& hooks_;
    std::istringstream in_;
    bool error_ = false;
    bool qel_ = false;
    std::string masked_;
    show_control_result result_;
};

bool is_upper_hex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

} // namespace show_control_detail

namespace scd = show_control_detail;

bool is_maintenance_word_form(const std::string& word)
{
    if (word.size() != 36)
        return false;
    for (size_t i = 0; i < word.size(); ++i) {
        const bool separator = i == 8 || i == 13 || i == 18 || i == 23;
        if (separator ? word[i] != '_' : !scd::is_upper_hex(word[i]))
            return false;
    }
    return true;
}

std::string mask_maintenance_words(const std::string& message)
{
    std::string out;
    out.reserve(message.size());
    size_t i = 0;
    while (i < message.size()) {
        if (std::isspace(static_cast<unsigned char>(message[i]))) {
            out += message[i++];
            continue;
        }
        size_t end = i;
        while (end < message.size() && !std::isspace(static_cast<unsigned char>(message[end])))
            ++end;
        const std::string word = message.substr(i, end - i);
        out += is_maintenance_word_form(word) ? std::string("<maintenance word>") : word;
        i = end;
    }
    return out;
}

show_control_result run_show_control_message(const std::string& message, const std::string& maintenance_word,
                                             const show_control_hooks& hooks)
{
    return scd::message_reader(message, maintenance_word, hooks).run();
}

std::string read_maintenance_word(const std::string& product_key)
{
    const std::optional<std::string> word = vesk::system::registry_store::read_string(
        vesk::system::registry_root::local_machine, product_key + "\\ShowControl", maintenance_word_value);
    if (!word || word->empty())
        return std::string();
    if (!is_maintenance_word_form(*word)) {
        vesk::log_warning << vesk::log_module(scd::module) << "The maintenance word in the key store (value \""
                          << maintenance_word_value << "\" under \"" << product_key
                          << "\\ShowControl\") is not five groups of 8, 4, 4, 4 and 12 upper-case hexadecimal "
                             "digits joined by underscores; maintenance commands stay off until it is."
                          << vesk::log_end();
        return std::string();
    }
    return *word;
}

} // namespace sorvel

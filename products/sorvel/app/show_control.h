#pragma once

// Show control: outside controllers (desks, scripts, other servers) command the server with short texts over
// TCP lines and UDP datagrams on the show-control port. Each message is a sequence of envelopes: an opening
// word ("<qel>", "<murane>", "<sorvel>", "<sorvel_layer>"), a command word, its numbers, a closing word. A
// command becomes the UI event its control would raise. One envelope, in this order: the reply goes to every
// TCP client and the reply group, then the "SHOW CONTROL : " line is logged, then the event is applied
// through the model's one handler.
//
// The maintenance command word is a local secret (key store, never a default): while it is not configured,
// no word is a maintenance word. No word of its form ever reaches the log or a reply; the reply names
// "MAINTENANCE" instead.
//
// Threads: main thread (the model's frame step); the reader itself keeps no state between messages.

#include "vesk/gl/ui/vglui/event.h"
#include "vesk/socket/report_limiter.h"

#include <cstdint>
#include <functional>
#include <string>

namespace sorvel {

struct show_control_hooks {
    // Sends a reply text to the TCP clients and the reply group.
    std::function<void(const std::string& text)> send_reply;
    // Applies a command event through the model's handler.
    std::function<void(vesk::vglui::event& value)> apply;
    // The freshly measured computer-data text for "GET_SYSTEM_STATE"; empty function or text: nothing sent.
    std::function<std::string()> computer_data;
    // Limits the "Incorrect message received" warnings to one per period; null: every one is logged.
    vesk::socket::report_limiter* warnings_limit = nullptr;
};

// What one message did (tests and the fuzz target read it).
struct show_control_result {
    int32_t replies = 0;
    int32_t events = 0;
    int32_t warnings = 0;
};

// The word that stands for the maintenance word in replies.
inline constexpr const char* maintenance_reply_word = "MAINTENANCE";
// The key store value (string, under the product's key + "\\ShowControl") holding the maintenance word.
inline constexpr const char* maintenance_word_value = "maintenance_word";

// True for a text of the maintenance word's form: 8, 4, 4, 4 and 12 upper-case hexadecimal digits joined by
// underscores (36 characters).
bool is_maintenance_word_form(const std::string& word);
// The message with every word of the maintenance word's form replaced by "<maintenance word>", for the log.
std::string mask_maintenance_words(const std::string& message);

// Reads one message and runs its envelopes. maintenance_word: the configured word, "" when none.
show_control_result run_show_control_message(const std::string& message, const std::string& maintenance_word,
                                             const show_control_hooks& hooks);

// The configured maintenance word read from the key store under the product's key; "" when it is missing or
// not of the word's form (said once in the log, without the value).
std::string read_maintenance_word(const std::string& product_key);

} // namespace sorvel

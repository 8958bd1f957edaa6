#pragma once

// The remote calibration exchange: a registration client works on one display (a projector or a moving
// light) against one reference primitive. Three requests arrive on the remote connection:
//   "<get_output_data> ... </get_output_data>"        mark the display, choose its preset, add or delete the
//                                                     view control of the reference; reply <output_data>
//   "<update_output_data> ... </update_output_data>"  recolour the outputs showing the display, edit the
//                                                     calibration's points, choose the preset; reply
//                                                     <output_data> and/or <output_gl_matrices> on request
//   "</get_preset_info> ... </preset_info>"           choose the preset; reply <outputs_info>
// Every request runs on every server (the connection forwards it to the cluster first); each server replies
// to its own remote clients.
//
// Reading: words separated by white space. A known opening word reads its value words and then a closing
// word; a wrong closing word is reported through the assertion handler (once per period for each request
// word) and reading goes on; unknown words are skipped; reading ends at the request's end word, and a
// missing end word is reported the same way without stopping the request. Values: ints in decimal, bools 0
// or 1, doubles as decimal text with an optional exponent.
//
// Refused whole (nothing of the request is done, one warning per period counts them): a value word that is
// not a number of its kind, a number out of its type's range, a double that is not finite (nan, inf, or an
// exponent past the double range), a value missing at the end of the request, and a point, pixel or flag list
// longer than max_calibration_points elements.
//
// Threads: main thread (the remote connection's dispatcher).

#include "products/sorvel/app/remote_queries.h"

#include "vesk/socket/report_limiter.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sorvel {

class data;
class remote_connexion;

// The longest list of 3D points, pixels or active flags one update_output_data may carry (a projector's
// calibration holds tens to hundreds of points).
inline constexpr size_t max_calibration_points = 4096;

struct get_output_data_request {
    int32_t projector_id = -1;
    int32_t sg_id = -1;
    int32_t preset_id = -1; // -1 keeps the current preset
    bool add_if_not_exist = false;
    bool delete_if_exist = false;
};

struct update_output_data_request {
    int32_t projector_id = -1;
    int32_t sg_id = -1;
    int32_t pixel_id = -1;
    bool calibration_mode_flat = false; // read, no effect
    bool draw_calibration_mesh = true;  // read, no effect
    bool draw_twist = false;            // read, no effect
    remote_vec3 pixel{0.0, 0.0, 0.0};
    bool activate = false;
    bool move_warp_line = false; // read, no effect
    bool feedback = false;
    bool get_gl_matrices = false;
    remote_vec3 background_color{0.0, 0.0, 0.0};
    int32_t current_preset = 0;
    std::vector<remote_vec3> points; // <p3d_iter>
    std::vector<remote_vec3> pixels; // <pix_iter>
    std::vector<bool> active;        // <vp_iter>
};

struct get_preset_info_request {
    int32_t projector_id = -1;
    int32_t current_preset = 0;
};

// What reading found besides the values: the closing words that did not match (the expected words, end word
// included) and, when the request is refused, why ("" when it is taken).
struct remote_read_report {
    std::vector<std::string> mismatched_closing_words;
    std::string refusal;
};

// The readers: true when the request is taken (its values in `request`), false when refused.
bool read_get_output_data(const std::string& message, get_output_data_request& request, remote_read_report& report);
bool read_update_output_data(const std::string& message, update_output_data_request& request,
                             remote_read_report& report);
bool read_get_preset_info(const std::string& message, get_preset_info_request& request, remote_read_report& report);

class remote_calibration_exchange {
public:
    // The project data holds the outputs the colours go to (null: none); the providers are read at each
    // request, so a scene installed later is used.
    remote_calibration_exchange(remote_connexion& connexion, data* project, const remote_queries& queries);
    remote_calibration_exchange(const remote_calibration_exchange&) = delete;
    remote_calibration_exchange& operator=(const remote_calibration_exchange&) = delete;

    // Registers the three request handlers and the expiry of remote marks (a projector's mark is cleared).
    void register_handlers();

    void get_output_data(const std::string& message);
    void update_output_data(const std::string& message);
    void get_preset_info(const std::string& message);

    // The replies; the empty text when the display has no current projector key or no view control for the
    // reference.
    std::string build_output_data(int32_t id, int32_t sg_id) const;
    std::string build_output_gl_matrices(int32_t id, int32_t sg_id) const;
    void send_output_data(int32_t id, int32_t sg_id);

    // Requests refused since construction.
    uint64_t refused_count() const { return refused_; }

private:
    // Reports the reading's findings; false when the request is refused.
    bool accept(const char* request_word, const remote_read_report& report);
    bool is_display(int32_t id) const;
    void mark(int32_t id);

    remote_connexion& connexion_;
    data* project_;
    const remote_queries& queries_;
    uint64_t refused_ = 0;
    vesk::socket::report_limiter refusal_report_{5000};
    vesk::socket::report_limiter closing_report_get_{5000};
    vesk::socket::report_limiter closing_report_update_{5000};
    vesk::socket::report_limiter closing_report_preset_{5000};
};

} // namespace sorvel

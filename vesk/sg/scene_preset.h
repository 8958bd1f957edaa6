#pragma once

// scene_preset: one named snapshot of the scene (per primitive: the key to make current, its fixture preset,
// the projector's blending values and structured-light data), and its entry record sg_animation_key_data.
//
// Text forms (the manager writes the whole <spi>, sg_animation_key_interface.h):
//   <ssk>   "<ssk>\n" "<ssk_name>\n" name "\n</ssk_name>\n" "<ssk_id>\n" id "\n</ssk_id>\n"
//           per entry "<sak_data_iter_v2>\n" <sakd> "\n</sak_data_iter_v2>\n", then "</ssk>\n"
//   <sakd>  "<sakd>\n" "<sg_id>\n" .. "<primitive_animation_key_id>\n" .. "<fix_preset_id>\n" ..
//           "<bpd>\n" <blending_parameters_data> "\n</bpd>\n" "<spd>\n" data "\n</spd>\n" "</sakd>\n"
// - The name is written escaped ("&", "<", ">", line ends: the project's xml_escape_line rule) so that a name
//   such as "</ssk_name>" or one with a line break never ends its own element; the reader decodes it, and a
//   name of an older file (written raw) reads as it was.
// - <spd> (structured-light preset data) is kept verbatim: the tokens between <spd> and </spd> are written
//   back as read; an entry that never read one writes the empty element.
// - Readers put the stream back when the opening tag is missing, take elements in any order, skip unknown
//   tokens, report a wrong closing tag through VESK_ASSERT and go on; a stream that ends inside an element ends
//   the loop. The older entry form <ssk_data_iter> (<sskd_sg_id>, <sskd_primitive_animation_key_id>,
//   <sskd_fix_preset_id>, <sskd_bpd>, <sskd_spd>) is read too.
// - An empty name line reads as "no name". Re-reading a preset keeps the mask textures of entries whose
//   sg_id and key id are unchanged. Duplicate entries of a file are kept as read.
//
// Threads: main thread; the render threads read entries while the main thread waits for their frame.

#include "vesk/blending/blending_parameters_data.h"
#include "vesk/gl/texture_rectangle.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace vesk::sg {

// One primitive's entry in a scene preset.
struct sg_animation_key_data {
    sg_animation_key_data() = default;
    sg_animation_key_data(int32_t sg_id_value, int32_t key_id, int32_t fix_preset)
        : sg_id(sg_id_value), primitive_animation_key_id(key_id), fix_preset_id(fix_preset)
    {
    }

    int32_t sg_id = -1;
    int32_t primitive_animation_key_id = -1;
    int32_t fix_preset_id = -1;
    blending::blending_parameters_data bpd;
    // The projector's mask computed for this preset; run-time only, never written. Shared so that copies of
    // an entry (a new preset made from the current one) use the same texture.
    std::shared_ptr<gl::texture_rectangle> mask;
    // The <spd> element's inner tokens as read, blank-separated ("" when none was read).
    std::string spd;

    std::ostream& write_xml(std::ostream& out) const; // <sakd>
    std::istream& read_xml(std::istream& in);         // <sakd>
    // The legacy <ssk_data_iter> body (opening tag already read) up to its closing tag.
    std::istream& read_legacy_xml(std::istream& in);
};

struct scene_preset {
    std::string name;
    int32_t id = -1;
    std::vector<sg_animation_key_data> entries;

    // Appends a copy unless an entry for that primitive id is present.
    void add_entry(const sg_animation_key_data& entry);
    // Erases the first entry of that id; the others keep their order.
    void remove_entry(int32_t sg_id);
    sg_animation_key_data* find_entry(int32_t sg_id);
    const sg_animation_key_data* find_entry(int32_t sg_id) const;

    std::ostream& write_xml(std::ostream& out) const; // <ssk>
    std::istream& read_xml(std::istream& in);         // <ssk>
};

} // namespace vesk::sg

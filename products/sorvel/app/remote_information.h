#pragma once

// The remote connection's information replies: the XML texts a remote client reads the scene, the displays,
// the DMX presets, the cues, the show's layers and the media names from, byte for byte as the clients expect
// them, and the handlers that serve them on the remote connection.
//
//   <scene_graph>     the scene list's primitives reported to remote clients (`rse`) that have a model, with
//                     the model and both transforms; stdout "Scene Graph length N" (by the connection)
//   <sg_transform>    the same primitives without models (sent after scene-editor events too)
//   <outputs_info>    one element per view control of each display with a current projector key;
//                     stdout "Outputs_Info length N" (by the connection)
//   <artnet_presets>  the DMX manager's preset count, current preset, preset and fixture names
//   <cue_list>        the entries of cue list -1 (no list has that id: the count 0); stdout "Cue List length N"
//   <layer_list>      the current sequence's layers, screen by screen; not sent without a current sequence
//   <media_list>      the media library's names in ascending order
//   fixture info      the live fixture's own XML
//
// Numbers: ints in decimal, bools 0 or 1, doubles in a text stream's default notation with a value that is not
// finite written as 0; a 3x4 matrix is three rows of four values, blanks between values, LF between rows.
//
// Names (primitive, model, preset, fixture, cue, layer and media names) are written byte for byte when they
// hold no line break and no "<": a client reads a name as one line inside an element. Any other name has each
// line break (CR or LF) written as a blank and each "<" as "&lt;", so that no name can end its line or
// open an element of its own.
//
// Threads: main thread (the remote connection's dispatcher and the model's update).

#include "products/sorvel/app/remote_queries.h"

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vesk::show {
class sequence_interface;
}

namespace sorvel {

class data;
class remote_connexion;

// The name as a reply writes it (see above).
std::string remote_name_text(const std::string& name);
// A double in the replies' notation (not finite: 0).
void write_remote_double(std::ostream& out, double value);
// Values row after row, four per row, blanks between values, LF between rows, none after the last.
void write_remote_matrix(std::ostream& out, const double* values, size_t rows);

// The payloads. A null source is an empty one (remote_queries.h).
void write_model_3d(const remote_model_3d& model, std::ostream& out);
std::string build_scene_graph(const remote_scene_query* scene);
std::string build_sg_transform(const remote_scene_query* scene);
std::string build_outputs_info(const remote_scene_query* scene);
std::string build_artnet_presets(const remote_dmx_query* dmx);
std::string build_cue_list(const remote_cue_query* cues);
// Nothing without a current sequence.
std::optional<std::string> build_layer_list(const remote_layer_query* layers);
std::string build_media_list(const std::set<std::string>& names);

// The cue list <cue_list> reports: the request names none, and no list has this id.
inline constexpr int32_t remote_cue_list_id = -1;

// The show's layers read from its sequences (null: no show yet).
class show_layer_query : public remote_layer_query {
public:
    explicit show_layer_query(const vesk::show::sequence_interface* sequences = nullptr) : sequences_(sequences) {}
    void set_sequences(const vesk::show::sequence_interface* sequences) { sequences_ = sequences; }
    std::optional<std::vector<std::string>> current_sequence_layer_names() const override;

private:
    const vesk::show::sequence_interface* sequences_;
};

// Registers the handlers of the information replies on the connection. The project data (null: the replies
// that need it send nothing, after an assertion report) and the providers are read at each request, so
// providers installed later are used.
void register_remote_information(remote_connexion& connexion, data* project, const remote_queries& queries);

} // namespace sorvel

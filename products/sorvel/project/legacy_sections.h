#pragma once

#include "products/sorvel/project/sorvel_data.h"
#include "products/sorvel/project/sorvel_utils.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

// The calibration that older project files carry where the current model keeps none: a list of
// calibration presets at the top of "<data>", and "<projector_data>" blocks inside each server's record.
// The project loader hands both to legacy_sections while it reads, and asks it once, after its reading
// loop, to convert what was read:
//   - every "<projector_data>" block has already become an output of its server (named from the block,
//     "no_name" as an empty name, its id and, when given, its linked primitive);
//   - a block with calibrations and no link gets a scene projector through the legacy_scene_hook, whose id
//     becomes the output's link;
//   - the calibration presets become scene presets binding those projectors to their animation keys.
// The conversion runs once per load, whatever reads the server map: the projectors are made once.
//
// Older file forms (read only):
//   <calibration_presets_size> n </calibration_presets_size>
//   <calibration_presets_list> (<calibration_presets_list_iter> calibration_preset </calibration_presets_list_iter>)*
//   </calibration_presets_list>
//   inside a server's inner <sorvel_data>:
//   <projector_data_list> (<projector_data_list_iter> <projector_data> <name> lines </name> <id> n </id>
//     <linked_output> n </linked_output> <projector_preset_list> (<projector_preset_list_iter>
//     multi_calibration_data </projector_preset_list_iter>)* </projector_preset_list> </projector_data>
//     </projector_data_list_iter>)* </projector_data_list>
//
// Threads: the loading thread, inside the project load.
namespace sorvel {

// A binding of a scene preset: under this preset, primitive primitive_id shows its animation key number
// key_index (the index of the calibration record in its projector's list).
struct legacy_preset_binding {
    int32_t primitive_id = -1;
    int32_t key_index = -1;
};

// A scene preset to make from a legacy calibration preset.
struct legacy_scene_preset {
    std::string name;
    std::vector<legacy_preset_binding> bindings;
};

// What the scene does with the converted calibration. The scene graph fills it in; until then the default
// (legacy_sections' own) keeps the records read and logs once that they were not converted.
class legacy_scene_hook {
public:
    virtual ~legacy_scene_hook() = default;

    // Makes a projector primitive named `name`, with one animation key per calibration record that holds
    // calibrations (renamed after the record; each calibration with at least four active points a view
    // control of the key, its id the calibration's key; the record's calibration ids the visibility list
    // of the key's last view control), adds it to the scene and returns its primitive id; -1 when none
    // was made (the output then stays unlinked).
    virtual int32_t make_projector(const std::string& name, const std::vector<multi_calibration_data>& records) = 0;

    // replace: remove every scene preset, then add these in order (each made as "Preset", id -1, then
    // renamed), with their bindings. Otherwise: for each preset j that the scene already has, set the
    // bindings into scene preset j (adding a per-primitive entry with default values where the primitive
    // has none). Bindings to a primitive that is not a projector, or to a key it does not have, are skipped.
    virtual void apply_presets(const std::vector<legacy_scene_preset>& presets, bool replace) = 0;
};

class legacy_sections {
public:
    // More legacy calibration presets than this is damage: the list is cut there (and reported).
    static constexpr int32_t max_calibration_presets = 4096;
    // More calibration records in one "<projector_data>" than this is damage: further ones are dropped.
    static constexpr size_t max_records_per_projector = 4096;

    // Looks a server up by its map key; null when there is none.
    using server_lookup = std::function<sorvel_data*(const std::string& name)>;

    legacy_sections();
    ~legacy_sections();
    legacy_sections(const legacy_sections&) = delete;
    legacy_sections& operator=(const legacy_sections&) = delete;

    // The scene's hook (not owned; it outlives this object or is reset first); null: the default hook.
    void set_scene_hook(legacy_scene_hook* hook);

    // At the start of a load: forgets the projector blocks of an earlier load. The calibration presets stay
    // until a load that carries the section replaces them.
    void begin_load();

    // token is the current token; false when it is not "<calibration_presets_list>". Otherwise reads the
    // list into the calibration presets, sized to expected_count (bounded by max_calibration_presets);
    // items beyond it are passed over; a count that differs is reported ("calibration_presets_size ==
    // iter"). The stream stands after "</calibration_presets_list>".
    bool read_calibration_presets(const std::string& token, std::istream& in, int expected_count);

    // in stands before the server's outer "<sorvel_data>" tag (its record has already been read by
    // sorvel_data::read_xml); server is that record, name its key in the project's server map. Adds one output per "<projector_data>" block and keeps
    // the block for the conversion (a server read again replaces what was kept for it). True when the
    // inner block was read up to its closing tag. The caller moves the stream where it wants afterwards.
    bool read_projector_data(std::istream& in, const std::string& name, sorvel_data& server);

    // After the load's reading loop: makes the projectors, links the outputs and applies the presets, once
    // per load (later calls do nothing until the next begin_load). Servers are found through find.
    void convert(const server_lookup& find);

    // A projector was made (or was due) in the last conversion: the scene presets were replaced.
    bool conversion_pending() const { return conversion_pending_; }
    const std::vector<calibration_preset>& calibration_presets() const { return calibration_presets_; }
    // Projector blocks kept for the conversion, in reading order (the default hook reports them).
    size_t pending_projector_count() const { return projectors_.size(); }

private:
    // One "<projector_data>" block as read.
    struct legacy_projector {
        std::string server;
        size_t output_index = 0; // in the server's outputs
        int32_t output_id = -1;
        bool link_given = false;
        std::vector<multi_calibration_data> records;
    };

    class default_hook;

    bool read_projector_block(std::istream& in, sorvel_data& server, legacy_projector& block);

    legacy_scene_hook* hook_ = nullptr;
    std::unique_ptr<default_hook> default_hook_;
    std::vector<calibration_preset> calibration_presets_;
    std::vector<legacy_projector> projectors_;
    bool converted_ = false;
    bool conversion_pending_ = false;
};

} // namespace sorvel

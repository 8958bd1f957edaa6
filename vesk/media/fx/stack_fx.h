#pragma once

// An ordered chain of effects that behaves as one effect: every layer's clip keeps its effects in one. The
// active members draw one after the other through one framebuffer and two textures that swap storage after
// each member (no pixel copies): each member reads the previous member's result as input 0 and the stack's
// input 1 (or input 0 when there is no input 1) as input 1. The result texture holds the last active
// member's result; with no active member it is a copy of input 0.
//
// Parameter ids: each member owns a block of 100 ids from its fx_base_id (520, 620, ...); a stack-level id
// belongs to the first member whose block holds it and addresses that member's parameter id - fx_base_id
// (the owner keys a member's parameters the same way, whatever base id a repair gave the member).
// After loading, every base id is at least 520, none repeats, and next_fx_base_id lies above them all.
//
// XML: the <stack_fx> element with one <stack_fx_iter_v2> per member (name, base id, active flag, then the
// member's own form); the older <stack_fx_iter> (name only) and <current_fx> are read too. A member name
// the factory does not know is skipped with its whole element and logged; the other members load.
//
// Threads: members are added, removed and edited on the main thread and drawn on the owner's render
// thread; one lock per stack guards the member list for both (held through a whole render, so an edit waits
// for the frame to finish). Members are drawn with that lock held; a member never calls back into its stack.
// Stacks drawn by several output threads at once take turns member by member: effects of one class share
// their programs (and the programs' uniforms) across contexts, so one member draws at a time in the process
// (lock order: the stack's lock, then the turn).

#include "vesk/gl/framebuffer.h"
#include "vesk/gl/texture_rectangle.h"
#include "vesk/media/fx/light_fx.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace vesk::media::fx {

class stack_fx : public light_fx {
public:
    static constexpr const char* registered_fx_name = "stack fx";
    static constexpr int32_t first_fx_base_id = 520;
    static constexpr int32_t fx_base_id_step = 100;

    struct entry {
        std::unique_ptr<light_fx> fx;
        int32_t fx_base_id = first_fx_base_id;
        bool fx_active = true;
    };

    stack_fx();
    ~stack_fx() override;

    // Creates the effect by registered name through the factory and appends it, active, with the next
    // base-id block; selects it. Null (nothing added) for a name the factory does not know.
    light_fx* add_fx(const std::string& name);
    // Deletes the member at index (nothing for an index out of range); the selection stays on the same
    // member, or -1 when that member was removed.
    void remove_fx(size_t index);
    void set_fx_active(size_t index, bool active);
    // Deletes every member; input count 0, no selection.
    void clear();
    // The largest input count of the members (0 without members), stored as the stack's own.
    int32_t update_num_inputs();

    size_t size() const;
    bool empty() const { return size() == 0; }
    // The member at index, or null; its base id and active flag.
    light_fx* fx_at(size_t index) const;
    int32_t fx_base_id_at(size_t index) const;
    bool fx_active_at(size_t index) const;
    // The index of the member whose id block holds id, or -1.
    int32_t index_for_parameter_id(int32_t id) const;

    int32_t selected_index() const;
    void set_selected_index(int32_t index);
    int32_t next_fx_base_id() const;
    bool is_volumetric() const;
    void set_is_volumetric(bool value);

    // The stack's result after render (the last active member's result, or the copy of input 0).
    const gl::texture_rectangle& result_texture() const { return result_texture_; }

    // Turning the stack into an FX Graph clip is not available in this server: logs that and changes
    // nothing.
    void convert_to_fx_graph();

    // A new stack with the same members (each re-created by name with its own saved form), selection, next
    // base id and volumetric flag.
    std::unique_ptr<stack_fx> clone() const;

    // light_fx. The output size is the largest over the active members; the overlay and preview mouse go to
    // the selected member; tick goes to every member; parameters route by id block; the stack has no
    // parameters and no panel of its own (the owner builds its members' panels).
    int32_t get_output_width() const override;
    int32_t get_output_height() const override;
    void draw_overlay() override;
    bool on_preview_mouse(const vglui::mouse_data& mouse) override;
    void create_resources() override;
    void release_resources() override;
    void render(int32_t width, int32_t height) override;
    void tick(int64_t time_ms) override;
    void build_panel(vglui::widget* panel, bool single_column) override;
    void refresh_panel(vglui::widget* panel) override;
    void on_button(int32_t id) override;
    void set_parameter(int32_t id, double value, bool apply) override;
    fx_parameter get_parameter(int32_t id) const override;
    void panel_hook(vglui::widget* panel) override;
    void apply_parameters() override;
    void store_parameters() override;
    void collect_files(std::set<std::string>& files) override;
    std::istream& load_xml(std::istream& in) override;
    std::ostream& save_xml(std::ostream& out) const override;

private:
    int32_t update_num_inputs_locked();
    int32_t index_for_parameter_id_locked(int32_t id) const;
    int32_t member_parameter_id_locked(int32_t index, int32_t id) const;
    // After reading: ids below 520, repeated or past the usable range move to free blocks; next_id ends
    // above them all.
    static void repair_base_ids(std::vector<entry>& entries, int32_t& next_id);

    mutable std::mutex mutex_;
    std::vector<entry> entries_;
    int32_t selected_index_ = -1;
    int32_t next_fx_base_id_ = first_fx_base_id;
    bool is_volumetric_ = false;
    gl::texture_rectangle result_texture_;
    gl::texture_rectangle work_texture_;
    gl::framebuffer target_{0, true};
};

// Reads or writes the stack's element; a null stack leaves the stream untouched.
std::istream& operator>>(std::istream& in, stack_fx* stack);
std::ostream& operator<<(std::ostream& out, const stack_fx* stack);

} // namespace vesk::media::fx

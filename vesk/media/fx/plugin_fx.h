#pragma once

// plugin_fx: an effect implemented outside the program, in a shared library (an ELF shared object whose
// file is named <effect>.pfx) dropped into the project's plugins folder. The factory registers one creator
// per file found there (fx_discovery.h); each effect made from it opens the library by its full path,
// creates one plug-in instance, imports the plug-in's parameters as <fx_parameter> texts (fx_parameter.h),
// sends every parameter change back the same way, hands the plug-in its input textures as GL names and lets
// it draw into the framebuffer the owner has bound. Panel, saving and use in stacks are the base's.
//
// The plug-in interface: ten C functions the library exports under these names, all required:
//   void*  create_instance(void)                                          null = failure
//   void   destroy_instance(void* instance)
//   int32_t get_fx_param_count(void* instance)
//   bool   get_fx_param(void* instance, int32_t index, char* buffer, size_t* length)
//          in: *length = 4096, the buffer's size; out: the bytes written, one <fx_parameter> record;
//          false = no record for this index
//   void   set_fx_param(void* instance, int32_t index, const char* text, size_t length)
//          one <fx_parameter> record, also zero-terminated; index = position in the effect's own list
//   void   on_button_param_event(void* instance, int32_t parameter_id)
//   void   initialize(void* instance)          GL resources are made (drawing thread)
//   void   release(void* instance)             GL resources are freed (drawing thread)
//   void   set_tex_source(void* instance, int32_t slot, const plugin_fx_texture_source* source)
//          before each render, once per valid input (slot 0 or 1)
//   void   render(void* instance, int32_t width, int32_t height)
//
// Bad plug-ins are contained: a library that cannot be loaded, lacks an export or makes no instance leaves
// a dead effect (no parameters, nothing called, nothing drawn), logged once when it is made. A length
// answered beyond the 4096-byte buffer is cut to the buffer (logged); a record that does not read as one
// <fx_parameter> of a known type is left out (logged) and later records move up one position.
//
// The effect is named after its file without the extension, the name it is registered under, dead or not
// ("plugin_fx" for a path without a file name): an owner saves that name, and a project saved while a
// plug-in is missing must still name it. A dead effect keeps the lines of the block it loads, as read, and
// saves them back unchanged, so the values survive until the plug-in returns.
//
// Threads: made and edited on the main thread (set_fx_param and on_button_param_event run on the thread
// that changes the parameter); initialize, release, set_tex_source and render on the thread that holds the
// owner's GL context. The effect takes no lock: the plug-in guards its own state.

#include "vesk/media/fx/light_fx.h"
#include "vesk/media/fx/plugin_fx_library.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vesk::media::fx {

// The texture record handed to set_tex_source: 20 bytes, five 32-bit fields.
struct plugin_fx_texture_source {
    int32_t internal_format = 0; // the storage's GL internal format; GL_BGRA (32992) when it has none
    uint32_t texture = 0;        // GL name of a GL_TEXTURE_RECTANGLE texture
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0; // 0 for the effect's inputs
};
static_assert(sizeof(plugin_fx_texture_source) == 20);

class plugin_fx : public light_fx {
public:
    static constexpr const char* default_name = "plugin_fx";
    static constexpr const char* fx_class_id = "plugin_fx";
    // The buffer get_fx_param writes into.
    static constexpr size_t parameter_text_capacity = 4096;

    using create_instance_fn = void* (*)();
    using destroy_instance_fn = void (*)(void*);
    using get_fx_param_count_fn = int32_t (*)(void*);
    using get_fx_param_fn = bool (*)(void*, int32_t, char*, size_t*);
    using set_fx_param_fn = void (*)(void*, int32_t, const char*, size_t);
    using on_button_param_event_fn = void (*)(void*, int32_t);
    using initialize_fn = void (*)(void*);
    using release_fn = void (*)(void*);
    using set_tex_source_fn = void (*)(void*, int32_t, const plugin_fx_texture_source*);
    using render_fn = void (*)(void*, int32_t, int32_t);

    // Loads the library at path (absolute), creates the instance and reads its parameters; see above.
    explicit plugin_fx(std::string path);
    // destroy_instance, then the library is closed.
    ~plugin_fx() override;

    void create_resources() override;
    void release_resources() override;
    void render(int32_t width, int32_t height) override;
    bool on_ui_event(vglui::event& event, std::vector<fx_parameter*>& changed) override;
    void on_button(int32_t id) override;
    void set_parameter(int32_t id, double value, bool apply) override;
    void set_parameter_text(int32_t id, const std::string& text, bool apply) override;
    std::istream& load_xml(std::istream& in) override;
    std::ostream& save_xml(std::ostream& out) const override;

    // Fills the parameter list from the plug-in.
    void read_parameters();
    // Sends the parameter at position to the plug-in; nothing for a position outside the list.
    void send_parameter(int32_t position);
    // destroy_instance when there is an instance, closes the library, clears every entry point.
    void unload();

    const std::string& path() const { return path_; }
    // True when the library is loaded and an instance exists.
    bool is_loaded() const { return instance_ != nullptr; }

private:
    struct entry_points {
        create_instance_fn create_instance = nullptr;
        destroy_instance_fn destroy_instance = nullptr;
        get_fx_param_count_fn get_fx_param_count = nullptr;
        get_fx_param_fn get_fx_param = nullptr;
        set_fx_param_fn set_fx_param = nullptr;
        on_button_param_event_fn on_button_param_event = nullptr;
        initialize_fn initialize = nullptr;
        release_fn release = nullptr;
        set_tex_source_fn set_tex_source = nullptr;
        render_fn render = nullptr;
    };
    void load();
    void send_by_id(int32_t id);
    // A dead effect's reading: the block's lines kept as they are.
    std::istream& keep_block(std::istream& in);

    std::string path_;
    plugin_fx_library library_;
    void* instance_ = nullptr;
    entry_points entry_;
    // The lines between the tags of the block a dead effect loaded (each with its line feed).
    bool has_kept_block_ = false;
    std::string kept_block_;
};

} // namespace vesk::media::fx

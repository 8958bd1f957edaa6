#pragma once

// auto_fx: an effect described by a text file (.vfx) instead of code. The description names the effect,
// its input count and its parameters and carries a fragment program; the factory registers one creator per
// description found in the effects folder (fx_discovery.h), and each effect made from it reads the file,
// builds its program when first initialised and draws one full-frame pass through it every frame.
//
// The .vfx format: whitespace-separated tokens between "<auto_fx>" and "</auto_fx>", elements in any order
// (any other token is skipped):
//   <fx_name> NAME </fx_name>                         the effect's name (one token)
//   <fx_module_type> N </fx_module_type>              its menu category (read by the scan only)
//   <fx_num_sources> N </fx_num_sources>              its input count (0 to 16)
//   <fx_param_double> NAME VALUE MIN MAX </fx_param_double>     slider (type 2)
//   <fx_param_bool> NAME VALUE </fx_param_bool>                 toggle (type 0), range 0..1
//   <fx_param_combo> NAME VALUE COUNT {LABEL ITEM}* </fx_param_combo>   list (type 1), range from the items
//   <fx_param_time_ms> NAME </fx_param_time_ms>                 time (type 6): the effect's time in ms
//   <fx_param_desc> <name> NAME </name> <description> lines </description> </fx_param_desc>
//                                                     tooltip of the first parameter called NAME
//   <fx_shader_lang> WORD </fx_shader_lang>           first letter c: Cg (1), g: GLSL (2), else none (0)
//   <fx_program_name> NAME </fx_program_name>         the Cg entry function
//   <multipass> N </multipass>                        kept; every render is one pass
//   <fx_program_string_cg> / <fx_program_string> ... closing tag: the Cg text, read line by line
//   <fx_program_string_glsl> ... </fx_program_string_glsl>: the GLSL text, read line by line
// Parameter ids follow file order from 1, whatever the kinds. A closing tag that is not where it should be
// is reported and reading goes on from the current token.
//
// Programs: the GLSL text runs as the fragment stage fragment_head() + text + fragment_tail() (GLSL 4.30)
// behind vertex_text(); the text defines `vec4 auto_fx_entry_point()` and declares the uniforms it needs.
// A float uniform named like a parameter receives the parameter's value (a time parameter: the effect's
// time in whole milliseconds, remainder of 2^23 keeping the sign). Input i is bound to texture unit i as a
// rectangle texture: `uniform sampler2DRect source<i>;` with its size in `uniform vec2 source<i>_size;`.
// TexCoord0 holds input 0's texel coordinates when the effect takes fewer than two inputs and input 0 is
// valid, 0..1 over the frame otherwise. Cg programs do not run on this system: a description with only a Cg text is reported once
// per file and draws nothing (the README's "What it does not do").
//
// An effect whose description is broken (missing, not starting with "<auto_fx>", ending before
// "</auto_fx>") or whose GLSL text does not compile and link draws nothing; the cause is logged once per
// read. With menu setting 22 ("VFX realtime debug (Dev feat.)") on, every tenth render compares the file's
// modification time with the one last read and, on a change, reads the description again and rebuilds
// the program; parameters that keep their name and kind keep the user's values (repeated names pair in
// order; a slider's value is held to its new range).
//
// Threads: made, edited and reloaded on the main thread, drawn on the threads that own GL contexts (two
// outputs may draw one effect at once). What a frame draws with (name, input count, parameter values, the
// GLSL text) is published under the effect's lock by the main thread (apply_parameters, a read of the
// description); set_parameter without apply changes the record only. Each publication moves a version
// number; the drawing threads keep one copy of the published state under a second lock and copy it again
// only when the version has moved, then build the program from its text and draw under that lock. The
// developer reload's file check runs there and hands the re-read to the main thread's action queue (at once
// when the main thread draws). Lock order: the drawing lock, then the publication lock.

#include "vesk/gl/program.h"
#include "vesk/media/fx/light_fx.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vesk::media::fx {

class auto_fx : public light_fx {
public:
    static constexpr const char* default_name = "auto shader";
    static constexpr const char* fx_class_id = "auto_fx";
    // Languages of <fx_shader_lang>.
    static constexpr int32_t shader_lang_none = 0;
    static constexpr int32_t shader_lang_cg = 1;
    static constexpr int32_t shader_lang_glsl = 2;
    // The menu setting that turns the developer reload on.
    static constexpr int reload_menu_setting = 22;

    explicit auto_fx(std::string path);
    ~auto_fx() override;

    // Reads a description into the effect (name, input count, parameters, sources); false, with the valid
    // flag clear and the cause logged, when it is broken (see above).
    bool read_description(const std::string& path);
    // Builds the effect's program from the published GLSL text (drawing thread); false (logged) when there
    // is none or it fails.
    bool build_programs();

    void create_resources() override;
    void release_resources() override;
    void render(int32_t width, int32_t height) override;
    void apply_parameters() override;

    const std::string& path() const { return path_; }
    const std::string& cg_source() const { return cg_source_; }
    const std::string& glsl_source() const { return glsl_source_; }
    const std::string& program_name() const { return program_name_; }
    int32_t shader_lang() const { return shader_lang_; }
    int32_t multipass() const { return multipass_; }
    // True when the program is built and the next render draws.
    bool program_ready() const;
    // Renders that did draw, and descriptions read since construction (tests and statistics).
    int64_t draw_count() const { return draw_count_.load(); }
    int32_t read_count() const { return read_count_; }

    // The GLSL texts around a description's text.
    static const std::string& vertex_text();
    static const std::string& fragment_head();
    static const std::string& fragment_tail();
    static std::string fragment_text(const std::string& glsl_source);
    // What a time parameter receives at an effect time in microseconds.
    static int64_t time_value_ms(double time_us);

private:
    struct uniform_value {
        std::string name;
        int32_t type = 0;
        double value = 0;
    };
    // What the drawing threads read, published by the main thread.
    struct frame_state {
        std::string name;
        int32_t num_inputs = 1;
        bool valid = false;
        std::vector<uniform_value> values;
        std::string glsl_source;
        int64_t generation = 0; // grows with every read of the description
    };
    void publish();
    // The drawing copy, copied again when the published version moved; under gl_mutex_.
    const frame_state& drawing_state();
    bool build_from(const frame_state& state);
    void check_for_reload();
    void reload();
    void draw_program(const frame_state& state);

    // Main thread.
    std::string path_;
    std::string cg_source_;
    std::string glsl_source_;
    std::string program_name_;
    int32_t shader_lang_ = shader_lang_cg;
    int32_t pass_count_ = 1;
    int32_t multipass_ = 0;
    int32_t read_count_ = 0;
    int64_t generation_ = 0;
    // Lets a reload queued for the main thread find out that the effect is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);

    mutable std::mutex state_mutex_;
    frame_state published_;
    int64_t published_version_ = 0; // moves with every publication

    // Drawing threads, under gl_mutex_.
    mutable std::mutex gl_mutex_;
    frame_state drawn_;
    int64_t drawn_version_ = -1;
    std::unique_ptr<gl::program> program_;
    int64_t built_generation_ = -1;
    bool program_ready_ = false;
    int32_t render_counter_ = 0;
    std::filesystem::file_time_type modification_time_{};
    gl::texture_rectangle pass_texture_; // for repeated passes; every render is one pass
    std::atomic<int64_t> draw_count_ = 0;
};

} // namespace vesk::media::fx

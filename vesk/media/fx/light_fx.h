#pragma once

// The base of every image effect: registered and class names, input textures, the parameter list with
// integer ids, and the per-frame calling order (process: initialize once, then render and after_render).
// Only what the transform effect needs is here yet; panels, XML and the data list join with the effects
// framework.
//
// Threads: parameters are written on the main thread; render runs on whichever thread draws the owner.
// An effect whose render thread is not its owner's thread hands its values over through a snapshot taken
// under its own lock (see transform_fx), never by reading fields the main thread is writing.

#include "vesk/gl/texture_rectangle.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace vesk::media::fx {

// One parameter of an effect. Types: 0 toggle, 2 slider (the others join with the panels).
struct fx_parameter {
    std::string name;
    std::string tooltip;
    int32_t id = -1;
    int32_t type = 2;
    double value = 0;
    double min = 0;
    double max = 1;
    double default_value = 0;
};

class light_fx {
public:
    light_fx(std::string registered_name, std::string class_name, int32_t num_inputs);
    virtual ~light_fx();
    light_fx(const light_fx&) = delete;
    light_fx& operator=(const light_fx&) = delete;

    const std::string& registered_name() const { return registered_name_; }
    const std::string& class_name() const { return class_name_; }
    int32_t get_num_inputs() const { return num_inputs_; }
    int32_t category() const { return category_; }
    void set_category(int32_t category) { category_ = category; }

    // Keeps a copy of the handle (sharing its storage) as input index, growing the list as needed.
    void set_input(size_t index, const gl::texture_rectangle& texture);
    const std::vector<gl::texture_rectangle>& inputs() const { return inputs_; }

    // Once per effect: create_resources.
    void initialize();
    // initialize, render, after_render; the caller has bound the output and set the viewport.
    void process(int32_t width, int32_t height);

    const std::vector<fx_parameter>& get_parameters() const { return parameters_; }
    // A copy of the first record with the id; the default record (id -1, value 0, range 0..1) otherwise.
    fx_parameter get_parameter(int32_t id) const;
    // Writes the value of the first record with the id (nothing for an unknown id); apply runs
    // apply_parameters.
    void set_parameter(int32_t id, double value, bool apply);

    virtual void apply_parameters() {}
    virtual void store_parameters() {}

    // The base XML form: "<class name>", one line per parameter ("name value", the shortest decimal that
    // reads back to the same double), "</class name>". load_xml leaves the stream where it was when the
    // next element is someone else's; a line takes the parameter whose whole name precedes its last blank
    // (names may hold blanks or begin with another's name); lines that name nothing are skipped, missing
    // parameters keep their values; a missing end tag is reported; apply_parameters runs at the end.
    // Text parameters and full parameter records join with the effects framework.
    virtual void load_xml(std::istream& in);
    virtual void save_xml(std::ostream& out) const;

    int64_t current_time = 0; // microseconds, written by the owner before each render

protected:
    virtual void create_resources() = 0;
    virtual void release_resources() = 0;
    virtual void render(int32_t width, int32_t height) = 0;
    virtual void after_render() {}

    // Appends a parameter whose value and default are both value.
    void add_parameter(int32_t id, const std::string& name, int32_t type, double value, double min, double max);

    std::vector<gl::texture_rectangle> inputs_;
    std::vector<fx_parameter> parameters_;

private:
    std::string registered_name_;
    std::string class_name_;
    int32_t num_inputs_ = 0;
    int32_t category_ = 16;
    bool initialised_ = false;
};

} // namespace vesk::media::fx

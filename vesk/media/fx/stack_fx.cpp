#include "vesk/media/fx/stack_fx.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/value_keeper.h"
#include "vesk/media/fx/light_fx_factory.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <istream>
#include <ostream>
#include <sstream>

namespace vesk::media::fx {

namespace {

constexpr const char* stack_source = "media/fx/stack_fx";

// Base ids above this count as damaged like those below 520: the repair adds 100 to the largest id, and a
// file's id near the end of the int range would run past it.
constexpr int32_t max_fx_base_id = 1 << 30;

// Reports a closing tag that is not where it must be; reading goes on from the current token.
void stack_check_close(const std::string& token, const char* close)
{
    if (token == close)
        return;
    const std::string expression = std::string("token == ::std::string( \"") + close + "\" )";
    assert_check(false, expression.c_str(), stack_source, __LINE__, nullptr);
}

std::string stack_next_token(std::istream& in)
{
    std::string token;
    in >> token;
    return token;
}

// The name tokens up to "</fx_name>", joined by single blanks. A name without its closing tag would take
// the rest of the file: past max_name_size the tokens are read and dropped, and the name is left empty
// (no effect has such a name).
std::string stack_read_name(std::istream& in)
{
    constexpr size_t max_name_size = 1024;
    std::string name;
    bool too_long = false;
    for (std::string token = stack_next_token(in); in && token != "</fx_name>"; token = stack_next_token(in)) {
        if (too_long)
            continue;
        if (!name.empty())
            name += ' ';
        name += token;
        too_long = name.size() > max_name_size;
    }
    if (!in) {
        stack_check_close(std::string(), "</fx_name>");
        return {};
    }
    if (too_long) {
        log_warning << log_module("fx") << "An effect name in a stack is longer than " << max_name_size
                    << " characters; that member is skipped. Check the show file." << log_end();
        return {};
    }
    return name;
}

// An integer value, then its closing tag; fallback when the value does not parse.
int32_t stack_read_int(std::istream& in, const char* close, int32_t fallback)
{
    const std::string text = stack_next_token(in);
    int32_t value = fallback;
    std::istringstream parse(text);
    if (!(parse >> value))
        value = fallback;
    stack_check_close(stack_next_token(in), close);
    return value;
}

// Skips tokens up to and including close (or the stream's end).
void stack_skip_to(std::istream& in, const char* close)
{
    for (std::string token = stack_next_token(in); in && token != close; token = stack_next_token(in)) {
    }
}

// Effects of one class share their program objects across the contexts, and a program holds one set of
// uniforms for all of them: two output threads drawing members at once would set each other's uniforms
// between a set and its draw (and race on the program's first compile). One member draws at a time in the
// process; a member that is itself a stack draws its own members within the same turn.
std::mutex member_draw_mutex;
thread_local bool member_draw_held = false;

class member_draw_turn {
public:
    member_draw_turn()
    {
        if (member_draw_held)
            return;
        lock_ = std::unique_lock(member_draw_mutex);
        member_draw_held = true;
    }
    ~member_draw_turn()
    {
        if (lock_.owns_lock())
            member_draw_held = false;
    }
    member_draw_turn(const member_draw_turn&) = delete;
    member_draw_turn& operator=(const member_draw_turn&) = delete;

private:
    std::unique_lock<std::mutex> lock_;
};

} // namespace

stack_fx::stack_fx() : light_fx(registered_fx_name, "stack_fx", 2) {}

stack_fx::~stack_fx()
{
    clear();
}

light_fx* stack_fx::add_fx(const std::string& name)
{
    std::unique_ptr<light_fx> fx = light_fx_factory::instance().create_fx(name);
    if (!fx)
        return nullptr;
    std::lock_guard lock(mutex_);
    fx->set_base_item_id(base_item_id);
    light_fx* added = fx.get();
    entries_.push_back(entry{std::move(fx), next_fx_base_id_, true});
    next_fx_base_id_ += fx_base_id_step;
    selected_index_ = static_cast<int32_t>(entries_.size()) - 1;
    update_num_inputs_locked();
    return added;
}

void stack_fx::remove_fx(size_t index)
{
    std::unique_ptr<light_fx> removed;
    {
        std::lock_guard lock(mutex_);
        if (index >= entries_.size())
            return;
        removed = std::move(entries_[index].fx);
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
        const auto i = static_cast<int32_t>(index);
        if (selected_index_ == i)
            selected_index_ = -1;
        else if (selected_index_ > i)
            --selected_index_;
        update_num_inputs_locked();
    }
}

void stack_fx::set_fx_active(size_t index, bool active)
{
    std::lock_guard lock(mutex_);
    if (index < entries_.size())
        entries_[index].fx_active = active;
}

void stack_fx::clear()
{
    std::vector<entry> removed;
    {
        std::lock_guard lock(mutex_);
        removed.swap(entries_);
        num_inputs = 0;
        selected_index_ = -1;
    }
    // Deleted outside the lock: a member that is itself a stack takes its own.
}

int32_t stack_fx::update_num_inputs()
{
    std::lock_guard lock(mutex_);
    return update_num_inputs_locked();
}

int32_t stack_fx::update_num_inputs_locked()
{
    int32_t most = 0;
    for (const entry& e : entries_)
        most = std::max(most, e.fx->get_num_inputs());
    num_inputs = most;
    return most;
}

size_t stack_fx::size() const
{
    std::lock_guard lock(mutex_);
    return entries_.size();
}

light_fx* stack_fx::fx_at(size_t index) const
{
    std::lock_guard lock(mutex_);
    return index < entries_.size() ? entries_[index].fx.get() : nullptr;
}

int32_t stack_fx::fx_base_id_at(size_t index) const
{
    std::lock_guard lock(mutex_);
    return index < entries_.size() ? entries_[index].fx_base_id : -1;
}

bool stack_fx::fx_active_at(size_t index) const
{
    std::lock_guard lock(mutex_);
    return index < entries_.size() && entries_[index].fx_active;
}

int32_t stack_fx::index_for_parameter_id(int32_t id) const
{
    std::lock_guard lock(mutex_);
    return index_for_parameter_id_locked(id);
}

int32_t stack_fx::index_for_parameter_id_locked(int32_t id) const
{
    for (size_t i = 0; i < entries_.size(); ++i) {
        const int64_t base = entries_[i].fx_base_id;
        if (id >= base && id < base + fx_base_id_step)
            return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t stack_fx::member_parameter_id_locked(int32_t index, int32_t id) const
{
    // The offset into the member's block. The owner keys a member's parameter as its id plus the member's base
    // id, so this finds it for any base id, also one a repair gave (600, 650) rather than 520 + 100 n.
    return id - entries_[static_cast<size_t>(index)].fx_base_id;
}

int32_t stack_fx::selected_index() const
{
    std::lock_guard lock(mutex_);
    return selected_index_;
}

void stack_fx::set_selected_index(int32_t index)
{
    std::lock_guard lock(mutex_);
    selected_index_ = index;
}

int32_t stack_fx::next_fx_base_id() const
{
    std::lock_guard lock(mutex_);
    return next_fx_base_id_;
}

bool stack_fx::is_volumetric() const
{
    std::lock_guard lock(mutex_);
    return is_volumetric_;
}

void stack_fx::set_is_volumetric(bool value)
{
    std::lock_guard lock(mutex_);
    is_volumetric_ = value;
}

void stack_fx::convert_to_fx_graph()
{
    log_warning << log_module("fx")
                << "Converting an FX stack to an FX Graph clip is not available in this server; the clip keeps its "
                   "effect stack."
                << log_end();
}

std::unique_ptr<stack_fx> stack_fx::clone() const
{
    std::stringstream form;
    save_xml(form);
    auto copy = std::make_unique<stack_fx>();
    copy->set_base_item_id(base_item_id);
    copy->load_xml(form);
    return copy;
}

int32_t stack_fx::get_output_width() const
{
    std::lock_guard lock(mutex_);
    int32_t most = 0;
    for (const entry& e : entries_)
        if (e.fx_active)
            most = std::max(most, e.fx->get_output_width());
    return most;
}

int32_t stack_fx::get_output_height() const
{
    std::lock_guard lock(mutex_);
    int32_t most = 0;
    for (const entry& e : entries_)
        if (e.fx_active)
            most = std::max(most, e.fx->get_output_height());
    return most;
}

void stack_fx::draw_overlay()
{
    std::lock_guard lock(mutex_);
    if (selected_index_ >= 0 && static_cast<size_t>(selected_index_) < entries_.size())
        entries_[static_cast<size_t>(selected_index_)].fx->draw_overlay();
}

bool stack_fx::on_preview_mouse(const vglui::mouse_data& mouse)
{
    std::lock_guard lock(mutex_);
    if (selected_index_ >= 0 && static_cast<size_t>(selected_index_) < entries_.size())
        return entries_[static_cast<size_t>(selected_index_)].fx->on_preview_mouse(mouse);
    return false;
}

void stack_fx::create_resources()
{
    std::lock_guard lock(mutex_);
    const member_draw_turn turn;
    for (entry& e : entries_)
        e.fx->initialize();
}

void stack_fx::release_resources()
{
    std::lock_guard lock(mutex_);
    for (entry& e : entries_)
        e.fx->release();
    if (result_texture_.is_valid())
        result_texture_.reset();
    if (work_texture_.is_valid())
        work_texture_.reset();
}

void stack_fx::render(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return;
    std::lock_guard lock(mutex_);
    const bool any_active = std::any_of(entries_.begin(), entries_.end(), [](const entry& e) { return e.fx_active; });
    const bool input0_usable = !inputs.empty() && inputs[0].is_valid();
    const bool input1_usable = inputs.size() >= 2 && inputs[1].is_valid();
    const int32_t format = gl::texture::default_internal_format();

    if (!any_active) {
        if (!input0_usable)
            return;
        result_texture_.ensure_size(width, height, format);
        target_.bind();
        target_.attach(result_texture_, 0);
        target_.push_viewport(0, 0, width, height);
        {
            gl::value_keeper colour(GL_CURRENT_COLOR);
            gl::value_keeper clear_colour(GL_COLOR_CLEAR_VALUE);
            glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
            glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            gl::texture_rectangle source = inputs[0];
            source.draw(0.0f, 0.0f, 1.0f, 1.0f);
        }
        target_.pop_viewport();
        target_.detach(0);
        target_.unbind();
        return;
    }

    gl::texture_rectangle stage0;
    gl::texture_rectangle stage1;
    if (input0_usable)
        stage0 = inputs[0];
    if (input1_usable)
        stage1 = inputs[1];
    else if (input0_usable)
        stage1 = inputs[0];

    // The viewport, colour and clear colour are kept once for the chain and put back after it: each member
    // starts from the same state whatever the previous one left, so keeping them per member changes nothing.
    target_.bind();
    target_.push_viewport(0, 0, width, height);
    std::array<GLfloat, 4> colour{};
    std::array<GLfloat, 4> clear_colour{};
    glGetFloatv(GL_CURRENT_COLOR, colour.data());
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear_colour.data());
    for (entry& e : entries_) {
        if (!e.fx_active)
            continue;
        light_fx& member = *e.fx;
        const int32_t member_inputs = member.get_num_inputs();
        if (member_inputs >= 1)
            member.set_input(0, stage0);
        if (member_inputs >= 2)
            member.set_input(1, stage1);
        member.time = time;

        work_texture_.ensure_size(width, height, format);
        target_.attach(work_texture_, 0);
        glViewport(0, 0, width, height);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        {
            const member_draw_turn turn;
            member.initialize();
            if (is_volumetric_)
                member.render_wrapped(width, height);
            else
                member.render(width, height);
            member.after_render();
        }

        // The member's result feeds the next member; the two textures swap storage, so the result texture
        // holds it and the next member draws into the other storage.
        stage0 = work_texture_;
        result_texture_.swap(work_texture_);
    }
    glColor4fv(colour.data());
    glClearColor(clear_colour[0], clear_colour[1], clear_colour[2], clear_colour[3]);
    target_.pop_viewport();
    target_.detach(0);
    target_.unbind();
}

void stack_fx::tick(int64_t time_ms)
{
    std::lock_guard lock(mutex_);
    for (entry& e : entries_)
        e.fx->tick(time_ms);
}

void stack_fx::build_panel(vglui::widget* /*panel*/, bool /*single_column*/) {}
void stack_fx::refresh_panel(vglui::widget* /*panel*/) {}
void stack_fx::on_button(int32_t /*id*/) {}
void stack_fx::panel_hook(vglui::widget* /*panel*/) {}
void stack_fx::apply_parameters() {}
void stack_fx::store_parameters() {}

void stack_fx::set_parameter(int32_t id, double value, bool apply)
{
    std::lock_guard lock(mutex_);
    const int32_t index = index_for_parameter_id_locked(id);
    if (index >= 0)
        entries_[static_cast<size_t>(index)].fx->set_parameter(member_parameter_id_locked(index, id), value, apply);
}

fx_parameter stack_fx::get_parameter(int32_t id) const
{
    std::lock_guard lock(mutex_);
    const int32_t index = index_for_parameter_id_locked(id);
    if (index < 0)
        return fx_parameter{};
    return entries_[static_cast<size_t>(index)].fx->get_parameter(member_parameter_id_locked(index, id));
}

void stack_fx::collect_files(std::set<std::string>& files)
{
    std::lock_guard lock(mutex_);
    for (entry& e : entries_)
        e.fx->collect_files(files);
}

std::ostream& stack_fx::save_xml(std::ostream& out) const
{
    std::lock_guard lock(mutex_);
    out << "<stack_fx>\n";
    for (const entry& e : entries_) {
        out << "\n<stack_fx_iter_v2>\n"
            << "<fx_name>\n"
            << e.fx->name << "\n</fx_name>\n"
            << "<fx_base_id>\n"
            << e.fx_base_id << "\n</fx_base_id>\n"
            << "<fx_active>\n"
            << (e.fx_active ? 1 : 0) << "\n</fx_active>\n";
        e.fx->save_xml(out);
        out << "\n</stack_fx_iter_v2>\n";
    }
    out << "<selected_index>\n"
        << selected_index_ << "\n</selected_index>\n"
        << "<next_fx_base_id>\n"
        << next_fx_base_id_ << "\n</next_fx_base_id>\n"
        << "<is_volumetric>\n"
        << (is_volumetric_ ? 1 : 0) << "\n</is_volumetric>\n"
        << "\n</stack_fx>\n";
    return out;
}

std::istream& stack_fx::load_xml(std::istream& in)
{
    {
        const std::istream::pos_type position = in.tellg();
        const std::ios_base::iostate state = in.rdstate();
        std::string first;
        in >> first;
        if (first != "<stack_fx>") {
            in.clear();
            if (position != std::istream::pos_type(-1))
                in.seekg(position);
            in.clear(state);
            return in;
        }
    }
    clear();
    // Read into a list of its own and entered at the end under the lock, so a render thread never meets a
    // member while it reads its own form.
    std::vector<entry> loaded;
    int32_t selected = -1;
    int32_t next_id = first_fx_base_id;
    bool volumetric = is_volumetric();
    const int32_t item_base = base_item_id;
    const auto make_member = [&](const std::string& name) {
        std::unique_ptr<light_fx> fx = name.empty() ? nullptr : light_fx_factory::instance().create_fx(name);
        if (fx)
            fx->set_base_item_id(item_base);
        return fx;
    };
    std::string token;
    while (in >> token && token != "</stack_fx>") {
        if (token == "<stack_fx_iter>") {
            token = stack_next_token(in);
            std::unique_ptr<light_fx> fx = make_member(token == "<fx_name>" ? stack_read_name(in) : std::string());
            if (!fx) {
                stack_skip_to(in, "</stack_fx_iter>");
                continue;
            }
            fx->load_xml(in);
            loaded.push_back(entry{std::move(fx), next_id, true});
            selected = static_cast<int32_t>(loaded.size()) - 1;
            next_id += fx_base_id_step;
            stack_check_close(stack_next_token(in), "</stack_fx_iter>");
        } else if (token == "<stack_fx_iter_v2>") {
            std::string name;
            int32_t base_id = 0;
            bool active = true;
            for (token = stack_next_token(in); in && token != "</fx_active>"; token = stack_next_token(in)) {
                if (token == "<fx_name>") {
                    name = stack_read_name(in);
                } else if (token == "<fx_base_id>") {
                    base_id = stack_read_int(in, "</fx_base_id>", 0);
                } else if (token == "<fx_active>") {
                    active = stack_read_int(in, "</fx_active>", 1) != 0;
                    break;
                }
            }
            std::unique_ptr<light_fx> fx = make_member(name);
            if (!fx) {
                stack_skip_to(in, "</stack_fx_iter_v2>");
                continue;
            }
            fx->load_xml(in);
            loaded.push_back(entry{std::move(fx), base_id, active});
            stack_check_close(stack_next_token(in), "</stack_fx_iter_v2>");
        } else if (token == "<current_fx>") {
            stack_skip_to(in, "</current_fx>");
        } else if (token == "<selected_index>") {
            selected = stack_read_int(in, "</selected_index>", -1);
        } else if (token == "<next_fx_base_id>") {
            next_id = stack_read_int(in, "</next_fx_base_id>", first_fx_base_id);
        } else if (token == "<is_volumetric>") {
            volumetric = stack_read_int(in, "</is_volumetric>", 0) != 0;
        }
    }
    stack_check_close(token, "</stack_fx>");
    repair_base_ids(loaded, next_id);

    std::vector<entry> previous;
    {
        std::lock_guard lock(mutex_);
        previous.swap(entries_);
        entries_ = std::move(loaded);
        selected_index_ = selected;
        next_fx_base_id_ = next_id;
        is_volumetric_ = volumetric;
        update_num_inputs_locked();
    }
    return in;
}

void stack_fx::repair_base_ids(std::vector<entry>& entries, int32_t& next_id)
{
    // A next id past the usable range counts for nothing (the largest id decides).
    if (next_id > max_fx_base_id)
        next_id = first_fx_base_id;
    int32_t largest = -1;
    std::vector<int32_t> given;
    for (entry& e : entries) {
        const bool too_large = e.fx_base_id > max_fx_base_id;
        if (!too_large)
            largest = std::max(largest, e.fx_base_id);
        const int32_t next = std::max(next_id, largest + fx_base_id_step);
        next_id = next;
        if (too_large || e.fx_base_id < first_fx_base_id ||
            std::find(given.begin(), given.end(), e.fx_base_id) != given.end()) {
            e.fx_base_id = next;
            next_id = next + fx_base_id_step;
        }
        given.push_back(e.fx_base_id);
    }
}

std::istream& operator>>(std::istream& in, stack_fx* stack)
{
    if (stack)
        stack->load_xml(in);
    return in;
}

std::ostream& operator<<(std::ostream& out, const stack_fx* stack)
{
    if (stack)
        stack->save_xml(out);
    return out;
}

} // namespace vesk::media::fx

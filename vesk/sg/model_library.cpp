#include "vesk/sg/model_library.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_entry.h"
#include "vesk/sg/blend_models.h"
#include "vesk/sg/builtin_models.h"
#include "vesk/sg/model_import.h"

#include <algorithm>
#include <filesystem>

namespace vesk::sg {

std::mutex& model_loading_mutex()
{
    static std::mutex mutex;
    return mutex;
}

model_library::model_library() : model_library(std::vector<std::string>{"models"}) {}

model_library::model_library(std::vector<std::string> directories)
{
    annotated_lock lock(mutex_);
    root_model_ = std::make_shared<model_3d>();
    directories_ = std::move(directories);
    reload_locked();
}

model_library::~model_library()
{
    annotated_lock lock(mutex_);
    // Only the top level is detached: a model still held elsewhere keeps its own sub-models.
    for (model_3d* child : root_model_->get_child_pointers())
        root_model_->remove_descendant(child);
    root_model_.reset();
}

void model_library::reload()
{
    annotated_lock lock(mutex_);
    reload_locked();
}

void model_library::reload_locked()
{
    // Detaching the top level is enough: a removed model's own tree is left as it is, so a thread that
    // still holds it (a drawing in progress) reads a model nobody changes.
    for (model_3d* child : root_model_->get_child_pointers())
        root_model_->remove_descendant(child);
    {
        annotated_lock names(names_mutex_);
        sub_model_names_.clear();
    }
    register_builtin_models_locked();
    const std::vector<std::string> folders = directories_;
    for (const std::string& folder : folders)
        load_directory_locked(folder);
}

void model_library::add_directory(const std::string& path)
{
    annotated_lock lock(mutex_);
    if (std::find(directories_.begin(), directories_.end(), path) != directories_.end())
        return;
    directories_.push_back(path);
    load_directory_locked(path);
}

std::vector<std::string> model_library::get_directories() const
{
    annotated_lock lock(mutex_);
    return directories_;
}

void model_library::load_directory(const std::string& path)
{
    annotated_lock lock(mutex_);
    load_directory_locked(path);
}

void model_library::load_directory_locked(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.empty() && name[0] == '.')
            continue; // hidden entries are not offered
        std::error_code type_error;
        if (!it->is_regular_file(type_error))
            continue; // folders are not models
        entries.push_back(it->path());
    }
    std::sort(entries.begin(), entries.end());
    for (const fs::path& entry : entries) {
        const std::string file = entry.string();
        if (model_serializers::get_extension(file) == ".blend")
            add_blend_models_locked(file);
        else
            add_model_locked(load_model(file));
    }
}

std::shared_ptr<model_3d> model_library::load_model(const std::string& path)
{
    auto model = std::make_shared<model_3d>();
    std::lock_guard<std::mutex> loading(model_loading_mutex());
    if (!model_serializers::load_model(path, *model))
        return nullptr;
    name_model(*model, std::filesystem::path(path).filename().string());
    return model;
}

bool model_library::add_blend_models(const std::string& path)
{
    annotated_lock lock(mutex_);
    return add_blend_models_locked(path);
}

bool model_library::add_blend_models_locked(const std::string& path)
{
    std::vector<std::shared_ptr<model_3d>> models;
    {
        std::lock_guard<std::mutex> loading(model_loading_mutex());
        models = model_serializers::load_blend_models(path);
    }
    // Each model keeps the "<file>|<mesh>" name the reader gave it; a later mesh of the same name replaces
    // an earlier one.
    for (const auto& model : models)
        add_model_locked(model);
    return !models.empty();
}

void model_library::add_model(const std::shared_ptr<model_3d>& model)
{
    annotated_lock lock(mutex_);
    add_model_locked(model);
}

void model_library::add_model_locked(const std::shared_ptr<model_3d>& model)
{
    if (!model)
        return;
    remove_model_locked(model->name, false);
    root_model_->add_child(model);
}

void model_library::remove_model(const std::string& name)
{
    annotated_lock lock(mutex_);
    remove_model_locked(name, false);
}

void model_library::remove_model_locked(const std::string& name, bool exact_only)
{
    // A copy: removing changes the cached list.
    const std::vector<model_3d*> all = root_model_->get_descendant_list();
    std::vector<model_3d*> removed;
    for (model_3d* model : all) {
        // A model below one removed already left with it.
        bool attached = true;
        for (const model_3d* up = model->get_parent(); up != root_model_.get(); up = up->get_parent()) {
            if (up == nullptr || std::find(removed.begin(), removed.end(), up) != removed.end()) {
                attached = false;
                break;
            }
        }
        if (!attached)
            continue;
        const std::string key = model->name.substr(0, model->name.find('|'));
        const bool exact = model->name == name;
        if (exact_only ? !exact : key != name)
            continue;
        removed.push_back(model);
        model->get_parent()->remove_descendant(model);
        if (exact) {
            annotated_lock names(names_mutex_);
            sub_model_names_.erase(name);
            break;
        }
    }
}

void model_library::name_model(model_3d& model, const std::string& name)
{
    model.name = name;
    model.label = name;
    for (model_3d* sub_model : model.get_descendant_list()) {
        const std::string base = name + "." + sub_model->label;
        std::string chosen = base;
        {
            annotated_lock names(names_mutex_);
            for (int counter = 1; sub_model_names_.count(chosen) != 0; ++counter)
                chosen = base + "_" + std::to_string(counter);
            sub_model_names_.insert(chosen);
        }
        sub_model->name = chosen;
        if (sub_model->label.empty())
            sub_model->label = chosen;
    }
}

std::shared_ptr<model_3d> model_library::find_model(const std::string& name) const
{
    annotated_lock lock(mutex_);
    for (model_3d* model : root_model_->get_descendant_list())
        if (model->name == name)
            return model->shared_from_this();
    return nullptr;
}

std::vector<std::string> model_library::get_model_names() const
{
    annotated_lock lock(mutex_);
    std::vector<std::string> names;
    for (const auto& child : root_model_->get_shared_children())
        names.push_back(child->name);
    return names;
}

size_t model_library::get_sub_model_name_count() const
{
    annotated_lock names(names_mutex_);
    return sub_model_names_.size();
}

void model_library::register_builtin_models()
{
    annotated_lock lock(mutex_);
    register_builtin_models_locked();
}

void model_library::register_builtin_models_locked()
{
    for (const builtin_model_entry& entry : get_builtin_model_entries()) {
        std::shared_ptr<model_3d> model = build_builtin_model(entry.shape_id);
        name_model(*model, entry.name);
        add_model_locked(model);
    }
}

void model_library::create_builtin_model(const std::string& name, int shape_id)
{
    std::shared_ptr<model_3d> model = build_builtin_model(shape_id);
    name_model(*model, name);
    add_model(model);
}

} // namespace vesk::sg

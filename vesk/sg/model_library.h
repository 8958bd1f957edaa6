#pragma once

// model_library: the process-wide store of the 3D models that primitives show. Primitives name their
// model by a string and look it up here whenever they draw, pick or measure. The library holds the
// built-in shapes (builtin_models.h), every model file found directly in its folders (initially "models"
// of the working folder; start-up adds the assets' "models" folder) and the models that media and scene
// imports add at run time.
//
// Index
//   life .............. instance, model_library (reloads), reload, add_directory, get_directories
//   loading ........... load_directory, load_model (model_import.h chooses the reader), add_blend_models
//   the tree .......... add_model, remove_model, name_model, find_model, get_model_names, get_root
//   built-in shapes ... register_builtin_models, create_builtin_model (builtin_models.cpp)
//
// Rules
//   - Models are owned by the library under shared ownership, and find_model hands out a shared pointer:
//     a model that a reload or an import replaces stays alive for whoever still uses it, so a drawing
//     thread never reads a freed model. Callers still look the model up again by name for every
//     operation: a held pointer may be a model that has left the library.
//   - Top-level names are the file name with its extension (folder removed), the built-in shape's name or
//     the importer's name. Adding a model replaces the one of the same name (and the models named that
//     name followed by "|" and more); the new one comes last.
//   - Sub-model names ("model.label", made unique with "_1", "_2", ...) are unique across the library.
//   - A file that no reader reads gives a null model, which add_model ignores, without a message here.
//
// Threads and locks
//   - Any thread may find, load and add; reload and add_directory come from the main thread.
//   - `mutex_` guards the tree. A process-wide loading mutex serialises model-file reading (media tasks
//     load on their own threads). Lock order: library mutex before loading mutex (reload holds the library
//     mutex while it reads the folders). load_model never takes the library mutex, and add_model is
//     called after the loading mutex is released.
//   - The sub-model name set has a mutex of its own, taken last and only for the set: naming in load_model
//     (holding the loading mutex) is kept apart from a reload on another thread that clears the set.
//   - No mutex is recursive: public operations lock once and call the *_locked forms inside.

#include "vesk/core/singleton.h"
#include "vesk/core/thread_annotations.h"
#include "vesk/sg/mesh.h"

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace vesk::sg {

class model_library : public singleton<model_library> {
    friend class singleton<model_library>;

public:
    // An empty root, no sub-model names, the folder list {"models"}; then reload.
    model_library();
    // A library over the given folders (tests give their own).
    explicit model_library(std::vector<std::string> directories);
    ~model_library();

    // Removes every model, clears the sub-model names, registers the built-in models, then loads every
    // folder in list order. Under the library mutex.
    void reload();
    // Appends the folder unless the list holds the same text, and loads it at once.
    void add_directory(const std::string& path);
    std::vector<std::string> get_directories() const;

    // Every direct entry of the folder in name order: ".blend" files through add_blend_models, the others
    // through load_model and add_model (folders and unreadable files give nothing).
    void load_directory(const std::string& path);
    // A new model read from the file and named after it, or null when no reader reads it.
    std::shared_ptr<model_3d> load_model(const std::string& path);
    // Adds one model per mesh object of a ".blend" scene (blend_models.h); false when it adds none.
    bool add_blend_models(const std::string& path);

    // A null model is ignored. Replaces the models of the same name, then attaches the model last.
    void add_model(const std::shared_ptr<model_3d>& model);
    // Removes the models met in pre-order whose name up to its first "|" is `name`, stopping at the first
    // exact match (whose name leaves the sub-model name set).
    void remove_model(const std::string& name);
    // Sets name and label, then names every descendant in pre-order "name.label" made unique.
    void name_model(model_3d& model, const std::string& name);

    // The first model at any depth, in pre-order, whose name equals `name`; null when none.
    std::shared_ptr<model_3d> find_model(const std::string& name) const;
    // The names of the top-level models, in tree order.
    std::vector<std::string> get_model_names() const;
    // The number of sub-model names handed out (tests).
    size_t get_sub_model_name_count() const;

    // builtin_models.cpp
    void register_builtin_models();
    void create_builtin_model(const std::string& name, int shape_id);

private:
    void reload_locked() VESK_REQUIRES(mutex_);
    void load_directory_locked(const std::string& path) VESK_REQUIRES(mutex_);
    bool add_blend_models_locked(const std::string& path) VESK_REQUIRES(mutex_);
    void add_model_locked(const std::shared_ptr<model_3d>& model) VESK_REQUIRES(mutex_);
    void remove_model_locked(const std::string& name, bool exact_only) VESK_REQUIRES(mutex_);
    void register_builtin_models_locked() VESK_REQUIRES(mutex_);

    mutable annotated_mutex mutex_;
    std::shared_ptr<model_3d> root_model_ VESK_GUARDED_BY(mutex_);
    std::vector<std::string> directories_ VESK_GUARDED_BY(mutex_);

    mutable annotated_mutex names_mutex_;
    std::set<std::string> sub_model_names_ VESK_GUARDED_BY(names_mutex_);
};

// The process-wide mutex that serialises model-file reading (taken after the library mutex).
std::mutex& model_loading_mutex();

} // namespace vesk::sg

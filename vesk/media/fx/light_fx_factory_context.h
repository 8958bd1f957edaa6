#pragma once

// What the effect factory hands every effect it makes (light_fx::attach_factory_context): the show's
// time-code inputs, the scene, the ids of the scene objects being rendered and the program's base folder.
//
// Threads: the time-code data, the scene and the base folder are written on the main thread (the show sets
// them when it is built or given its scene, start-up sets the folder) and read by effects on any thread;
// a lock or an atomic keeps each read whole. The three render ids belong to the thread that renders: a layer
// sets layer_object_id just before its effects render, the output being drawn sets screen_object_id, a
// virtual camera's post-effect pass sets post_effect_camera_id around that pass, and each effect reads them
// on the same thread. They are kept per thread, so two output threads rendering at once each see their own
// ids, never the other's.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace vesk::show {
class time_code_data;
}
namespace vesk::sg {
class scene_graph;
}

namespace vesk::media::fx {

struct fx_factory_context {
    // Shared with every effect made afterwards; empty until the show's data object hands it over.
    std::shared_ptr<show::time_code_data> time_code_data() const;
    void set_time_code_data(std::shared_ptr<show::time_code_data> data);

    // The scene the show renders; null while no project scene exists (every scene effect tests it).
    sg::scene_graph* scene() const { return scene_.load(std::memory_order_acquire); }
    void set_scene(sg::scene_graph* scene) { scene_.store(scene, std::memory_order_release); }

    // The scene object the layer being rendered draws on; -1 when none (per render thread).
    int32_t layer_object_id() const;
    void set_layer_object_id(int32_t id);
    // The scene object of the screen or output being rendered; -1 otherwise (per render thread).
    int32_t screen_object_id() const;
    void set_screen_object_id(int32_t id);
    // The virtual camera whose rendered view is passing through its effects; -1 otherwise (per render
    // thread).
    int32_t post_effect_camera_id() const;
    void set_post_effect_camera_id(int32_t id);

    // The program's base folder (the SDK locators search it); empty until start-up sets it.
    std::string base_folder() const;
    void set_base_folder(std::string folder);

private:
    mutable std::mutex mutex_;
    std::shared_ptr<show::time_code_data> time_code_data_;
    std::string base_folder_;
    std::atomic<sg::scene_graph*> scene_{nullptr};
};

} // namespace vesk::media::fx

#include "vesk/show/layer_proxy.h"

namespace vesk::show {

layer_proxy::layer_proxy(layer& source) : layer(source.name, source.data)
{
    id = source.id;
    current_container_id = source.current_container_id;
    previous_container_id = source.previous_container_id;
    container_index_hint = source.container_index_hint;
    lock = source.lock;
    visible = source.visible;
    or_flag = source.or_flag;
    alpha = source.alpha;
    free_run_offset_ms = source.free_run_offset_ms;
    outgoing_container = source.outgoing_container;
    time = source.time;
    time_invalid = source.time_invalid;
    paused = source.paused;
    containers = source.containers;
    // The clip being played (unless it is a media clip) stays with the copy being drawn; the tree's layer
    // goes on with a fresh copy, so an edit cannot change a clip in the middle of its cross fade.
    for (auto& clip : source.containers) {
        if (clip && clip->id == current_container_id && clip->get_clip_type() != clip_type_media) {
            clip = std::make_shared<layer_container>(*clip);
            break;
        }
    }
}

} // namespace vesk::show

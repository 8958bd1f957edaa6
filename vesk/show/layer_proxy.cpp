#include "vesk/show/layer_proxy.h"

#include "vesk/core/config_singleton.h"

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
    // Without the cross-fade optimisation the copy shows the very player the tree was showing, and the tree's
    // layer goes on with the same media in the copy's fresh player, at the same frame.
    constexpr int cross_fade_optimize_setting = 41;
    auto& shown = source.players[0];
    if (!config_singleton::get_menu_setting(cross_fade_optimize_setting) && shown && shown->is_open()) {
        std::swap(players[0], shown);
        if (shown->open(players[0]->get_file_name(), false, true))
            shown->set_frame(players[0]->get_frame(true), true);
    }
}

} // namespace vesk::show

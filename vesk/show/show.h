#pragma once

// The show component: the show clock, the clocks that follow the cluster's show time, the show tree, the clips'
// states, keys and text forms.
//
// Library vesk_time_engine, in time_engine/ (above vesk_core and vesk_clock only, so that exposed parameters
// and graph modules can own a show clock without the show)
//   time_engine.h .............. time_engine: the show clock; an anchor and a play speed, the current time on
//                                demand (lock-free), frame-locked elapsed time, frame rates as fps x 1000; the
//                                state network synchronisation shares (master flag, free-run entries, date)
//
// Clocks (library vesk_show)
//   network_time_sync.h ........ network_time_sync: the servers' shared show time over UDP (multicast
//                                236.10.10.8 or the adapter's broadcast), election of the lowest trusted
//                                sender, following its time; sync_message and its wire text
//   free_run_clock.h ........... free_run_clock: a layer's free-run clock; the follower's free-run re-sync
//                                checks and receive_free_run_sync
//   composition_time.h ......... composition_local_time: show time or free-run time into a composition
//                                clip's own time by in and out points, speed and play mode
//
// Clip state (library vesk_show): the settings of a clip that are not keyframed, and the composer
//   container_state.h ......... container_state: clip type, fades, media, per-type sources, password (sealed),
//                                its <cs2> writer and the reader of <cs2> and the oldest <container_state>
//   fx_graph_source.h ......... fx_graph_source: an FX Graph clip's graph, texture sources, unlinked parameters
//   particle_system_settings.h  particle_system_settings: a Particle System clip's system, camera, sources
//   alpha_transfer_settings.h . alpha_transfer_settings: the clip's "Alpha Transfer" group
//   composition_settings.h .... composition_settings: a Composition clip's composition, size, region, time code
//   audio_playback_settings.h . audio_playback_settings: playback device and output-to-media channel map
//   shadow_session_settings.h . shadow_session_settings: a Shadow Session clip's session, in/out, engine
//   shadow_engine.h ........... shadow_engine: the replay engine's stored values and DMX address filter
//   stack_fx.h ................ stack_fx: an FX Stack clip's effect stack, kept as the text read
//   color_correction_interface.h  color_correction_interface: hands out the clips' colour-correction records
//   composer.h ................ composer: a Composer clip's sources and size, <composer> reader and writer
//   layer_parameters.h ........ layer_parameters: one composer source (layer, blend mode, alpha)
//
// The show tree (library vesk_show): show data -> sequence interface -> sequences -> sub-sequences (one per
// screen, -1 the master) -> layers (index 0 the base layer) -> shared clips
//   show_data.h ................ show_data: the show-wide settings, the show clock and the sequence list
//   sequence_interface.h ....... sequence_interface: the sequences and compositions (99 at most), the current one
//   sequence.h ................. sequence: a sequence or composition (<ssd>), its screens and lookups
//   sequence_proxy.h ........... sequence_proxy: the render copy of a sequence, with its own clock
//   sub_sequence.h ............. sub_sequence: the part shown on one screen (<sequence>), its layers and regions
//   sub_sequence_proxy.h ....... sub_sequence_proxy: the render copy of a sub-sequence
//   layer.h .................... layer: one time-line row with its shared clips and three players
//   layer_proxy.h .............. layer_proxy: the render copy of a layer
//   layer_container.h .......... layer_container: one clip; the clip types 0 to 21, their names and colours
//   time_region.h .............. time_region: a named stretch of a sub-sequence's time line
//   show_ids.h ................. the id generators (never a negative id)
//   player.h ................... player: the media player a layer steers; null until decoding is installed
//   clip_mappings.h ............ mapping_manager_link: mappings bound to a clip, switched with the play head
//
// Clip keyframes and the clip and layer text forms (library vesk_show)
//   container_keyframe.h ....... container_keyframe: one key (time from the clip start, value, handles,
//                                interpolation), its <ck2> writer and the reader of <ck2> and <container_keyframe>
//   keyframe_parameter.h ....... keyframe_parameter: one keyframable clip parameter with its default key and flags
//   keyframe_parameter_table.h . keyframe_parameter_table: the built-in parameters 0 to 158, built once
//   keyframe.h ................. linear, curve and hold interpolation in frames; automatic key handles
//   layer_container_xml.h ...... read_layer_container / write_layer_container: <lc_v4> and the older clip layouts
//   layer_xml.h ................ read_layer / write_layer: <layer> with its clip lists

#include "vesk/show/alpha_transfer_settings.h"
#include "vesk/show/audio_playback_settings.h"
#include "vesk/show/clip_mappings.h"
#include "vesk/show/color_correction_interface.h"
#include "vesk/show/composer.h"
#include "vesk/show/composition_settings.h"
#include "vesk/show/composition_time.h"
#include "vesk/show/container_keyframe.h"
#include "vesk/show/container_state.h"
#include "vesk/show/free_run_clock.h"
#include "vesk/show/fx_graph_source.h"
#include "vesk/show/keyframe.h"
#include "vesk/show/keyframe_parameter.h"
#include "vesk/show/keyframe_parameter_table.h"
#include "vesk/show/layer.h"
#include "vesk/show/layer_container.h"
#include "vesk/show/layer_container_xml.h"
#include "vesk/show/layer_parameters.h"
#include "vesk/show/layer_proxy.h"
#include "vesk/show/layer_xml.h"
#include "vesk/show/network_time_sync.h"
#include "vesk/show/particle_system_settings.h"
#include "vesk/show/player.h"
#include "vesk/show/sequence.h"
#include "vesk/show/sequence_interface.h"
#include "vesk/show/sequence_proxy.h"
#include "vesk/show/shadow_engine.h"
#include "vesk/show/shadow_session_settings.h"
#include "vesk/show/show_data.h"
#include "vesk/show/show_ids.h"
#include "vesk/show/stack_fx.h"
#include "vesk/show/sub_sequence.h"
#include "vesk/show/sub_sequence_proxy.h"
#include "vesk/show/time_engine/time_engine.h"
#include "vesk/show/time_region.h"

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
//   stack_fx.h ................ stack_fx: an FX Stack clip's effect stack (the effects framework's stack)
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
// Editing the show tree (library vesk_show): the time line's operations on sequences, layers and clips
//   sequence_management.h ...... id repair (counters above every id, whole-show renumbering, an imported
//                                sequence's new ids); the hook that stops a sequence left by make-current
//   layer_editing.h ............ inserting, moving and copying layers; moving, placing and trimming the
//                                selected clips; inserting and removing time; the undo hook around the edits
//   clip_dependencies.h ........ which clips take their picture from which layers, and whether a planned move
//                                of the selection changes such a source
//
// Clip keyframes and the clip and layer text forms (library vesk_show)
//   container_keyframe.h ....... container_keyframe: one key (time from the clip start, value, handles,
//                                interpolation), its <ck2> writer and the reader of <ck2> and <container_keyframe>
//   keyframe_parameter.h ....... keyframe_parameter: one keyframable clip parameter with its default key and flags
//   keyframe_parameter_table.h . keyframe_parameter_table: the built-in parameters 0 to 158, built once
//   keyframe.h ................. linear, curve and hold interpolation in frames; automatic key handles
//   layer_container_xml.h ...... read_layer_container / write_layer_container: <lc_v4> and the older clip layouts
//   layer_xml.h ................ read_layer / write_layer: <layer> with its clip lists
//
// The show and its controller modules (library vesk_show): the root object, the eight modules with the calls
// the show makes of them, their sections of the show XML, and the show's ties to media tasks and DMX fixtures
//   show_interface.h ........... show_interface: the root of the show; module events, update masks, seek, pause
//                                cues, media-task notifications, the modules' XML sections
//   show_controller.h .......... show_controller: the eight modules in construction order
//   show_controller_module.h ... show_controller_module: type id, show data, the callback to the show
//   show_update_event.h ........ show_update_event and the records its kinds carry; the module type ids
//   show_ui_ids.h .............. the show's UI item ids: base 20000000 and the panels' offsets
//   layer_interface.h .......... layer_interface (type 2): the clip and layer panels
//   time_line.h ................ time_line (type 1): the time line's update for a new time, current region
//   time_code_interface.h ...... time_code_interface (type 4): decoders per input, <time_code_interface_v2>
//   time_code_data.h ........... time_code_data: the show's time-code inputs by id
//   ltc_decoder.h .............. ltc_decoder: LTC from audio; null until the audio devices install theirs
//   media_file_interface.h ..... media_file_interface (type 3): the "File Manager", <mfi>
//   rendering_interface.h ...... rendering_interface (type 0): render-to-file settings, <rendering_interface>
//   keyframe_editor.h .......... keyframe_editor (type 5): views that follow the time line's range
//   preview_window_manager.h ... preview_window_manager (type 7): preview windows, <pwm> and older <canvas>
//   fx_graph_interface.h ....... fx_graph_interface (type 9): the show's effect graphs
//   show_xml_sections.h ........ <time_region> and the playlist interface's <media_playlist_interface>
//   show_outside_services.h .... graph, cue, input-device, session and scene lookups; null until installed
//   control_type_factory.h ..... control_type_factory: DMX control types by category (one-at-a-time hash)
//   dmx_manager.h .............. dmx_manager: the factory and fixture controls (none until DMX is installed)
//   fixture_values.h ........... apply_fixture_values: a fixture's controls drive its linked clip
//
// The show document (library vesk_show)
//   show_xml.h ................. <show_interface>: the whole show read whole or not at all, written in one pass
//   sequence_xml.h ............. <ssd> (a sequence) and <sequence> (a sub-sequence) with their layers
//
// Undo, export and import of sequences (library vesk_show)
//   show_undo_actions.h ........ show_edit_undo: the time line's sequence edits and added layers, recorded and
//                                replayed as "modify_sub_sequences_action" and "add_layer_action" texts; the
//                                replay of the keyframe editor's and preview windows' clip save actions
//   sequence_export.h .......... export_sequence / import_sequences: ".seq" files, imported with fresh ids

#include "vesk/show/alpha_transfer_settings.h"
#include "vesk/show/audio_playback_settings.h"
#include "vesk/show/clip_dependencies.h"
#include "vesk/show/clip_mappings.h"
#include "vesk/show/color_correction_interface.h"
#include "vesk/show/composer.h"
#include "vesk/show/composition_settings.h"
#include "vesk/show/composition_time.h"
#include "vesk/show/container_keyframe.h"
#include "vesk/show/container_state.h"
#include "vesk/show/control_type_factory.h"
#include "vesk/show/dmx_manager.h"
#include "vesk/show/fixture_values.h"
#include "vesk/show/free_run_clock.h"
#include "vesk/show/fx_graph_interface.h"
#include "vesk/show/fx_graph_source.h"
#include "vesk/show/keyframe.h"
#include "vesk/show/keyframe_editor.h"
#include "vesk/show/keyframe_parameter.h"
#include "vesk/show/keyframe_parameter_table.h"
#include "vesk/show/layer.h"
#include "vesk/show/layer_container.h"
#include "vesk/show/layer_container_xml.h"
#include "vesk/show/layer_editing.h"
#include "vesk/show/layer_interface.h"
#include "vesk/show/layer_parameters.h"
#include "vesk/show/layer_proxy.h"
#include "vesk/show/layer_xml.h"
#include "vesk/show/ltc_decoder.h"
#include "vesk/show/media_file_interface.h"
#include "vesk/show/network_time_sync.h"
#include "vesk/show/particle_system_settings.h"
#include "vesk/show/player.h"
#include "vesk/show/preview_window_manager.h"
#include "vesk/show/rendering_interface.h"
#include "vesk/show/sequence.h"
#include "vesk/show/sequence_export.h"
#include "vesk/show/sequence_interface.h"
#include "vesk/show/sequence_management.h"
#include "vesk/show/sequence_proxy.h"
#include "vesk/show/sequence_xml.h"
#include "vesk/show/shadow_engine.h"
#include "vesk/show/shadow_session_settings.h"
#include "vesk/show/show_controller.h"
#include "vesk/show/show_controller_module.h"
#include "vesk/show/show_data.h"
#include "vesk/show/show_ids.h"
#include "vesk/show/show_interface.h"
#include "vesk/show/show_outside_services.h"
#include "vesk/show/show_ui_ids.h"
#include "vesk/show/show_undo_actions.h"
#include "vesk/show/show_update_event.h"
#include "vesk/show/show_xml.h"
#include "vesk/show/show_xml_sections.h"
#include "vesk/show/stack_fx.h"
#include "vesk/show/sub_sequence.h"
#include "vesk/show/sub_sequence_proxy.h"
#include "vesk/show/time_code_data.h"
#include "vesk/show/time_code_interface.h"
#include "vesk/show/time_engine/time_engine.h"
#include "vesk/show/time_line.h"
#include "vesk/show/time_region.h"

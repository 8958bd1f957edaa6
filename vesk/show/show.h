#pragma once

// The show component: the show, its timeline and layers arrive later; its clock is here already.
//
// Library vesk_time_engine, in time_engine/ (above vesk_core and vesk_clock only, so that exposed parameters
// and graph modules can own a show clock without the show)
//   time_engine.h .............. time_engine: the show clock; an anchor and a play speed, the current time on
//                                demand, frame-locked elapsed time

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

#include "vesk/show/time_engine/time_engine.h"

#pragma once

// The mapping component: how device inputs (MIDI, OSC, DMX, network, keyboard) reach the exposed parameters
// of mappable objects (namespace vesk::mapping; the mapping manager arrives later).
//
//   external_event_data.h ...... external_event_data: the parameters by id a mappable object hands to the
//                                mapping manager, with typed lookups

#include "vesk/mapping/external_event_data.h"

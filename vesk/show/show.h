#pragma once

// The show component: the show, its timeline and layers arrive later; its clock is here already.
//
// Library vesk_time_engine, in time_engine/ (above vesk_core and vesk_clock only, so that exposed parameters
// and graph modules can own a show clock without the show)
//   time_engine.h .............. time_engine: the show clock; an anchor and a play speed, the current time on
//                                demand, frame-locked elapsed time

#include "vesk/show/time_engine/time_engine.h"

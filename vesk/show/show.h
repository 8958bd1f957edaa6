#pragma once

// The show component: the show, its timeline and layers arrive later; its clock is here already.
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

#include "vesk/show/composition_time.h"
#include "vesk/show/free_run_clock.h"
#include "vesk/show/network_time_sync.h"
#include "vesk/show/time_engine/time_engine.h"

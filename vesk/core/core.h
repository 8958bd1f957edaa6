#pragma once

// The engine's core: the single-file components every other one may use (namespace vesk).
//
// Library vesk_core (above vesk_clock only)
//   assert.h ................... VESK_ASSERT (reports, never stops), VESK_LOG_ONCE, VESK_LOG_EVERY, the system
//                                layer's report handlers
//   log_entry.h ................ log_level and log_entry: one accepted message
//   log_stream.h ............... log_stream, log_module, log_end: the per-thread message streams of the log call
//   log_manager.h .............. log_manager: the one log call, the log files, forwarding to the cluster's
//                                log clients
//   config_singleton.h ......... config_singleton: the process-wide settings, menu switches, GL options and
//                                their <config_singleton> section
//   directory_manager.h ........ directory_manager: the well-known folders of the program and project by id
//   string_utils.h ............. splitting, number texts, lower case, hashes, names, paths, escapes, MD5
//   xml_stream.h ............... xml_stream: the in-memory tree of tagged text, its reader and writer
//   xml_utils.h ................ the tagged-value convention of persistent text; xml_reader
//   undo_action.h .............. undo_action: one recorded edit with its revert and repeat trees
//   undo_manager.h ............. undoable_object, undo_manager: the program's undo and redo stacks
//   observer.h ................. observable, observer, base_notification: subjects by name
//   observer_manager.h ......... observer_manager: the registry of observers and the deliveries
//   observer_single_thread.h ... single_thread_observer: an observer that queues for its owner's thread
//   signal.h ................... signal<void(Args...)>: a typed callback list with connection tokens
//   singleton.h ................ singleton<T>: one object per process, destroyed by the shutdown in order
//   noncopyable.h .............. noncopyable: base of the classes that exist once
//   bit_field.h ................ bit_field<T>: flags packed into one word
//   thread_annotations.h ....... VESK_GUARDED_BY, VESK_REQUIRES and an annotated mutex: lock rules that clang checks
//
// Library vesk_auto_parameter, in auto_parameter/ (above timing, math and the show's time engine)
//   auto_parameter.h ........... auto_parameter and its visitors: one exposed, automatable value
//   auto_parameter_scalar.h .... bool, button, int, float and text parameters
//   auto_parameter_vector.h .... float2, float3, float4 and colour-picker parameters
//   auto_parameter_choice.h .... selection and media-selection parameters
//   auto_parameter_particle.h .. particle condition and interpolation parameters
//   auto_parameter_time.h ...... auto_parameter_time: a time transport owning its show clock
//   auto_parameter_io.h ........ the token reading and writing the parameter kinds share
//   exposable.h ................ exposable: an object that owns parameters and tells a listener of changes
//
// Library vesk_core_ui, in ui/ (above the UI toolkit)
//   log_window.h ............... log_window: the Logs window and its Connected Servers panel, read from the
//                                log manager
//   advanced_options_panel.h ... advanced_options_panel: the panel of the configuration's typed settings
//   undo_stack_panel.h ......... undo_stack_panel: the window that lists the undo and redo stacks

#include "vesk/core/assert.h"
#include "vesk/core/bit_field.h"
#include "vesk/core/config_singleton.h"
#include "vesk/core/directory_manager.h"
#include "vesk/core/log_entry.h"
#include "vesk/core/log_manager.h"
#include "vesk/core/log_stream.h"
#include "vesk/core/noncopyable.h"
#include "vesk/core/observer.h"
#include "vesk/core/observer_manager.h"
#include "vesk/core/observer_single_thread.h"
#include "vesk/core/signal.h"
#include "vesk/core/singleton.h"
#include "vesk/core/string_utils.h"
#include "vesk/core/thread_annotations.h"
#include "vesk/core/undo_action.h"
#include "vesk/core/undo_manager.h"
#include "vesk/core/xml_stream.h"
#include "vesk/core/xml_utils.h"

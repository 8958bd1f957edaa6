#pragma once

// The system component: how the program uses files, folders and the operating system.
//   system_tools.h        folders and files: create, list, copy, move, remove, measure (POSIX paths, "/")
//   file_structure.h      one node of a folder listing (file, folder, network share)
//   xdg_user_dirs.h       the home folder and the XDG user folders (desktop, documents, pictures, downloads)
//   path_tools.h          small path functions; stored Windows paths read through from_windows_path
//   file_stream_base.h    binary reader and writer interfaces for bulk media I/O
//   file_stream.h         their implementation: whole reads at any offset, direct I/O on the cluster grid
//   shared_memory_file.h  named memory shared with another local process, behind a named lock
//   compression.h         zlib: compress a stream, CRC-32, unpack packed texts
//   atomic_file_writer.h  saving without a half-written file (temporary file, fsync, rename)
//   zip_archive.h         ZIP export of a project folder, written atomically
//   secret_store.h        small secrets sealed with the cluster's shared key file ("sv1:" + base64)
//   file_sequence_info.h  the description of an image sequence and its ".seq" tagged text
//   file_sequence.h       recognising numbered image runs among files
//   os_tools.h            system figures, composition, keyboard state, registry writes
//   os_window_system.h    what the cursor, keyboard and display tools ask of the window layer
//   os_cursor_manager.h   mouse cursor tools
//   os_display_layout.h   displays split into side-by-side screens
//   registry_store.h      the design's registry as an XML key store in the user's configuration folder
//   event_log.h           the system event log (syslog)
//   instance_guard.h      the single-instance guard (a lock file)
//   process_restart.h     restart after a fatal error through the restart launcher

#include "vesk/system/atomic_file_writer.h"
#include "vesk/system/compression.h"
#include "vesk/system/event_log.h"
#include "vesk/system/file_sequence.h"
#include "vesk/system/file_sequence_info.h"
#include "vesk/system/file_stream.h"
#include "vesk/system/file_structure.h"
#include "vesk/system/instance_guard.h"
#include "vesk/system/os_cursor_manager.h"
#include "vesk/system/os_display_layout.h"
#include "vesk/system/os_tools.h"
#include "vesk/system/os_window_system.h"
#include "vesk/system/path_tools.h"
#include "vesk/system/process_restart.h"
#include "vesk/system/registry_store.h"
#include "vesk/system/secret_store.h"
#include "vesk/system/shared_memory_file.h"
#include "vesk/system/system_tools.h"
#include "vesk/system/xdg_user_dirs.h"
#include "vesk/system/zip_archive.h"

#pragma once

// File streams: the reader and writer interfaces and their implementation on this platform.
//   ifile_stream_base / ofile_stream_base   the interfaces (file_stream_base.h)
//   ifile_stream                            reader: whole reads at any offset, optionally direct I/O
//   ofile_stream                            writer: asynchronous, write-combining, cluster-padded
//   system_tools::open_file                 a C file, its failure logged

#include "vesk/system/file_stream_base.h"
#include "vesk/system/linux/file_stream_linux_impl.h"

#include <cstdio>
#include <string>

namespace vesk::system::system_tools {

// Opens a C file (mode as for fopen); on failure logs an ERROR naming the file and the error, and
// returns null. The caller closes the file.
std::FILE* open_file(const std::string& path, const std::string& mode);

} // namespace vesk::system::system_tools

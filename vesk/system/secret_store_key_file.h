#pragma once

// The key file of the secret store, platform part (linux/secret_store_key_file_linux.cpp): where it lives and
// how it is read or made. Internal to vesk_system.
//
// Threads: the secret store calls it under its own mutex.

#include <cstddef>
#include <functional>
#include <string>

namespace vesk::system::secret_store_key_file {

// $XDG_CONFIG_HOME/vesk/secret.key (an absolute XDG_CONFIG_HOME only), else $HOME/.config/vesk/secret.key.
std::string default_path();

// Reads exactly size bytes from the file at path into key. A missing file is made first: the folder (mode
// 0700 when new), then the key from make_key written to a temporary file of mode 0600 that is linked to
// path only when nothing is there yet, so two programs starting at once end with one key. False with
// error set when the file cannot be read or made or has another size.
bool load_or_create(const std::string& path, unsigned char* key, size_t size,
                    const std::function<void(unsigned char*, size_t)>& make_key, std::string& error);

} // namespace vesk::system::secret_store_key_file

#pragma once

// Small secrets kept in files (a clip's password, later device logins) are sealed with one key that every
// server of a cluster shares, so a show saved on one server opens on the others.
//
// Sealed form: one line "sv1:" + base64 (standard alphabet, padded) of a 24-byte nonce followed by the
// libsodium crypto_secretbox (XSalsa20-Poly1305) of the value. The version prefix says how to open it; a
// text without a known prefix is not a sealed value.
//
// Key file: 32 random bytes in the user's configuration folder ($XDG_CONFIG_HOME/vesk/secret.key, else
// ~/.config/vesk/secret.key), mode 0600, made on first use when it is missing. A cluster's servers share it:
// copy it to the same place on each server (README, "Secret key"); it is never sent over the network.
//
// Nothing here logs a value, sealed or open. Failures are logged once per kind and answered empty.
//
// Threads: any; the key is loaded once under a mutex.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vesk::system {

class secret_store {
public:
    static constexpr std::string_view version_prefix = "sv1:";
    static constexpr size_t key_size = 32;
    static constexpr size_t max_sealed_size = 64 * 1024; // longer texts are refused without decoding

    // The store of the program, on the key file of the user's configuration folder.
    static secret_store& instance();
    // A store on another key file (tests, tools).
    explicit secret_store(std::string key_path);

    const std::string& key_path() const { return key_path_; }
    static std::string default_key_path();

    // The sealed line; empty when the key cannot be loaded or made (logged, naming the key file).
    std::string seal(std::string_view value);
    // The value; nothing when the text is not sealed under this key or damaged, or the key cannot be loaded.
    std::optional<std::string> open(std::string_view sealed);

    // True when the text starts with a version prefix "sv" digits ":", known or not, so a value from a newer
    // version is never taken for a plain one.
    static bool looks_sealed(std::string_view text);

private:
    bool load_key();

    std::string key_path_;
    std::mutex mutex_;
    bool key_loaded_ = false;
    bool key_failed_ = false;
    unsigned char key_[key_size] = {};
};

} // namespace vesk::system

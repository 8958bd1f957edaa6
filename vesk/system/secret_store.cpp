#include "vesk/system/secret_store.h"

#include "vesk/core/log_stream.h"
#include "vesk/system/secret_store_key_file.h"

#include <sodium.h>

#include <cctype>
#include <vector>

namespace vesk::system {

namespace {

bool secret_store_sodium_ready()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

secret_store& secret_store::instance()
{
    static secret_store store(default_key_path());
    return store;
}

secret_store::secret_store(std::string key_path) : key_path_(std::move(key_path)) {}

std::string secret_store::default_key_path()
{
    return secret_store_key_file::default_path();
}

bool secret_store::looks_sealed(std::string_view text)
{
    if (text.size() < 4 || text[0] != 's' || text[1] != 'v')
        return false;
    size_t i = 2;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i;
    return i > 2 && i < text.size() && text[i] == ':';
}

bool secret_store::load_key()
{
    if (key_loaded_)
        return true;
    if (key_failed_)
        return false;
    if (!secret_store_sodium_ready()) {
        key_failed_ = true;
        log_error << log_module("system")
                  << "The secret store cannot start libsodium; passwords kept in shows cannot be sealed or opened. "
                     "Check the libsodium installation."
                  << log_end();
        return false;
    }
    std::string error;
    const auto make_key = [](unsigned char* bytes, size_t size) { randombytes_buf(bytes, size); };
    if (!secret_store_key_file::load_or_create(key_path_, key_, key_size, make_key, error)) {
        key_failed_ = true;
        log_error << log_module("system") << "The secret key file " << key_path_ << " cannot be used: " << error
                  << ". Passwords kept in shows are neither sealed nor opened until it is mended (copy the key "
                     "file of the cluster there, mode 0600)."
                  << log_end();
        return false;
    }
    key_loaded_ = true;
    return true;
}

std::string secret_store::seal(std::string_view value)
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (!load_key())
        return {};
    std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + value.size());
    unsigned char* nonce = box.data();
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(box.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(value.data()), value.size(), nonce, key_);
    std::string text(sodium_base64_encoded_len(box.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), box.data(), box.size(), sodium_base64_VARIANT_ORIGINAL);
    text.resize(std::char_traits<char>::length(text.c_str()));
    return std::string(version_prefix) + text;
}

std::optional<std::string> secret_store::open(std::string_view sealed)
{
    if (sealed.substr(0, version_prefix.size()) != version_prefix || sealed.size() > max_sealed_size)
        return std::nullopt;
    std::lock_guard<std::mutex> guard(mutex_);
    if (!load_key())
        return std::nullopt;
    const std::string_view text = sealed.substr(version_prefix.size());
    std::vector<unsigned char> box(text.size() / 4 * 3 + 3);
    size_t box_size = 0;
    const char* end = nullptr;
    if (sodium_base642bin(box.data(), box.size(), text.data(), text.size(), nullptr, &box_size, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size() || box_size < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return std::nullopt;
    const size_t value_size = box_size - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES;
    std::string value(value_size, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(value.data()),
                                   box.data() + crypto_secretbox_NONCEBYTES, box_size - crypto_secretbox_NONCEBYTES,
                                   box.data(), key_) != 0)
        return std::nullopt;
    return value;
}

} // namespace vesk::system

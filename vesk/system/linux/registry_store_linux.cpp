// The registry key store on Linux: one XML file, replaced whole on every write under a lock file.
#include "vesk/system/registry_store.h"

#include "vesk/system/atomic_file_writer.h"

#include "vesk/core/log_stream.h"
#include "vesk/system/path_text.h"
#include "vesk/system/system_tools.h"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk::system {

namespace registry_store_detail {

struct stored_value {
    std::string name;
    std::string type; // "string" or "dword"
    std::string data;
};

struct stored_key {
    registry_root root = registry_root::none;
    std::string name;
    std::vector<stored_value> values;
};

std::mutex& store_mutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& configured_path()
{
    static std::string path;
    return path;
}

// The store's file; the caller holds store_mutex().
std::string current_file_path()
{
    return configured_path().empty() ? registry_store::default_file_path() : configured_path();
}

// Keys compare without case and without separators at their ends.
std::string normalised_key(const std::string& key)
{
    size_t begin = 0;
    size_t end = key.size();
    while (begin < end && key[begin] == '\\')
        ++begin;
    while (end > begin && key[end - 1] == '\\')
        --end;
    return path_text::to_lower(key.substr(begin, end - begin));
}

registry_root root_from_name(const std::string& name)
{
    if (name == "HKEY_LOCAL_MACHINE")
        return registry_root::local_machine;
    if (name == "HKEY_CURRENT_USER")
        return registry_root::current_user;
    return registry_root::none;
}

// Holds the store's lock file for one read or one read-modify-write, across processes.
class file_lock {
public:
    file_lock(const std::string& store_path, bool exclusive)
    {
        fd_ = ::open((store_path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            while (::flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
            }
        }
    }
    ~file_lock()
    {
        if (fd_ >= 0)
            ::close(fd_); // closing releases the lock
    }
    file_lock(const file_lock&) = delete;
    file_lock& operator=(const file_lock&) = delete;

private:
    int fd_ = -1;
};

// Reads the whole store. A missing file is an empty store; a file that cannot be parsed gives false.
bool load(const std::string& path, std::vector<stored_key>& keys)
{
    keys.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return true;
    boost::property_tree::ptree tree;
    try {
        boost::property_tree::read_xml(in, tree);
    } catch (const std::exception& error) {
        log_error << log_module("system") << "registry store " << path << " cannot be read (" << error.what()
                  << "): fix or remove the file; it is left unchanged" << log_end();
        return false;
    }
    const auto registry = tree.get_child_optional("registry");
    if (!registry)
        return true;
    for (const auto& [tag, key_node] : *registry) {
        if (tag != "key")
            continue;
        stored_key key;
        key.root = root_from_name(key_node.get("<xmlattr>.root", ""));
        key.name = key_node.get("<xmlattr>.name", "");
        if (key.root == registry_root::none || key.name.empty())
            continue;
        for (const auto& [value_tag, value_node] : key_node) {
            if (value_tag != "value")
                continue;
            stored_value value;
            value.name = value_node.get("<xmlattr>.name", "");
            value.type = value_node.get("<xmlattr>.type", "string");
            value.data = value_node.data();
            key.values.push_back(std::move(value));
        }
        keys.push_back(std::move(key));
    }
    return true;
}

// Replaces the store with the given keys: a temporary file, flushed to disk, renamed over the old one.
bool save(const std::string& path, const std::vector<stored_key>& keys)
{
    boost::property_tree::ptree registry;
    for (const auto& key : keys) {
        boost::property_tree::ptree key_node;
        key_node.put("<xmlattr>.root", registry_store::root_name(key.root));
        key_node.put("<xmlattr>.name", key.name);
        for (const auto& value : key.values) {
            boost::property_tree::ptree value_node(value.data);
            value_node.put("<xmlattr>.name", value.name);
            value_node.put("<xmlattr>.type", value.type);
            key_node.add_child("value", value_node);
        }
        registry.add_child("key", key_node);
    }
    boost::property_tree::ptree tree;
    tree.add_child("registry", registry);
    std::ostringstream text;
    boost::property_tree::write_xml(text, tree, boost::property_tree::xml_writer_make_settings<std::string>(' ', 2));

    // The store may hold paths and names of the user's: only the owner reads it.
    atomic_file_writer writer(path);
    writer.set_new_file_mode(0600);
    const std::string content = text.str();
    bool ok = writer.open() && std::fwrite(content.data(), 1, content.size(), writer.file()) == content.size();
    ok = ok && writer.commit();
    if (!ok) {
        log_error << log_module("system") << "registry store " << path << " cannot be written (" << writer.error()
                  << "): check that its folder is writable" << log_end();
    }
    return ok;
}

stored_key* find_key(std::vector<stored_key>& keys, registry_root root, const std::string& key)
{
    const std::string wanted = normalised_key(key);
    for (auto& stored : keys) {
        if (stored.root == root && normalised_key(stored.name) == wanted)
            return &stored;
    }
    return nullptr;
}

bool write_value(registry_root root, const std::string& key, const std::string& name, const std::string& type,
                 const std::string& data)
{
    if (root == registry_root::none || normalised_key(key).empty())
        return false;
    std::lock_guard<std::mutex> guard(store_mutex());
    const std::string path = current_file_path();
    if (!system_tools::directory_exists(path_text::get_parent_path(path)))
        return false; // no store yet, so no key
    file_lock lock(path, true);
    std::vector<stored_key> keys;
    if (!load(path, keys))
        return false;
    stored_key* stored = find_key(keys, root, key);
    if (stored == nullptr)
        return false;
    bool replaced = false;
    for (auto& value : stored->values) {
        if (path_text::equals_ignore_case(value.name, name)) {
            value.type = type;
            value.data = data;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        stored->values.push_back({name, type, data});
    return save(path, keys);
}

std::optional<stored_value> read_value(registry_root root, const std::string& key, const std::string& name)
{
    std::lock_guard<std::mutex> guard(store_mutex());
    const std::string path = current_file_path();
    if (!system_tools::file_exists(path))
        return std::nullopt;
    file_lock lock(path, false);
    std::vector<stored_key> keys;
    if (!load(path, keys))
        return std::nullopt;
    const stored_key* stored = find_key(keys, root, key);
    if (stored == nullptr)
        return std::nullopt;
    for (const auto& value : stored->values) {
        if (path_text::equals_ignore_case(value.name, name))
            return value;
    }
    return std::nullopt;
}

} // namespace registry_store_detail

std::string registry_store::default_file_path()
{
    const char* config_home = std::getenv("XDG_CONFIG_HOME");
    if (config_home != nullptr && config_home[0] == '/')
        return path_text::make_path(path_text::make_path(config_home, "vesk"), "registry.xml");
    const char* home = std::getenv("HOME");
    const std::string base = home != nullptr && home[0] == '/' ? std::string(home) : std::string("/tmp");
    return path_text::make_path(path_text::make_path(base, ".config/vesk"), "registry.xml");
}

std::string registry_store::file_path()
{
    std::lock_guard<std::mutex> guard(registry_store_detail::store_mutex());
    return registry_store_detail::current_file_path();
}

void registry_store::set_file_path(const std::string& path)
{
    std::lock_guard<std::mutex> guard(registry_store_detail::store_mutex());
    registry_store_detail::configured_path() = path;
}

std::string registry_store::root_name(registry_root root)
{
    switch (root) {
    case registry_root::local_machine: return "HKEY_LOCAL_MACHINE";
    case registry_root::current_user: return "HKEY_CURRENT_USER";
    default: return std::string();
    }
}

bool registry_store::key_exists(registry_root root, const std::string& key)
{
    std::lock_guard<std::mutex> guard(registry_store_detail::store_mutex());
    const std::string path = registry_store_detail::current_file_path();
    const std::string wanted = registry_store_detail::normalised_key(key);
    if (wanted.empty() || !system_tools::file_exists(path))
        return false;
    registry_store_detail::file_lock lock(path, false);
    std::vector<registry_store_detail::stored_key> keys;
    if (!registry_store_detail::load(path, keys))
        return false;
    for (const auto& stored : keys) {
        const std::string name = registry_store_detail::normalised_key(stored.name);
        if (stored.root == root &&
            (name == wanted || (name.size() > wanted.size() && name.compare(0, wanted.size(), wanted) == 0 &&
                                name[wanted.size()] == '\\')))
            return true;
    }
    return false;
}

bool registry_store::create_key(registry_root root, const std::string& key)
{
    if (root == registry_root::none || registry_store_detail::normalised_key(key).empty())
        return false;
    std::lock_guard<std::mutex> guard(registry_store_detail::store_mutex());
    const std::string path = registry_store_detail::current_file_path();
    const std::string folder = path_text::get_parent_path(path);
    if (system_tools::create_directory(folder, true).code == make_directory_result::failed) {
        log_error << log_module("system") << "registry store folder " << folder
                  << " cannot be created: check the permissions of the configuration folder" << log_end();
        return false;
    }
    registry_store_detail::file_lock lock(path, true);
    std::vector<registry_store_detail::stored_key> keys;
    if (!registry_store_detail::load(path, keys))
        return false;
    if (registry_store_detail::find_key(keys, root, key) != nullptr)
        return true;
    keys.push_back({root, key, {}});
    return registry_store_detail::save(path, keys);
}

bool registry_store::write_dword(registry_root root, const std::string& key, const std::string& name, uint32_t value)
{
    return registry_store_detail::write_value(root, key, name, "dword", std::to_string(value));
}

bool registry_store::write_string(registry_root root, const std::string& key, const std::string& name,
                                  const std::string& text)
{
    return registry_store_detail::write_value(root, key, name, "string", text);
}

std::optional<uint32_t> registry_store::read_dword(registry_root root, const std::string& key, const std::string& name)
{
    const auto value = registry_store_detail::read_value(root, key, name);
    if (!value || value->type != "dword")
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const unsigned long long number = std::strtoull(value->data.c_str(), &end, 10);
    if (errno != 0 || end == value->data.c_str() || *end != '\0' || number > 0xFFFFFFFFULL)
        return std::nullopt;
    return static_cast<uint32_t>(number);
}

std::optional<std::string> registry_store::read_string(registry_root root, const std::string& key,
                                                       const std::string& name)
{
    const auto value = registry_store_detail::read_value(root, key, name);
    if (!value || value->type != "string")
        return std::nullopt;
    return value->data;
}

} // namespace vesk::system

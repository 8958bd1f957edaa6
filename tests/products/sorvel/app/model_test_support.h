#pragma once

// What the product model's tests share: a model of its own on the loopback (every port chosen by the system,
// no cluster settings file, a private key store), a clock the test moves, and counting of log lines.

#include "products/sorvel/app/sorvel_model.h"
#include "tests/support/test_support.h"

#include "vesk/core/directory_manager.h"
#include "vesk/core/log_manager.h"
#include "vesk/system/registry_store.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace sorvel::model_test {

// A millisecond clock that moves only when told (readable from any thread).
class manual_clock {
public:
    explicit manual_clock(uint64_t start_ms = 1000000) : now_(start_ms) {}
    uint64_t now() const { return now_.load(); }
    void advance(uint64_t ms) { now_ += ms; }
    std::function<uint64_t()> function()
    {
        return [this] { return now_.load(); };
    }
    std::function<int64_t()> signed_function()
    {
        return [this] { return int64_t(now_.load()); };
    }

private:
    std::atomic<uint64_t> now_;
};

// Settings of a model that listens only on the loopback and on ports of its own.
inline sorvel_model_settings loopback_model_settings(const std::string& host_name = "model-test")
{
    sorvel_model_settings settings;
    auto& cluster = settings.cluster;
    cluster.network_id = 0; // the loopback adapter
    cluster.host_name = host_name;
    cluster.cluster_udp_port = 0;
    cluster.tcp_port = 0;
    cluster.first_tcp_port = 0;
    cluster.show_control_port = 0;
    cluster.hovrane_port = 0;
    cluster.use_config_file = false;
    cluster.cycle_period_ms = 20;
    cluster.log_host_period_ms = 50;
    settings.remote_port = 0;
    settings.network_log_port = 0;
    return settings;
}

// What the start-up gives the model before it exists, private to the test: a key store (the model reads
// "CurrentProject" from it) and the well-known folders the model and the media set-up use.
class private_environment {
public:
    private_environment()
    {
        vesk::system::registry_store::set_file_path(dir_.file("registry.xml"));
        auto* folders = vesk::directory_manager::instance();
        for (const uint32_t id :
             {vesk::skins_directory, vesk::fonts_directory, vesk::content_directory, vesk::config_directory})
            folders->set_directory(id, dir_.path().string() + "/");
    }
    ~private_environment() { vesk::system::registry_store::set_file_path(""); }
    const vesk::test::temp_dir& dir() const { return dir_; }

private:
    vesk::test::temp_dir dir_;
};

// Entries logged from now on, and how many hold a text.
inline int64_t next_log_id()
{
    const auto all = vesk::log_manager::instance()->messages();
    return all.empty() ? 0 : all.back().id + 1;
}

inline int count_log(const std::string& piece, int64_t since, int32_t level = -1)
{
    int count = 0;
    for (const auto& entry : vesk::log_manager::instance()->messages())
        if (entry.id >= since && entry.text.find(piece) != std::string::npos && (level < 0 || entry.level == level))
            ++count;
    return count;
}

} // namespace sorvel::model_test

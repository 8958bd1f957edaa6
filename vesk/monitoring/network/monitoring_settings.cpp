#include "vesk/monitoring/network/monitoring_settings.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/monitoring/linux/monitoring_file.h"
#include "vesk/monitoring/monitoring_folder.h"
#include "vesk/socket/network_adapter_manager.h"
#include "vesk/socket/socket_layer.h"

#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>

namespace vesk::monitoring {

namespace monitoring_settings_detail {
constexpr const char* end_tag = "</monitoring>";

// A value that does not read fails the stream and leaves the setting as it was.
template <class T>
void read_into(std::istream& in, T& target)
{
    T value{};
    if (in >> value)
        target = value;
}
} // namespace monitoring_settings_detail

monitoring_settings_values monitoring_settings::get() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return values_;
}

void monitoring_settings::set(const monitoring_settings_values& values)
{
    std::lock_guard<std::mutex> lock(mutex_);
    values_ = values;
}

void monitoring_settings::write(std::ostream& out) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    out << "<client_send_port>\n"
        << values_.client_send_port << "\n</client_send_port>\n"
        << "<server_send_port>\n"
        << values_.server_send_port << "\n</server_send_port>\n"
        << "<multicast_address>\n"
        << values_.multicast_address << "\n</multicast_address>\n"
        << "<local_address>\n"
        << values_.local_address << "\n</local_address>\n";
}

void monitoring_settings::read(std::istream& in)
{
    std::string token;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        while (in && token != monitoring_settings_detail::end_tag) {
            if (!(in >> token))
                break;
            if (token == "<client_send_port>")
                monitoring_settings_detail::read_into(in, values_.client_send_port);
            else if (token == "<server_send_port>")
                monitoring_settings_detail::read_into(in, values_.server_send_port);
            else if (token == "<multicast_address>")
                monitoring_settings_detail::read_into(in, values_.multicast_address);
            else if (token == "<local_address>")
                monitoring_settings_detail::read_into(in, values_.local_address);
        }
    }
    assert_check(token == monitoring_settings_detail::end_tag, "token == ::std::string( PROP_END_MONITORING )",
                 __FILE__, __LINE__, nullptr);
    validate_adapter();
}

void monitoring_settings::validate_adapter()
{
    std::lock_guard<std::mutex> lock(mutex_);
    socket::network_adapter_manager* adapters = socket::network_adapter_manager::instance();
    socket::network_adapter adapter;
    if (adapters->find_adapter(values_.local_address, adapter) || adapters->get_first_non_loopback(adapter) ||
        adapters->get_default_adapter(adapter))
        values_.local_address = adapter.network_id;
}

std::string monitoring_settings::default_file_path()
{
    const std::string folder = get_monitoring_folder();
    if (folder.empty())
        return folder;
    return (folder.back() == '/' ? folder : folder + '/') + file_name;
}

bool monitoring_settings::save_file(const std::string& path) const
{
    std::ostringstream text;
    text << "<monitoring>\n";
    write(text);
    text << "\n" << monitoring_settings_detail::end_tag << "\n";
    std::string error;
    if (path.empty() || !write_file_replacing(path, text.str(), error)) {
        log_error << log_module("monitoring") << "Cannot save the monitoring settings to \"" << path
                  << "\": " << (path.empty() ? std::string("no file name") : error)
                  << ". Check that the monitoring folder exists and is writable." << log_end();
        return false;
    }
    return true;
}

bool monitoring_settings::load_file(const std::string& path)
{
    std::ifstream in(path);
    if (!in) {
        log_error << log_module("monitoring") << "Cannot open the monitoring settings file \"" << path
                  << "\". Choose an existing file saved by the monitoring view." << log_end();
        return false;
    }
    read(in);
    return true;
}

std::ostream& operator<<(std::ostream& out, const monitoring_settings& settings)
{
    settings.write(out);
    return out;
}

std::istream& operator>>(std::istream& in, monitoring_settings& settings)
{
    settings.read(in);
    return in;
}

bool is_multicast_group(const std::string& address)
{
    const uint32_t value = socket::ip_to_uint(address);
    return (value >> 28) == 0xE;
}

} // namespace vesk::monitoring

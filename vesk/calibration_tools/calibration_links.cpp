// The registrations of the services that other components lend to the calibration interfaces.
#include "vesk/calibration_tools/fixture_data_source.h"
#include "vesk/calibration_tools/single_view_solver.h"

#include <mutex>

namespace vesk::calibration_tools {

namespace calibration_links_detail {

template <class T>
struct registration {
    std::mutex mutex;
    std::shared_ptr<T> value;

    std::shared_ptr<T> get()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return value;
    }
    void set(std::shared_ptr<T> replacement)
    {
        std::lock_guard<std::mutex> lock(mutex);
        value = std::move(replacement);
    }
};

template <class T>
registration<T>& registry()
{
    static registration<T> instance;
    return instance;
}

} // namespace calibration_links_detail

std::shared_ptr<fixture_data_source> fixture_data_source::instance()
{
    return calibration_links_detail::registry<fixture_data_source>().get();
}

void fixture_data_source::set_instance(std::shared_ptr<fixture_data_source> source)
{
    calibration_links_detail::registry<fixture_data_source>().set(std::move(source));
}

std::shared_ptr<single_view_solver> single_view_solver::instance()
{
    return calibration_links_detail::registry<single_view_solver>().get();
}

void single_view_solver::set_instance(std::shared_ptr<single_view_solver> solver)
{
    calibration_links_detail::registry<single_view_solver>().set(std::move(solver));
}

} // namespace vesk::calibration_tools

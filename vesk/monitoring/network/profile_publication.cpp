#include "vesk/monitoring/network/profile_publication.h"

#include "vesk/monitoring/network/profile_publication_clock.h"
#include "vesk/monitoring/network/profiler_client.h"
#include "vesk/monitoring/network/profiler_server.h"
#include "vesk/monitoring/profiler_repository_v2.h"

namespace vesk::monitoring {

profile_publication::profile_publication(std::shared_ptr<profiler_repository_v2> repository)
    : repository_(std::move(repository)), server_(std::make_shared<profiler_server>(repository_)),
      client_(std::make_shared<profiler_client>()), clock_(std::make_unique<publication_clock>(*repository_, *server_))
{
    repository_->set_publication_clock(clock_.get());
}

profile_publication::~profile_publication()
{
    server_->set_enabled(false);
    client_->set_enabled(false);
    repository_->set_publication_clock(nullptr);
    clock_->stop();
}

void profile_publication::set_enabled(bool on)
{
    server_->set_enabled(on);
    client_->set_enabled(on);
}

} // namespace vesk::monitoring

#pragma once

#include "vesk/core/noncopyable.h"

#include <memory>

namespace vesk::monitoring {

class profiler_client;
class profiler_repository_v2;
class profiler_server;
class publication_clock;

// The network side of version 2's repository, made together: the profile server (publishing this process's
// profiles), the profile client (receiving them for the monitoring view) and the publication clock, which it
// attaches to the repository so that enabling the repository runs the clock. The application or the
// monitoring view makes one for the front end's version 2 repository. Switching the server on enables
// profiling in version 2; switching it off stops the clock and an open recording.
//
// Threads: made, switched and destroyed on the UI thread.
class profile_publication : private noncopyable {
public:
    explicit profile_publication(std::shared_ptr<profiler_repository_v2> repository);
    ~profile_publication();

    const std::shared_ptr<profiler_server>& server() const { return server_; }
    const std::shared_ptr<profiler_client>& client() const { return client_; }
    publication_clock& clock() const { return *clock_; }

    // Switches server and client together (server first), as the view's "Enable" control does.
    void set_enabled(bool on);

private:
    std::shared_ptr<profiler_repository_v2> repository_;
    std::shared_ptr<profiler_server> server_;
    std::shared_ptr<profiler_client> client_;
    std::unique_ptr<publication_clock> clock_;
};

} // namespace vesk::monitoring

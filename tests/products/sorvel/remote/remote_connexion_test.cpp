#include "products/sorvel/remote/remote_connexion.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

TEST(remote_connexion, listens_on_a_port_of_its_own)
{
    remote_connexion_settings settings;
    settings.port = 0;
    settings.local_address = "127.0.0.1";
    remote_connexion connexion(settings);
    EXPECT_GT(connexion.listening_port(), 0);
}

} // namespace
} // namespace sorvel

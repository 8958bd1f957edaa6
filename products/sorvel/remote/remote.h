#pragma once

// The remote connection: the port remote client programs use to read the scene and the outputs, edit
// calibration and raise UI events (README.md beside this file: settings, requests, what is refused).
//
// remote_connexion      serves the port, forwards each request to the cluster, dispatches it to the handler
//                       the model registered for its kind, sends the replies (zlib-wrapped when asked)
// remote_event_policy   which UI events a remote client may raise

#include "products/sorvel/remote/remote_connexion.h"
#include "products/sorvel/remote/remote_event_policy.h"

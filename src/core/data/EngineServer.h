#pragma once

// The child's side of the engine boundary: answers the requests that arrive on a socket
// with an engine, one at a time, until the program closes its end.

#include "core/data/IDatabaseEngine.h"

// Returns 0 when the peer closed the socket, 2 on a request that cannot be read or an
// answer that cannot be sent.
int ServeDatabaseEngine(int fd, IDatabaseEngine& engine);

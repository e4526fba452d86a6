#pragma once

// The child's side of the engine boundary: answers the requests that arrive on a socket
// with an engine, one at a time, until the program closes its end. Files come open with
// the requests that open them (IDatabaseEngine::OpenFile).

#include "core/data/IDatabaseEngine.h"

#include <atomic>
#include <cstdint>

// Returns 0 when the peer closed the socket, 2 on a request that cannot be read or an
// answer that cannot be sent. Given the program's progress word, the answers of a batch go
// out a run at a time, and the word holds 1 + the index in the batch of the statement
// being run.
int ServeDatabaseEngine(int fd, IDatabaseEngine& engine, std::atomic<std::uint32_t>* pProgress = nullptr);

// Runs a piece of test code in a child process whose address space is capped, so that a reader
// that would allocate what its input claims fails there instead of taking the machine's memory.
#pragma once

#include <cstddef>
#include <functional>

namespace znvtest {

// True when `body` returned true in a child limited to its current address space plus `extra`
// bytes. The sanitizers reserve terabytes of address space, so under them the body runs in this
// process without a limit.
bool UnderMemoryLimit(std::size_t extra, const std::function<bool()>& body);

}  // namespace znvtest

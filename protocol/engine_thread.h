// Runs a task on a thread whose stack holds the deepest search: forced lines
// are followed one ply per empty cell, up to 400 plies.
#pragma once

#include <cstddef>

namespace mavik {

constexpr std::size_t engine_stack_bytes = std::size_t{256} << 20;

// Runs task(context) on a thread with engine_stack_bytes of stack and waits
// for it; false when no such thread could be started.
bool run_on_engine_stack(void (*task)(void*), void* context);

}  // namespace mavik

// Runs a task on a thread whose stack holds the deepest search: forced lines
// are followed one ply per empty cell, up to 400 plies, about 11 KB a ply at
// level 4, so under 5 MB.
#pragma once

#include <cstddef>

namespace mavik {

// The stack asked for first, with ample room for sanitizer builds, and the
// one asked for when the system refuses it (under an address-space limit).
constexpr std::size_t engine_stack_bytes = std::size_t{64} << 20;
constexpr std::size_t engine_fallback_stack_bytes = std::size_t{16} << 20;

// Runs task(context) on a thread with engine_stack_bytes of stack, or
// engine_fallback_stack_bytes when that cannot be had, and waits for it;
// false when neither thread could be started.
bool run_on_engine_stack(void (*task)(void*), void* context);

// The engine on the process's standard streams, on the engine's stack, until
// it ends: its exit status, or 1 after a line on standard error naming
// `program` when no thread could be started. The entry points are this call.
int run_standard_engine(const char* program);

}  // namespace mavik

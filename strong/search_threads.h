// What the strong search's helper threads need from the build and the
// system.
//
// The search on N threads runs N - 1 helpers beside the thread that called
// it: each searches the same root on its own copy of the position, with
// its own history, killers and threat-search table, and shares only the
// transposition table; they stop when the calling thread's search stops.
// The calling thread alone decides the move, keeps the time and writes
// every line.
#pragma once

#include <cstddef>

namespace mavik::strong {

// A WebAssembly build without threads searches on one, whatever thread_num
// says.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool search_threads_built = false;
#else
constexpr bool search_threads_built = true;
#endif

// A helper's stack, reserved: the search recurses at most max_ply plies
// (with the threat search at the leaves), under a megabyte at its deepest,
// and the system maps only the pages it uses. Asked for explicitly, since
// some systems' threads get less by default.
constexpr std::size_t helper_stack_bytes = std::size_t{8} << 20;

}  // namespace mavik::strong

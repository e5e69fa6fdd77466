// Threads with a stack of a chosen size: the engine's own thread and the
// strong search's helpers run searches deeper than some systems' default
// stack allows (MinGW's threads get the executable's 2 MB, musl's far less).
//
// stack_thread
//   handle  the system's thread (a HANDLE on Windows, a pthread_t
//           elsewhere), valid while `started`
//   task, context  what the thread runs: task(context)
#pragma once

#include <cstddef>

#if !defined(_WIN32)
#include <pthread.h>
#endif

namespace mavik {

#if defined(_WIN32)
using thread_handle = void*;
#else
using thread_handle = pthread_t;
#endif

struct stack_thread {
    void (*task)(void*) = nullptr;
    void* context = nullptr;
    thread_handle handle{};
    bool started = false;
};

// Starts task(context) on a new thread with `stack_bytes` of stack (reserved:
// the system maps the pages as they are used); false when the system
// refuses it. `t` must stay where it is until joined.
bool start_stack_thread(stack_thread& t, std::size_t stack_bytes, void (*task)(void*),
                        void* context);

// Waits for a started thread to end.
void join_stack_thread(stack_thread& t);

}  // namespace mavik

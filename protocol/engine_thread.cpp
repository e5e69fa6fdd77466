#include "protocol/engine_thread.h"

#include <cstddef>
#include <cstdio>
#include <iostream>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "core/stack_thread.h"
#include "protocol/command_loop.h"
#include "protocol/input_reader.h"

namespace mavik {

namespace {

struct thread_task {
    void (*task)(void*);
    void* context;
};

// The stack that searches commonly reach, touched once before the task
// starts: the system maps a thread's stack page by page as it is first
// used, and the first move's timed benchmark search would otherwise pay
// for it.
constexpr std::size_t touched_stack_bytes = std::size_t{256} << 10;

[[gnu::noinline]] void touch_stack() {
    unsigned char top[touched_stack_bytes];
    volatile unsigned char* page = top;  // stores the compiler must keep
    for (std::size_t i = 0; i < touched_stack_bytes; i += 4096)
        page[i] = 0;
}

void run_task(void* argument) {
    const thread_task* job = static_cast<const thread_task*>(argument);
    touch_stack();
    job->task(job->context);
}

}  // namespace

bool run_on_engine_stack(void (*task)(void*), void* context) {
    thread_task job{task, context};
    stack_thread thread;
    if (!start_stack_thread(thread, engine_stack_bytes, run_task, &job) &&
        !start_stack_thread(thread, engine_fallback_stack_bytes, run_task, &job)) {
        return false;
    }
    join_stack_thread(thread);
    return true;
}

namespace {

struct standard_run {
    std::istream* in;
    int status;
};

void run_standard_streams(void* context) {
    standard_run* run = static_cast<standard_run*>(context);
    run->status = run_engine(*run->in, std::cout, std::cerr);
}

}  // namespace

int run_standard_engine(const char* program) {
#if defined(_WIN32)
    // The C runtime's text mode ends the input at a Ctrl-Z byte; the reader
    // takes every byte as it comes and already treats '\r' as white space.
    // The output stays in text mode, so replies end in the platform's "\r\n".
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    std::ios::sync_with_stdio(false);
    // Standard input is read on a thread of its own, so that commands reach
    // a search while it runs.
    // Without that thread the engine reads on its own thread, as it must
    // then: nothing reaches a running search.
    input_reader reader(0);
    if (!reader.started()) std::cin.tie(nullptr);
    standard_run run{reader.started() ? &reader.stream() : &std::cin, 0};
    if (!run_on_engine_stack(run_standard_streams, &run)) {
        std::cerr << program << ": cannot start the engine thread\n";
        return 1;
    }
    return run.status;
}

}  // namespace mavik

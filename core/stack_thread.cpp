/*
 * Runs a task on a system thread with a chosen stack size, through CreateThread or pthreads. The
 * caller's stack_thread carries the task to the new thread by address, and its started flag tells
 * the join whether there is a handle to wait for.
 */
#include "core/stack_thread.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace mavik {

#if defined(_WIN32)

namespace {

DWORD WINAPI thread_entry(LPVOID argument) {
    const stack_thread* t = static_cast<const stack_thread*>(argument);
    t->task(t->context);
    return 0;
}

}  // namespace

bool start_stack_thread(stack_thread& t, std::size_t stack_bytes, void (*task)(void*),
                        void* context) {
    // Filled in before the thread is created, since it may run before CreateThread returns.
    t.task = task;
    t.context = context;
    // Without the reservation flag, stack_bytes would set the memory committed at once.
    HANDLE thread = CreateThread(nullptr, stack_bytes, thread_entry, &t,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    t.started = thread != nullptr;
    t.handle = thread;
    return t.started;
}

void join_stack_thread(stack_thread& t) {
    if (!t.started) return;
    WaitForSingleObject(t.handle, INFINITE);
    CloseHandle(t.handle);
    t.started = false;
}

#else

namespace {

void* thread_entry(void* argument) {
    const stack_thread* t = static_cast<const stack_thread*>(argument);
    t->task(t->context);
    return nullptr;
}

}  // namespace

bool start_stack_thread(stack_thread& t, std::size_t stack_bytes, void (*task)(void*),
                        void* context) {
    t.task = task;
    t.context = context;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    // A refused stack size skips pthread_create, so no thread runs on a smaller stack than asked
    // for.
    t.started = pthread_attr_setstacksize(&attributes, stack_bytes) == 0 &&
                pthread_create(&t.handle, &attributes, thread_entry, &t) == 0;
    pthread_attr_destroy(&attributes);
    return t.started;
}

void join_stack_thread(stack_thread& t) {
    if (!t.started) return;
    pthread_join(t.handle, nullptr);
    // Makes a second join return at once; pthread_join must not see the same thread twice.
    t.started = false;
}

#endif

}  // namespace mavik

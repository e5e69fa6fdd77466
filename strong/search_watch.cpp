/*
 * Defines the single process-wide watch and sets or clears its hook.
 */
#include "strong/search_watch.h"

namespace mavik::strong {

search_watch watch;

// The three fields are plain, not atomic like stop, hence no concurrent search.
void set_watch_hook(watch_hook hook, void* context, int64_t tick_ms) {
    watch.hook = hook;
    watch.context = context;
    watch.tick_ms = tick_ms;
}

void clear_watch_hook() { set_watch_hook(nullptr, nullptr, 0); }

}  // namespace mavik::strong

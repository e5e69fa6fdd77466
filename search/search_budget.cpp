/*
 * Raises the shared stop flag once a stoppable search meets a limit, reading the clock only if
 * neither node limit is met.
 */
#include "search/search_budget.h"

#include "search/clock.h"
#include "search/levels.h"

namespace mavik {

search_budget budget;

void check_budget() {
    if (!budget.stoppable) return;
    if (counters.node_count >= budget.node_limit || counters.node_count >= budget.most_nodes ||
        (budget.stop_tick != no_deadline && read_clock() >= budget.stop_tick)) {
        budget.stop = true;
    }
}

}  // namespace mavik

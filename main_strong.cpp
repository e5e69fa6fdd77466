// pbrain-mavik-strong: pbrain-mavik starting in the strong search
// (deep_search 2), for managers that send no keys of their own; INFO
// deep_search still switches it. The command line is ignored.
#include "core/settings.h"
#include "protocol/engine_thread.h"
#include "protocol/game_settings.h"

int main() {
    mavik::start_in_search(mavik::search_strong);
    return mavik::run_standard_engine("pbrain-mavik-strong");
}

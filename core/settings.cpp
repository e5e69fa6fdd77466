/*
 * Holds the process-wide settings; a reset keeps the chosen start search.
 */
#include "core/settings.h"

namespace mavik {

settings_record settings{};

int32_t start_search = search_by_levels;

void reset_settings() {
    settings = settings_record{};
    settings.deep_search = start_search;
}

}  // namespace mavik

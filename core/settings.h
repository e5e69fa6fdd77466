// The settings record: what INFO sets, read by the search (times) and by the
// positions it hands to the analysis (rule). Times are in seconds (the
// protocol sends milliseconds); rule 1 means six or more in a row never count
// as five. START and RESTART leave it alone, so settings hold across games.
#pragma once

#include <cstdint>

namespace mavik {

struct settings_record {
    double timeout_turn = 30.0;
    double timeout_match = 180.0;
    double time_left = 180.0;
    int32_t rule = 1;
};

extern settings_record settings;

void reset_settings();

}  // namespace mavik

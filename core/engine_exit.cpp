/*
 * Ends the engine by throwing its status to the catcher.
 */
#include "core/engine_exit.h"

namespace mavik {

void stop_engine(int status) { throw engine_exit{status}; }

}  // namespace mavik

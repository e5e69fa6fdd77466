#include "core/settings.h"

namespace mavik {

settings_record settings{};

void reset_settings() { settings = settings_record{}; }

}  // namespace mavik

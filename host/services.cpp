#include "host/services.h"

namespace host {

void restore_terminal() {}

}  // namespace host

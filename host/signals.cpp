#include "host/signals.h"

namespace host {

vm::Cell rows = 25, cols = 80;

}  // namespace host

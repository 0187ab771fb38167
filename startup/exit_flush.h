// The last output of a run: what the image left in the standard output's buffer
// when it halted is written before the process ends, and a failure to write it
// is reported rather than lost silently.
#pragma once

#include "vm/types.h"

namespace startup {

// Flushes the standard output. On failure, or when an earlier flush failed
// and left the stream's error indicator set, prints "<progname>: error writing
// standard output: <reason>" and turns a status of 0 into 1, since a run whose
// output was lost did not succeed; any other status is kept.
vm::Cell flush_at_exit(vm::Cell status);

}  // namespace startup

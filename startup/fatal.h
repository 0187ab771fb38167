// The one way the start-up code ends the process: after a failure's message, and
// after --version. A build that wants start-up failures back as returns (a fuzz
// driver, say) replaces this one function with a non-local jump.
#pragma once

namespace startup {

[[noreturn]] void fatal(int status);

}  // namespace startup

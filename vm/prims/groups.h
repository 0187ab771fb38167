// Out-of-line helpers called by the primitive bodies, one header per group.
// Primitive bodies stay a few lines; anything longer lives behind these.
#pragma once

#include "host/files.h"
#include "host/hoststring.h"
#include "host/memcmp.h"
#include "host/safe_points.h"
#include "host/services.h"
#include "host/signals.h"
#include "host/clock.h"
#include "host/strsig.h"
#include "vm/arith_ops.h"
#include "vm/ffi.h"
#include "vm/float_ops.h"
#include "vm/string_ops.h"

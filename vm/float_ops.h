#pragma once

#include "vm/types.h"

// The core of the engine: number formats, the routine chain, the sinks, the
// elementary functions, the error numbers and the shared constants.
#pragma once

#include "core/constants.h"
#include "core/elementary.h"
#include "core/errors.h"
#include "core/report.h"
#include "core/routine.h"
#include "core/types.h"

// The exact values of make_cases.py for the line and band tests: the layouts
// of its tables and the tables (cases.inc, which the script writes).
#pragma once

#include "core/core.h"

namespace bcross::line_reference {

struct LineCase { REAL B, C, D; XREAL exact; bool mended = false; };
struct BandCase { REAL B, C, D; XREAL exact; };
struct WienerCase { REAL CL, DL, CU, DU, TEND; XREAL exact; };
struct LineLateCase { REAL A, B, C, D; XREAL exact; };
struct BandLateCase { REAL A, B, C, D; XREAL exact; };
struct TailCase { XREAL E, X, exact; };

#include "linear/reference/cases.inc"

}  // namespace bcross::line_reference

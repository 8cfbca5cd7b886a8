// The general problem in the calculator (the kinds brownian and pinned: a
// Brownian motion with drift and scale, or a pinned Brownian bridge, between
// two optional lines), on the double-precision engine: its requests read
// from the texts of their fields, as the family kGeneralFamily does.
#pragma once

#include <string>
#include <string_view>

#include "calc/calc.h"

namespace bcross::calc {

struct GeneralRequest {
  GeneralProblem problem;
  bool solve = false;
  GeneralUnknown unknown = GeneralUnknown::A;
  double target = 0.0;
  bool crossing_target = false;  // the target is Q = 1 - P
};

// True for the kind names of the general problem; `pinned` tells which.
bool general_kind(std::string_view name, bool& pinned);

// The fields of a general request, in the order of its columns: A, B, P, Q,
// lower_c, lower_d, upper_c, upper_d (the two lines, each present when a
// number of it is given or the solve finds one of them; an empty slope is
// 0), drift, scale, start, end, horizon (empty: their defaults). Columns the
// process does not read are ignored.
inline constexpr int kGeneralFields = 13;
using GeneralTexts = std::string_view[kGeneralFields];

// Reads a request; `solve_for` is the text of the `for` field (empty: a
// probability; lower-c or lower_c, ..., A, B, drift in any case). Returns
// what is wrong with it, or an empty string; with `options` the messages
// name the command line's options (-B, --drift) instead of the columns.
std::string read_general(bool pinned, std::string_view solve_for, const GeneralTexts& texts,
                         GeneralRequest& request, bool options = false);

// The request through the library on the double-precision engine.
Outcome evaluate(const GeneralRequest& request);

}  // namespace bcross::calc

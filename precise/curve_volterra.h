// The first-passage densities of W through curved boundaries from time 0 as
// the solution of second-kind Volterra integral equations, and the crossing
// probabilities as their integrals (the rationale and error analysis are in
// precise/curve.h, METHOD 4).
#pragma once

#include <functional>
#include <vector>

namespace bcross {

// A boundary of W (already reduced): its value and its derivative; an empty
// derivative is taken by differences of the value.
struct VolterraSide {
  std::function<double(double)> b, db;
};

// Per side of the boundary (0 lower, 1 upper): the crossing probability by
// time T, F = P{tau <= T, through this side}, and the density at T, each
// with an estimate of its absolute error.
struct VolterraResult {
  double F[2] = {0.0, 0.0}, errorF[2] = {0.0, 0.0};
  double density[2] = {0.0, 0.0}, errorDensity[2] = {0.0, 0.0};
  double P = 0.0, Q = 0.0, errorP = 0.0, errorQ = 0.0;
  int steps = 0;
  bool met = false;      // every estimate within rtol of its value (P and Q)
  bool outside = false;  // W(0) = 0 not strictly inside, or the sides meet: all crossed
  bool finite = true;    // every boundary value finite
};

// The lower and the upper boundary (either null, not both). Levels of 16 to
// 1024 steps until P and Q (with per_side, also each side's F) meet rtol, or
// until finer levels cannot meet it (Q's estimate at its floor, which passes
// rtol); `level_starts`, where given, is called before each level (it may
// throw to end the call).
VolterraResult volterra(const VolterraSide* lower, const VolterraSide* upper, double T, double rtol,
                        bool per_side = false, const std::function<void()>& level_starts = {});

// Every time at which volterra() may ask a side for its value over [0, T]
// (with `differences`, also those of the differenced derivative), unsorted.
std::vector<double> volterra_times(double T, bool differences);

}  // namespace bcross

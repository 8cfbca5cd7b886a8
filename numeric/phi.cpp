// The standard normal distribution function and the REAL range limits.
#include <bit>
#include <cmath>
#include <cstdint>

#include "numeric/numeric.h"

namespace bcross {

namespace {

// Abramowitz and Stegun 26.2.17: PHI(-a) = z(a)*(b1*t + ... + b5*t^5) with
// t = 1/(1 + p*a); absolute error of the formula below 7.5E-8.
constexpr REAL P = 0.2316419f;
constexpr REAL BK[5] = {0.319381530f, -0.356563782f, 1.781477937f, -1.821255978f, 1.330274429f};
constexpr REAL PI = kPi;

// sqrt(2*pi), with 2*pi rounded to REAL before the square root; the root stays
// extended. The same on every call, so it is taken once.
XREAL sqrt_two_pi() {
  static const XREAL root = SQRT(REAL(2.0f * XREAL(PI)));
  return root;
}

// The polynomial s = b1*t + ... + b5*t^5 by running powers, t = 1/(1 + p*a)
// stored as REAL: t^k is stored as REAL and the next power builds on it, but
// the unrounded product t*t^(k-1) feeds the sum; s is rounded after each term.
REAL polynomial(const REAL& A) {
  const REAL T = REAL(1.0f / (1.0f + XREAL(P) * A));
  REAL TK = 1.0f;
  REAL S = 0.0f;
  for (const REAL& B : BK) {
    const XREAL PRODUCT = XREAL(T) * TK;
    TK = REAL(PRODUCT);
    S = REAL(S + B * PRODUCT);
  }
  return S;
}

// q = z*s, the exact extended product of z = exp(-y)/sqrt(2*pi) stored as
// REAL (E is exp(-y) rounded to REAL) and the polynomial s.
XREAL tail(const REAL& E, const XREAL& ROOT, const REAL& S) {
  const REAL Z = REAL(XREAL(E) / ROOT);
  return XREAL(Z) * S;
}

// v = 1 - q stays extended: for x < 0 the result 1 - v is q quantised to a
// multiple of 2^-64, so the lower tail keeps its relative accuracy down to
// about 1E-17 and becomes 0 only near x = -9.157.
REAL finish(const REAL& X, const XREAL& Q) {
  const XREAL V = 1.0f - Q;
  return X < 0.0f ? REAL(1.0f - V) : REAL(V);
}

// REAL(R), with a record of whether every value within ERROR of R (the exact
// one and the extended approximation among them) rounds to the same REAL: it
// does when R - ERROR and R + ERROR do, as rounding is monotonic. SPREAD
// collects the bits in which the two differ, so it stays 0 while all is clear
// (a NaN sets bits too).
REAL rounded(double R, double ERROR, std::uint32_t& SPREAD) {
  SPREAD |= std::bit_cast<std::uint32_t>(static_cast<REAL>(R - ERROR)) ^
            std::bit_cast<std::uint32_t>(static_cast<REAL>(R + ERROR));
  return static_cast<REAL>(R);
}

// exp(-y) for 0 <= y < L in double arithmetic, within 2^-43 of the exact
// value relative: exp(-y) = 2^-(m + j/64) * exp(r) with |r| <= ln(2)/128, the
// powers 2^(-j/64) from a table and exp(r) by its Taylor polynomial of degree 4
// (remainder below 2^-44.5).
struct Exponential {
  double POWERS[64];  // 2^(-j/64)
  Exponential() {
    for (int j = 0; j < 64; ++j) POWERS[j] = static_cast<double>(std::exp2(-XREAL(j) / 64));
  }
  double operator()(double y) const {
    constexpr double kSixtyFourOverLn2 = 92.33248261689366;
    constexpr double kLn2OverSixtyFourHigh = 0x1.62e42fefa0000p-7;  // 38 bits: n*high is exact
    constexpr double kLn2OverSixtyFourLow = 0x1.cf79abc9e3b3ap-46;
    constexpr double kShift = 0x1.8p52;  // adding it rounds to an integer
    const double shifted = y * kSixtyFourOverLn2 + kShift;
    const std::uint64_t n = std::bit_cast<std::uint64_t>(shifted) & 0xFFFFF;  // 0 <= n < 7870
    const double N = shifted - kShift;
    const double r = (N * kLn2OverSixtyFourHigh - y) + N * kLn2OverSixtyFourLow;  // n*ln2/64 - y
    const double p = 1.0 + r * (1.0 + r * (0.5 + r * (1.0 / 6.0 + r * (1.0 / 24.0))));
    const double scale = std::bit_cast<double>((1023 - (n >> 6)) << 52);  // 2^-m
    return POWERS[n & 63] * scale * p;
  }
};

// The values PHI needs on every call, formed once.
struct Constants {
  REAL L;             // -ln(XMIN)
  XREAL ROOT;         // sqrt(2*pi), extended
  double RECIPROCAL;  // 1/sqrt(2*pi), within one double unit
  Exponential EXPONENTIAL;
};

const Constants& constants() {
  static const Constants k{exponent_limit(), sqrt_two_pi(), static_cast<double>(1.0L / sqrt_two_pi()), {}};
  return k;
}

// PHI(x) for a number x with y = a*a/2 < L and E = exp(-y) rounded to REAL,
// in double arithmetic. A product of two REAL values is exact in double as in
// extended; every other rounded step is taken in double within a known error
// and gives the REAL of the extended evaluation whenever its result is clear of
// the REAL midpoints. False when a step is not clear (a few arguments in a
// million): the caller then takes the extended evaluation. v = 1 - q lies on
// the grid 2^-64 of [0.5, 1), which a double reproduces by rounding q at that
// grid.
bool phi_in_double(const REAL& X, const REAL& A, const REAL& E, const Constants& k, REAL& RESULT) {
  std::uint32_t spread = 0;
  const double T_D = 1.0 / (1.0 + static_cast<double>(P) * A);  // within 2^-52 relative
  const REAL T = rounded(T_D, T_D * 0x1p-50, spread);
  REAL TK = 1.0f;
  REAL S = 0.0f;
#pragma GCC unroll 5
  for (const REAL& B : BK) {
    const double PRODUCT = static_cast<double>(T) * TK;  // exact
    TK = T * TK;                                         // the REAL nearest to PRODUCT
    // |b*product| < 2 and |sum| < 2: the double sum is within 2^-51.
    S = rounded(S + static_cast<double>(B) * PRODUCT, 0x1p-50, spread);
  }
  const double Z_D = E * k.RECIPROCAL;  // within 2^-52 relative
  const double Q = static_cast<double>(rounded(Z_D, Z_D * 0x1p-50, spread)) * S;  // exact
  // q at the grid 2^-64, ties to even as the extended v: exact for q >= 2^-12
  // (48 bits from 2^-12 down reach 2^-59 at most).
  const double GRID = Q < 0x1p-12 ? (Q + 0x1p-12) - 0x1p-12 : Q;
  if (X < 0.0f) {
    RESULT = static_cast<REAL>(GRID);  // 1 - v = GRID exactly
  } else {
    RESULT = rounded(1.0 - GRID, 0x1p-53, spread);  // within 2^-54
  }
  return spread == 0;
}

}  // namespace

void FLOW(REAL& XMIN, REAL& XMAX) {
  Routine r{"FLOW"};
  XMIN = 1.0E-37f;
  XMAX = 1.0E+38f;
}

REAL exponent_limit() {
  static const REAL L = [] {
    REAL XMIN, XMAX;
    FLOW(XMIN, XMAX);
    return REAL(-LOG(XMIN));
  }();
  return L;
}

// PHI(x) by 26.2.17, for every REAL x, bit-identical to phi_stepwise: the same
// steps with the constants formed once, in double arithmetic wherever that
// gives the same REAL. Nothing in it fails for a number x;
// the frame is pushed only for a NaN, whose exponential is reported.
REAL PHI(const REAL& X) {
  const Constants& k = constants();
  const REAL A = std::fabs(X);
  // a*a/2 is exact in double as in extended; at a*a/2 >= L the tail is 0 and
  // v = 1, so the result is 1 or 1 - v = 0.
  const double HALF_SQUARE = static_cast<double>(A) * A * 0.5;
  if (HALF_SQUARE >= k.L) return X < 0.0f ? 0.0f : 1.0f;
  const REAL Y = static_cast<REAL>(HALF_SQUARE);
  if (std::isnan(Y)) {
    Routine r{"PHI"};
    r.at(5);
    const REAL E = REAL(EXP(-XREAL(Y)));
    return finish(X, tail(E, k.ROOT, polynomial(A)));
  }
  // exp(-y) rounded to REAL: in double unless that is near a midpoint.
  const double EXPONENTIAL = k.EXPONENTIAL(Y);
  std::uint32_t spread = 0;
  REAL E = rounded(EXPONENTIAL, EXPONENTIAL * 0x1p-42, spread);
  if (spread != 0) E = REAL(EXP(-XREAL(Y)));
  REAL RESULT;
  if (phi_in_double(X, A, E, k, RESULT)) return RESULT;
  return finish(X, tail(E, k.ROOT, polynomial(A)));
}

REAL density_factor(const REAL& E, const REAL& G) {
  // A NaN exponent is reported by the extended exponential.
  if (std::isnan(E)) return density_factor_stepwise(E, G);
  const Constants& k = constants();
  // exp(-E)*G in double is within 2^-43 of the exact product, relative.
  const double PRODUCT_D = k.EXPONENTIAL(E) * G;
  std::uint32_t spread = 0;
  const REAL PRODUCT = rounded(PRODUCT_D, std::fabs(PRODUCT_D) * 0x1p-42, spread);
  const double QUOTIENT = PRODUCT * k.RECIPROCAL;  // within 2^-52 relative
  const REAL RESULT = rounded(QUOTIENT, std::fabs(QUOTIENT) * 0x1p-50, spread);
  if (spread == 0) return RESULT;
  return density_factor_stepwise(E, G);
}

REAL density_factor_stepwise(const REAL& E, const REAL& G) {
  const REAL PRODUCT = REAL(EXP(-XREAL(E)) * G);
  return REAL(XREAL(PRODUCT) / sqrt_two_pi());
}

REAL phi_stepwise(const REAL& X) {
  Routine r{"PHI"};
  const REAL A = std::fabs(X);
  REAL XMIN, XMAX;
  r.at(2);
  FLOW(XMIN, XMAX);
  const XREAL L = -LOG(XMIN);
  const XREAL HALF_SQUARE = XREAL(A) * A / 2.0f;
  if (HALF_SQUARE >= L) return finish(X, 0.0f);
  const REAL Y = REAL(HALF_SQUARE);
  r.at(5);
  const REAL E = REAL(EXP(-XREAL(Y)));
  return finish(X, tail(E, SQRT(REAL(2.0f * XREAL(PI))), polynomial(A)));
}

}  // namespace bcross

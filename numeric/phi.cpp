// The standard normal distribution function and the REAL range limits.
#include <atomic>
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

// sqrt(2*pi) with 2*pi rounded to REAL before the square root, the root kept
// extended, and its reciprocal within one double unit (the test of the range
// limits forms both again from the elementary functions).
constexpr XREAL kRoot = 0xa.06c99252409bddap-2L;
constexpr double kReciprocal = 0x1.988452dde6c31p-2;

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

// 2^(-j/64) for j = 0 to 63, each the double nearest to the extended exp2.
constexpr double kPowers[64] = {
    0x1p+0,
    0x1.fa7c1819e90d8p-1,
    0x1.f50765b6e454p-1,
    0x1.efa1bee615a27p-1,
    0x1.ea4afa2a490dap-1,
    0x1.e502ee78b3ff6p-1,
    0x1.dfc97337b9b5fp-1,
    0x1.da9e603db3285p-1,
    0x1.d5818dcfba487p-1,
    0x1.d072d4a07897cp-1,
    0x1.cb720dcef9069p-1,
    0x1.c67f12e57d14bp-1,
    0x1.c199bdd85529cp-1,
    0x1.bcc1e904bc1d2p-1,
    0x1.b7f76f2fb5e47p-1,
    0x1.b33a2b84f15fbp-1,
    0x1.ae89f995ad3adp-1,
    0x1.a9e6b5579fdbfp-1,
    0x1.a5503b23e255dp-1,
    0x1.a0c667b5de565p-1,
    0x1.9c49182a3f09p-1,
    0x1.97d829fde4e5p-1,
    0x1.93737b0cdc5e5p-1,
    0x1.8f1ae99157736p-1,
    0x1.8ace5422aa0dbp-1,
    0x1.868d99b4492edp-1,
    0x1.82589994cce13p-1,
    0x1.7e2f336cf4e62p-1,
    0x1.7a11473eb0187p-1,
    0x1.75feb564267c9p-1,
    0x1.71f75e8ec5f74p-1,
    0x1.6dfb23c651a2fp-1,
    0x1.6a09e667f3bcdp-1,
    0x1.6623882552225p-1,
    0x1.6247eb03a5585p-1,
    0x1.5e76f15ad2148p-1,
    0x1.5ab07dd485429p-1,
    0x1.56f4736b527dap-1,
    0x1.5342b569d4f82p-1,
    0x1.4f9b2769d2ca7p-1,
    0x1.4bfdad5362a27p-1,
    0x1.486a2b5c13cdp-1,
    0x1.44e086061892dp-1,
    0x1.4160a21f72e2ap-1,
    0x1.3dea64c123422p-1,
    0x1.3a7db34e59ff7p-1,
    0x1.371a7373aa9cbp-1,
    0x1.33c08b26416ffp-1,
    0x1.306fe0a31b715p-1,
    0x1.2d285a6e4030bp-1,
    0x1.29e9df51fdee1p-1,
    0x1.26b4565e27cddp-1,
    0x1.2387a6e756238p-1,
    0x1.2063b88628cd6p-1,
    0x1.1d4873168b9aap-1,
    0x1.1a35beb6fcb75p-1,
    0x1.172b83c7d517bp-1,
    0x1.1429aaea92dep-1,
    0x1.11301d0125b51p-1,
    0x1.0e3ec32d3d1a2p-1,
    0x1.0b5586cf9890fp-1,
    0x1.0874518759bc8p-1,
    0x1.059b0d3158574p-1,
    0x1.02c9a3e778061p-1,
};

// The double route is written once for two kinds of lanes: one double (PHI
// and the other scalar routines) and four doubles side by side (phi_lanes).
// Every operation is the same IEEE operation in each lane, so a lane gives
// exactly what the one-lane route gives for its argument.
// Every four-lane helper is inlined (always_inline) into the two forms of
// phi_lanes, so no 32-byte vector crosses a call: an SSE2 callee would not
// take an AVX2 caller's vector where it passes it.
#pragma GCC diagnostic ignored "-Wpsabi"
using v4d = double __attribute__((vector_size(32)));
using v4f = float __attribute__((vector_size(16)));
using v4u = std::uint32_t __attribute__((vector_size(16)));
using v4w = std::uint64_t __attribute__((vector_size(32)));

struct OneLane {
  using D = double;
  using F = REAL;
  using U = std::uint32_t;
  using W = std::uint64_t;
  [[gnu::always_inline]] static D wide(F x) { return x; }
  [[gnu::always_inline]] static F narrow(D x) { return static_cast<F>(x); }
  [[gnu::always_inline]] static U bits(F x) { return std::bit_cast<U>(x); }
  [[gnu::always_inline]] static W bits(D x) { return std::bit_cast<W>(x); }
  [[gnu::always_inline]] static D from_bits(W w) { return std::bit_cast<D>(w); }
  [[gnu::always_inline]] static D power(W j) { return kPowers[j]; }
};

struct FourLanes {
  using D = v4d;
  using F = v4f;
  using U = v4u;
  using W = v4w;
  [[gnu::always_inline]] static D wide(F x) { return __builtin_convertvector(x, D); }
  [[gnu::always_inline]] static F narrow(D x) { return __builtin_convertvector(x, F); }
  [[gnu::always_inline]] static U bits(F x) { return reinterpret_cast<U>(x); }
  [[gnu::always_inline]] static W bits(D x) { return reinterpret_cast<W>(x); }
  [[gnu::always_inline]] static D from_bits(W w) { return reinterpret_cast<D>(w); }
  [[gnu::always_inline]] static D power(W j) {
    return D{kPowers[j[0]], kPowers[j[1]], kPowers[j[2]], kPowers[j[3]]};
  }
};

// REAL(R), with a record of whether every value within ERROR of R (the exact
// one and the extended approximation among them) rounds to the same REAL: it
// does when R - ERROR and R + ERROR do, as rounding is monotonic. SPREAD
// collects the bits in which the two differ, so it stays 0 while all is clear
// (a NaN sets bits too).
template <class L>
[[gnu::always_inline]] inline typename L::F rounded(typename L::D R, typename L::D ERROR,
                                                    typename L::U& SPREAD) {
  SPREAD |= L::bits(L::narrow(R - ERROR)) ^ L::bits(L::narrow(R + ERROR));
  return L::narrow(R);
}

REAL rounded(double R, double ERROR, std::uint32_t& SPREAD) {
  return rounded<OneLane>(R, ERROR, SPREAD);
}

// exp(-y) for 0 <= y <= L in double arithmetic, within 2^-43 of the exact
// value relative: exp(-y) = 2^-(m + j/64) * exp(r) with |r| <= ln(2)/128, the
// powers 2^(-j/64) from the table and exp(r) by its Taylor polynomial of
// degree 4 (remainder below 2^-44.5).
template <class L>
[[gnu::always_inline]] inline typename L::D exponential(typename L::D y) {
  constexpr double kSixtyFourOverLn2 = 92.33248261689366;
  constexpr double kLn2OverSixtyFourHigh = 0x1.62e42fefa0000p-7;  // 38 bits: n*high is exact
  constexpr double kLn2OverSixtyFourLow = 0x1.cf79abc9e3b3ap-46;
  constexpr double kShift = 0x1.8p52;  // adding it rounds to an integer
  const typename L::D shifted = y * kSixtyFourOverLn2 + kShift;
  const typename L::W n = L::bits(shifted) & 0xFFFFF;  // 0 <= n < 7870
  const typename L::D N = shifted - kShift;
  const typename L::D r =
      (N * kLn2OverSixtyFourHigh - y) + N * kLn2OverSixtyFourLow;  // n*ln2/64 - y
  const typename L::D p = 1.0 + r * (1.0 + r * (0.5 + r * (1.0 / 6.0 + r * (1.0 / 24.0))));
  const typename L::D scale = L::from_bits((1023 - (n >> 6)) << 52);  // 2^-m
  return L::power(n & 63) * scale * p;
}

[[gnu::always_inline]] inline double exponential(double y) { return exponential<OneLane>(y); }

// PHI(x) for numbers x with y = a*a/2 < L and E = exp(-y) rounded to REAL, in
// double arithmetic. A product of two REAL values is exact in double as in
// extended; every other rounded step is taken in double within a known error
// and gives the REAL of the extended evaluation whenever its result is clear of
// the REAL midpoints. SPREAD is not 0 in a lane where a step is not clear (a
// few arguments in a million): that argument then takes the extended
// evaluation. v = 1 - q lies on the grid 2^-64 of [0.5, 1), which a double
// reproduces by rounding q at that grid.
template <class L>
[[gnu::always_inline]] inline typename L::F phi_in_double(typename L::F X, typename L::F A,
                                                          typename L::F E, typename L::U& SPREAD) {
  using D = typename L::D;
  using F = typename L::F;
  const D T_D = 1.0 / (1.0 + static_cast<double>(P) * L::wide(A));  // within 2^-52 relative
  const F T = rounded<L>(T_D, T_D * 0x1p-50, SPREAD);
  F TK = F{} + 1.0f;
  F S = F{};
#pragma GCC unroll 5
  for (const REAL& B : BK) {
    const D PRODUCT = L::wide(T) * L::wide(TK);  // exact
    TK = T * TK;                                 // the REAL nearest to PRODUCT
    // |b*product| < 2 and |sum| < 2: the double sum is within 2^-51.
    S = rounded<L>(L::wide(S) + static_cast<double>(B) * PRODUCT, D{} + 0x1p-50, SPREAD);
  }
  const D Z_D = L::wide(E) * kReciprocal;  // within 2^-52 relative
  const D Q = L::wide(rounded<L>(Z_D, Z_D * 0x1p-50, SPREAD)) * L::wide(S);  // exact
  // q at the grid 2^-64, ties to even as the extended v: exact for q >= 2^-12
  // (48 bits from 2^-12 down reach 2^-59 at most).
  const D GRID = Q < 0x1p-12 ? (Q + 0x1p-12) - 0x1p-12 : Q;
  // x < 0: 1 - v = GRID exactly; otherwise 1 - GRID within 2^-54.
  typename L::U UPPER{};
  const F V = rounded<L>(1.0 - GRID, D{} + 0x1p-53, UPPER);
  SPREAD |= X < 0.0f ? typename L::U{} : UPPER;
  return X < 0.0f ? L::narrow(GRID) : V;
}

// REAL(R) when every value within ERROR of R rounds to the same REAL and that
// REAL is a number; false otherwise.
bool clear_of_midpoints(double R, double ERROR, REAL& RESULT) {
  std::uint32_t spread = 0;
  RESULT = rounded(R, ERROR, spread);
  return spread == 0 && !std::isnan(RESULT);
}

}  // namespace

void FLOW(REAL& XMIN, REAL& XMAX) {
  Routine r{"FLOW"};
  XMIN = 1.0E-37f;
  XMAX = 1.0E+38f;
}

// PHI(x) by 26.2.17, for every REAL x, bit-identical to phi_stepwise: the same
// steps with the constants formed at compile time, in double arithmetic
// wherever that gives the same REAL, and the saturated tails at once. Nothing
// in it fails for a number x; the frame is pushed only for a NaN, whose
// exponential is reported.
REAL PHI(const REAL& X) {
  if (X <= kPhiLastZero) return 0.0f;
  if (X >= kPhiFirstOne) return 1.0f;
  const REAL A = std::fabs(X);
  const REAL Y = static_cast<REAL>(static_cast<double>(A) * A * 0.5);  // a*a/2 is exact in double
  if (std::isnan(Y)) {
    Routine r{"PHI"};
    r.at(5);
    const REAL E = REAL(EXP(-XREAL(Y)));
    return finish(X, tail(E, kRoot, polynomial(A)));
  }
  // Inside the tails |x| < 9.16, so a*a/2 < L: the tail term is formed.
  // exp(-y) rounded to REAL: in double unless that is near a midpoint.
  const double EXPONENTIAL = exponential(Y);
  std::uint32_t spread = 0;
  REAL E = rounded(EXPONENTIAL, EXPONENTIAL * 0x1p-42, spread);
  if (spread != 0) E = REAL(EXP(-XREAL(Y)));
  spread = 0;
  const REAL RESULT = phi_in_double<OneLane>(X, A, E, spread);
  if (spread == 0) return RESULT;
  return finish(X, tail(E, kRoot, polynomial(A)));
}

namespace {

// Four arguments side by side. A lane in a saturated tail takes its 0 or 1, a
// lane whose argument is NaN or where a step is not clear takes PHI itself, in
// the order of the lanes.
[[gnu::always_inline]] inline void phi_side_by_side(const REAL* X, REAL* RESULT) {
  using L = FourLanes;
  const v4f x = {X[0], X[1], X[2], X[3]};
  const auto SATURATED = (x <= kPhiLastZero) | (x >= kPhiFirstOne);
  if (SATURATED[0] && SATURATED[1] && SATURATED[2] && SATURATED[3]) {  // far out in the series
    for (int i = 0; i < 4; ++i) RESULT[i] = X[i] < 0.0f ? 0.0f : 1.0f;
    return;
  }
  const v4f A = reinterpret_cast<v4f>(L::bits(x) & 0x7FFFFFFFu);
  const v4d AD = L::wide(A);
  const v4f Y = L::narrow(AD * AD * 0.5);  // a*a/2 is exact in double
  const v4d EXPONENTIAL = exponential<L>(L::wide(Y));
  v4u spread{};
  const v4f E = rounded<L>(EXPONENTIAL, EXPONENTIAL * 0x1p-42, spread);
  const v4f R = phi_in_double<L>(x, A, E, spread);
  for (int i = 0; i < 4; ++i) {
    if (X[i] <= kPhiLastZero) {
      RESULT[i] = 0.0f;
    } else if (X[i] >= kPhiFirstOne) {
      RESULT[i] = 1.0f;
    } else if (spread[i] != 0 || std::isnan(X[i])) {
      RESULT[i] = PHI(X[i]);
    } else {
      RESULT[i] = R[i];
    }
  }
}

}  // namespace

namespace detail {
// The four lanes in two SSE2 registers (every x86-64 processor has them) or in
// one AVX2 register.
void phi_lanes_sse2(const REAL* X, REAL* RESULT) { phi_side_by_side(X, RESULT); }
[[gnu::target("avx2")]] void phi_lanes_avx2(const REAL* X, REAL* RESULT) {
  phi_side_by_side(X, RESULT);
}
bool has_avx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
}  // namespace detail

namespace {

using Lanes = void (*)(const REAL*, REAL*);
void choose_lanes(const REAL* X, REAL* RESULT);

// The form of the lanes, chosen by the first call (the processor does not
// change while the program runs; a second thread that chooses too chooses
// the same).
constinit std::atomic<Lanes> chosen_lanes{choose_lanes};

void choose_lanes(const REAL* X, REAL* RESULT) {
  const Lanes lanes = detail::has_avx2() ? detail::phi_lanes_avx2 : detail::phi_lanes_sse2;
  chosen_lanes.store(lanes, std::memory_order_relaxed);
  lanes(X, RESULT);
}

}  // namespace

void phi_lanes(const REAL* X, REAL* RESULT) {
  chosen_lanes.load(std::memory_order_relaxed)(X, RESULT);
}

REAL density_factor(const REAL& E, const REAL& G) {
  // A NaN exponent is reported by the extended exponential.
  if (std::isnan(E)) return density_factor_stepwise(E, G);
  // exp(-E)*G in double is within 2^-43 of the exact product, relative.
  const double PRODUCT_D = exponential(E) * G;
  std::uint32_t spread = 0;
  const REAL PRODUCT = rounded(PRODUCT_D, std::fabs(PRODUCT_D) * 0x1p-42, spread);
  const double QUOTIENT = PRODUCT * kReciprocal;  // within 2^-52 relative
  const REAL RESULT = rounded(QUOTIENT, std::fabs(QUOTIENT) * 0x1p-50, spread);
  if (spread == 0) return RESULT;
  return density_factor_stepwise(E, G);
}

REAL density_factor_stepwise(const REAL& E, const REAL& G) {
  const REAL PRODUCT = REAL(EXP(-XREAL(E)) * G);
  return REAL(XREAL(PRODUCT) / kRoot);
}

// The double route: with e = exp(-E) within 2^-43 (relative) and U - V within
// 2^-53, the double value of S + e*(U - V) is within |e*(U - V)|*2^-42.9 +
// |S + e*(U - V)|*2^-53 of the exact sum. The extended evaluation is within
// |e*(U - V)|*2^-60 + |sum|*2^-63 of it (the x87 exponential is accurate to a
// few units of its last place). The bound below covers both with room.
REAL exponential_term_sum(const REAL& S, const REAL& E, const REAL& U, const REAL& V, bool NEGATE) {
  if (E >= 0.0f && E <= kExponentLimit) {  // no report can arise; false for a NaN
    const double PRODUCT = exponential(E) * (static_cast<double>(U) - V);
    const double TERM = NEGATE ? -PRODUCT : PRODUCT;
    const double SUM = S + TERM;
    REAL RESULT;
    if (clear_of_midpoints(SUM, std::fabs(TERM) * 0x1p-41 + std::fabs(SUM) * 0x1p-50, RESULT)) {
      return RESULT;
    }
  }
  return exponential_term_sum_stepwise(S, E, U, V, NEGATE);
}

REAL exponential_term_sum_stepwise(const REAL& S, const REAL& E, const REAL& U, const REAL& V,
                                   bool NEGATE) {
  const XREAL TERM = EXP(-XREAL(E)) * (XREAL(U) - V);
  return REAL(NEGATE ? XREAL(S) - TERM : XREAL(S) + TERM);
}

// The double value of G*e*(1/sqrt(2*pi)) is within 2^-42.8 of the exact one,
// relative; the extended evaluation within 2^-60.
REAL weighted_density(const REAL& E, const REAL& G) {
  if (E >= 0.0f && E <= kExponentLimit) {
    const double WEIGHT = G * exponential(E) * kReciprocal;
    REAL RESULT;
    if (clear_of_midpoints(WEIGHT, std::fabs(WEIGHT) * 0x1p-41, RESULT)) return RESULT;
  }
  return weighted_density_stepwise(E, G);
}

REAL weighted_density_stepwise(const REAL& E, const REAL& G) {
  return REAL(XREAL(G) * EXP(-XREAL(E)) / SQRT(REAL(2.0f * XREAL(PI))));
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

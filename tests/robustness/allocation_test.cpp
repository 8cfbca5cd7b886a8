// No computing routine may allocate: this test binary replaces operator new
// (every form) and, outside the sanitizer builds, malloc, calloc, realloc and
// aligned_alloc, counts the calls while a sweep runs every routine over
// ordinary and awkward parameters, failure paths and the elementary
// functions' reports included, and expects none.
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "bridge/bridge.h"
#include "core/core.h"
#include "inverse/inverse.h"
#include "linear/linear.h"
#include "numeric/numeric.h"
#include "wiener/wiener.h"

#if defined(__SANITIZE_ADDRESS__)
#define BCROSS_COUNT_MALLOC 0  // the sanitizer owns malloc; count operator new only
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BCROSS_COUNT_MALLOC 0
#else
#define BCROSS_COUNT_MALLOC 1
#endif
#else
#define BCROSS_COUNT_MALLOC 1
#endif

namespace {
bool counting = false;
long allocations = 0;

// operator new goes to malloc; where malloc counts, it counts once there.
void* counted(std::size_t n) {
  if (counting && !BCROSS_COUNT_MALLOC) ++allocations;
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return counted(n); }
void* operator new[](std::size_t n) { return counted(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  if (counting && !BCROSS_COUNT_MALLOC) ++allocations;
  return std::malloc(n == 0 ? 1 : n);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void* operator new(std::size_t n, std::align_val_t a) {
  if (counting && !BCROSS_COUNT_MALLOC) ++allocations;
  std::size_t align = static_cast<std::size_t>(a);
  if (void* p = std::aligned_alloc(align, (n + align - 1) / align * align)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

#if BCROSS_COUNT_MALLOC
// glibc's own entry points, under which the allocator is reached.
extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void* __libc_memalign(std::size_t, std::size_t);
extern "C" {
void* malloc(std::size_t n) {
  if (counting) ++allocations;
  return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
  if (counting) ++allocations;
  return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
  if (counting) ++allocations;
  return __libc_realloc(p, n);
}
void* aligned_alloc(std::size_t align, std::size_t n) {
  if (counting) ++allocations;
  return __libc_memalign(align, n);
}
}
#endif

namespace bcross {
namespace {

// Sinks that drop what they get, so that the reports of failed functions and
// the solvers' progress cost nothing here.
void drop_report(void*, std::string_view) {}
bool drop_progress(void*, INTEGER) { return true; }
const ReportSink kDiscardReports{drop_report, nullptr};
const ProgressSink kDiscardProgress{drop_progress, nullptr};

// Parameters for the sweep: ordinary values and the edges that send the
// routines down their other branches (zero, negative, tiny, huge, infinite).
constexpr REAL kInf = std::numeric_limits<REAL>::infinity();
constexpr REAL kValues[] = {0.0f, -0.0f, 1.0e-30f, 0.05f,   0.3f,  0.5f,  0.999f, 1.0f, 1.7f,
                            3.0f, 8.5f,  40.0f,    1.0e30f, -0.5f, -2.0f, kInf,   -kInf};

REAL sink = 0;  // keeps the results alive

void sweep() {
  REAL P = 0, XMIN, XMAX, EPMACH, UFLOW, OFLOW, RESULT, ABSERR;
  INTEGER IER = 0, NEVAL = 0;
  FLOW(XMIN, XMAX);
  QMACO(EPMACH, UFLOW, OFLOW);
  sink += exponent_limit();
  for (REAL x : kValues) {
    sink += PHI(x);
    REAL capped = x;
    cap_upper_limit(capped);
    if (x >= 100.0f) sink += carried_error(x);
  }
  // The entry routines over every combination; the routines below them only
  // inside the windows their entry routine hands them.
  for (REAL a : {0.0f, 0.3f, 1.0f, -0.5f}) {
    for (REAL b : {0.0f, 0.5f, 1.0f, 2.0f, 1.0e30f}) {
      for (REAL c : kValues) {
        WWPR(a, b, c, P, IER), sink += P;
        WWAS(a, b, c, P, IER), sink += P;
        BBPR(a, b, c, P, IER), sink += P;
        BBAS(a, b, c, P, IER), sink += P;
        const bool late = a > 0 && b > a;
        if (b > 0) WP0B(b, c, P), WPAS0B(b, c, P), sink += P;
        if (late) WPAB(a, b, c, P), WPASAB(a, b, c, P), sink += P;
        if (b > 0 && b <= 1) BB0B(b, c, P), BBAS0B(b, c, P), sink += P;
        if (late && b < 1) BBAB(a, b, c, P), BBASAB(a, b, c, P), sink += P;
        if (b > 0 && c > 0) WIEN1(-c, c, b, P), sink += P;
        IntegrandBlock block{a, b, c, 0.5f};
        if (late) {
          sink += WFUNC1(c, block) + WFUNC2(c, block) + WFUNC3(c, block) + WFUNC4(c, block);
          QNG(WFUNC1, block, -8.0f, c, 5.0e-6f, 5.0e-6f, RESULT, ABSERR, NEVAL, IER),
              sink += RESULT;
        }
        if (!(std::fabs(c) < 1.0e30f)) continue;  // the entry routines above covered these
        for (REAL d : {0.0f, 0.7f, -0.7f, -3.0f}) {
          if (b > 0) GWP0B(b, c, d, P), GWPS0B(b, c, d, P), sink += P;
          if (b > 0 && c > 0) WIENER(-c, -d, c, d, b, P), sink += P;
          if (late) GWPAB(a, b, c, d, P), GWPSAB(a, b, c, d, P), sink += P;
        }
      }
      BB01(b, P), BBAS01(b, P), sink += P;
    }
  }
  for (REAL p : {0.05f, 0.5f, 0.95f, 0.0f, 1.0f, -1.0f}) {
    for (INTEGER jopt = 0; jopt <= 11; ++jopt) {
      REAL A = 0.2f, B = 1.5f, C = 1.0f, D = 0.3f;
      INVWW(A, B, C, D, p, jopt, IER);
      A = 0.2f, B = 0.8f, C = 0.6f;
      INVBB(A, B, C, p, jopt, IER);
      sink += A + B + C + D;
    }
  }
  // The elementary functions' failures hand their reports to the sink.
  const XREAL inf = std::numeric_limits<XREAL>::infinity();
  sink += float(EXP(100) + EXP(-inf) + LOG(-1) + SQRT(-1) + POWER(-2, 0.5L) + POWER(0, -1));
}

TEST(Allocation, TheCounterSeesAnAllocation) {
  counting = true;
  allocations = 0;
  auto* p = new std::vector<int>(100);
  counting = false;
  delete p;
  EXPECT_GE(allocations, 2);
}

TEST(Allocation, NoComputingRoutineAllocates) {
  const SinkScope discard(&kDiscardReports, &kDiscardProgress);
  Routine main{"BPMAIN"};
  allocations = 0;
  counting = true;
  sweep();
  counting = false;
  EXPECT_EQ(allocations, 0) << (BCROSS_COUNT_MALLOC ? "malloc and operator new counted"
                                                    : "operator new counted (sanitizer build)");
  std::printf("allocations during the sweep: %ld (%s)\n", allocations,
              BCROSS_COUNT_MALLOC ? "malloc and operator new" : "operator new only");
}

}  // namespace
}  // namespace bcross

// The late-window quadrature, split at its boundary layer where that is thin.
#include "numeric/late_window.h"

namespace bcross {

namespace {

constexpr REAL EPS = kQuadratureTolerance;
constexpr XREAL kInvSqrt2Pi = 0.398942280401432677939946059934381868L;
constexpr XREAL kWidths = 8;  // the layer piece spans 8 widths: 2*PHI(-8) is 1.2E-15

// QNG hands its integrand the block it was given; the layer's block carries the
// layer and its integrand. Only layer_point reads it, and only QNG calls that,
// with a block built by integrate_across_layer.
struct LayerBlock : IntegrandBlock {
  Layer layer;
  LayerIntegrand integrand = nullptr;
};

REAL layer_point(const REAL& Z, const IntegrandBlock& block) {
  const auto& own = static_cast<const LayerBlock&>(block);
  return own.integrand(Z, own.layer);
}

}  // namespace

XREAL layer_weight(const REAL& Z, const Layer& layer) {
  const XREAL X = layer.U - layer.DELTA * Z;
  return layer.DELTA * EXP(-X * X / 2) * kInvSqrt2Pi;
}

bool integrate_across_layer(Routine& R, Integrand F, LayerIntegrand LAYER,
                            const IntegrandBlock& BLOCK, const REAL& T, const REAL& XLOW,
                            REAL& RESULT, INTEGER& IER) {
  const REAL A = BLOCK.A;
  // 100*T is exact in the extended format; a window of no positive length is
  // left to the caller's quadrature (and its preconditions).
  if (!(T > 0.0f && XREAL(T) * 100 < A)) return false;
  LayerBlock own;
  own.integrand = LAYER;
  Layer& layer = own.layer;
  layer.A = A;
  layer.T = T;
  layer.C = BLOCK.C;
  layer.D = BLOCK.D;
  layer.CA = XREAL(BLOCK.C) + XREAL(A) * BLOCK.D;
  layer.U = layer.CA / SQRT(A);
  layer.DELTA = SQRT(XREAL(T) / A);
  layer.S = REAL(SQRT(T));
  if (!(layer.U <= kStandardBound)) return false;
  const REAL XS = REAL(layer.U - kWidths * layer.DELTA);
  if (!(XS > XLOW)) return false;
  const REAL ZS = REAL((layer.U - XS) / layer.DELTA);

  REAL BULK = 0.0f;
  REAL EDGE = 0.0f;
  REAL ABSERR = 0.0f;
  INTEGER NEVAL = 0;
  INTEGER BULK_IER = 0;
  INTEGER EDGE_IER = 0;
  R.at(3);
  QNG(F, BLOCK, XLOW, XS, EPS, EPS, BULK, ABSERR, NEVAL, BULK_IER);
  QNG(layer_point, own, 0.0f, ZS, EPS, EPS, EDGE, ABSERR, NEVAL, EDGE_IER);
  IER = BULK_IER != 0 ? BULK_IER : EDGE_IER;
  RESULT = REAL(XREAL(BULK) + EDGE);
  return true;
}

}  // namespace bcross

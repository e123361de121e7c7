// RPacejkaLanes: the Magic Formula 5.2 of four tyres at once, one tyre in each lane of an SSE
// register. Every lane does its tyre's scalar RPacejka float operations in their order (and
// calls the same library sines and cosines), so each tyre gets the very bits its own Calculate()
// would give; the formula's arithmetic is done once for the four instead of four times. The car
// evaluates its four wheels' tyres through one after the wheels have found their slips.
//
// The coefficients are copied when it is built (at the car's load): a tyre whose coefficients
// change afterwards needs Build again.
#pragma once

#include "zq/math/zqatanf.h"

class RPacejka;

class RPacejkaLanes {
 public:
  static constexpr int kLanes = 4;

  // Takes the coefficients of the four tyres. False (and not usable) unless all four use the
  // Magic Formula 5.2 set.
  bool Build(RPacejka* const tyres[kLanes]);
  bool IsBuilt() const { return built; }
  void Clear() { built = false; }
  // Evaluates the formula with the inputs each tyre holds (SetInputs and friends) and stores
  // each tyre's forces, moment, stiffnesses and peak forces, as its Calculate() would.
  void Calculate() const;

 private:
  // The coefficients the 5.2 set reads, one lane per tyre.
  // clang-format off
#define RPACEJKA_LANE_COEFFICIENTS(X)                                                         \
  X(lfz0) X(phx1) X(phx2) X(lhx) X(pvx1) X(pvx2) X(lvx) X(lmux) X(lgax) X(pdx1) X(pdx2)     \
  X(pdx3) X(pex1) X(pex2) X(pex3) X(pex4) X(lex) X(pkx1) X(pkx2) X(pkx3) X(lkx) X(lgay)     \
  X(pdy1) X(pdy2) X(pdy3) X(lmuy) X(pky3) X(lky) X(phy1) X(phy2) X(lhy) X(phy3) X(pvy1)     \
  X(pvy2) X(lvy) X(pvy3) X(pvy4) X(pey1) X(pey2) X(pey3) X(pey4) X(ley) X(lgaz) X(qhz1)     \
  X(qhz2) X(qhz3) X(qhz4) X(qbz1) X(qbz2) X(qbz3) X(qbz4) X(qbz5) X(qcz1) X(qdz1) X(qdz2)   \
  X(qdz3) X(qdz4) X(lt) X(qbz10) X(qdz6) X(qdz7) X(qdz8) X(qdz9) X(r0) X(rbx1) X(rbx2)      \
  X(lxal) X(rcx1) X(rex1) X(rex2) X(rhx1) X(rvy1) X(rvy2) X(rvy3) X(muyFactor) X(rvy4)      \
  X(rvy5) X(rvy6) X(lvyka) X(rby1) X(rby2) X(rby3) X(lyka) X(rcy1) X(rey1) X(rey2) X(rhy1)  \
  X(rhy2) X(ssz1) X(ssz2) X(ssz3) X(ssz4) X(ls) X(qez1) X(qez2) X(qez3) X(qez4) X(qez5)
  // clang-format on
#define RPACEJKA_LANE_MEMBER(name) ZQFloat4 name;
  RPACEJKA_LANE_COEFFICIENTS(RPACEJKA_LANE_MEMBER)
#undef RPACEJKA_LANE_MEMBER

  // Products of coefficients alone, formed once as the scalar formula forms them each time.
  ZQFloat4 fz0s;        // fz0 lfz0
  ZQFloat4 cx, cy;      // pcx1 lcx, pcy1 lcy
  ZQFloat4 pky1Fz0s;    // pky1 fz0s
  ZQFloat4 pky2Fz0s;    // pky2 fz0s
  ZQFloat4 r0PerFz0s;   // r0 / fz0s
  ZQFloat4 qbz9Scaled;  // qbz9 lky / lmuy

  struct Trig;
  struct Rare;
  void RareTerms(const Rare& rare, Trig* trig) const;

  RPacejka* tyre[kLanes] = {};
  bool built = false;
};

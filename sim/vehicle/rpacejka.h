// RPacejka: the steady-state force model of one tyre. From the normal load, slip angle, slip
// ratio and camber it gives the longitudinal force, the lateral force and the aligning moment,
// with the slip stiffnesses and peak forces the wheel's friction-circle rules need. Three
// formula sets: Pacejka '89/'96, the MF-Tyre 5.2 Magic Formula and its 2006 variant. Each
// wheel holds one by value.
#pragma once

class QInfo;

class RPacejka {
 public:
  enum Model { PACEJKA89 = 0, MF52 = 1, PACEJKA2006 = 2 };

  RPacejka();

  // Inputs in the wheel's units; stored in the formula units (degrees, percent, kN).
  void SetCamber(float rad) { camber = rad * 57.29578f; }
  void SetSlipAngle(float rad) { slipAngle = rad * 57.29578f; }
  void SetSlipRatio(float ratio) { slipRatio = ratio * 100.0f; }
  void SetNormalForce(float n) { load = n * 0.001f; }
  // Inputs already in formula units (camber and slip angle in degrees, slip ratio in percent,
  // load in kN).
  void SetInputs(float loadKN, float slipAngleDeg, float slipRatioPercent, float camberDeg) {
    load = loadKN;
    slipAngle = slipAngleDeg;
    slipRatio = slipRatioPercent;
    camber = camberDeg;
  }

  void Calculate() {
    if (model == PACEJKA89)
      CalcPacejka89();
    else
      model == PACEJKA2006 ? CalcMagicFormula<true>() : CalcMagicFormula<false>();
  }

  // Reads the model from car.ini under the prefix (wheel<i>.pacejka); `carDir` is the folder a
  // .tir import is relative to. Always true.
  bool Load(const QInfo* info, const char* prefix, const char* carDir);
  // Takes the Magic Formula 5.2 set from a tyre property file; model becomes MF52.
  void ImportTir(const char* path);
  // All coefficients back to their construction values.
  void Clear();

  float GetFx() const { return Fx; }
  float GetFy() const { return Fy; }
  float GetMz() const { return Mz; }
  float GetMaxFx() const { return maxFx; }
  float GetMaxFy() const { return maxFy; }
  void SetFx(float v) { Fx = v; }
  void SetFy(float v) { Fy = v; }
  void SetMz(float v) { Mz = v; }
  void SetMaxFx(float v) { maxFx = v; }
  void SetMaxFy(float v) { maxFy = v; }
  float GetLongitudinalStiffness() const { return longStiffness; }
  float GetLateralStiffness() const { return latStiffness; }
  float GetLongFriction() const;
  float GetLatFriction() const;
  const char* GetModelName() const;
  int GetModel() const { return model; }
  void SetModel(int m) { model = m; }

  // Looks up a coefficient or scaling factor by its key name ("a3", "pcy1", "lmuy", ...);
  // null for an unknown name. Used by the loaders and by tests.
  float* FindCoefficient(const char* name);

  // Pacejka '89/'96 coefficients.
  float a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a111, a112, a12, a13;
  float b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12;
  float c0, c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14, c15, c16, c17;
  // Magic Formula scaling factors.
  float lfz0, lcx, lmux, lex, lkx, lhx, lvx, lgax, lcy, lmuy, ley, lky, lhy, lvy, lgay, ltr, lres,
      lgaz, lxal, lyka, lvyka, ls, lsgkp, lsgal, lgyr, lmx, lvmx, lmy, lmr, lt;
  // Magic Formula longitudinal coefficients.
  float pcx1, pdx1, pdx2, pdx3, pex1, pex2, pex3, pex4, pkx1, pkx2, pkx3, phx1, phx2, pvx1, pvx2,
      rbx1, rbx2, rbx3, rcx1, rex1, rex2, rhx1, ptx1, ptx2, ptx3;
  // Magic Formula lateral coefficients.
  float pcy1, pdy1, pdy2, pdy3, pey1, pey2, pey3, pey4, pky1, pky2, pky3, phy1, phy2, phy3, pvy1,
      pvy2, pvy3, pvy4, rby1, rby2, rby3, rby4, rcy1, rey1, rey2, rhy1, rhy2, rvy1, rvy2, rvy3,
      rvy4, rvy5, rvy6, pty1, pty2;
  // Magic Formula aligning-moment coefficients.
  float qbz1, qbz2, qbz3, qbz4, qbz5, qbz6, qbz9, qbz10, qcz1, qdz1, qdz2, qdz3, qdz4, qdz6, qdz7,
      qdz8, qdz9, qez1, qez2, qez3, qez4, qez5, qhz1, qhz2, qhz3, qhz4, ssz1, ssz2, ssz3, ssz4;
  // Extra factors of the 2006 set; no key sets them.
  float zeta[9];
  float r0, fz0, longv, mbelt;
  float muyFactor;

 private:
  friend class RPacejkaLanes;  // reads the inputs and writes the outputs of four at once

  void CalcPacejka89();
  template <bool kV2006>
  void CalcMagicFormula();
  void CheckCamber();

  int model = PACEJKA89;
  float camber = 0, slipAngle = 0, slipRatio = 0, load = 0;
  float Fx = 0, Fy = 0, Mz = 0;
  float longStiffness = 0, latStiffness = 0;
  float maxFx = 0, maxFy = 0;
};

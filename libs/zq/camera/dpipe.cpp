/*
 * Keeps a copy of fixed-function OpenGL state and calls OpenGL only when a requested value differs
 * from that copy. Enable and Disable both go through Change, which picks either the shared bits or
 * the flags of the active texture unit, so the unit has to be selected first. The skipping is
 * right only while copy and context agree: code that changes the same state directly must restore
 * it or have SyncFromGL reload the copy. SyncCheck compares the two and reports, without
 * correcting the copy. Perspective and Frustum keep no state and act on whatever matrix is
 * current.
 */
#include "zq/camera/dpipe.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstdio>

#include "naxo/app/qopengl.h"
#include "naxo/core/qdebug.h"

namespace {

// GL enable and mirror bit of the shared states; unit states have no entry.
struct StateInfo {
  // 0 for depth writing, which is no glEnable capability and goes through QGLDepthMask instead.
  GLenum cap;
  int enableBit;  // 0: a texture-unit flag
  // Bit in TexUnit::flags, used when enableBit is 0.
  int unitBit;
};
// Indexed directly by state id, so the rows must stay in the order of the enum in DPipe.
constexpr StateInfo kStates[DPipe::STATE_COUNT] = {
    {GL_LIGHTING, DPipe::EN_LIGHTING, 0},
    {GL_LIGHT0, DPipe::EN_LIGHT0, 0},
    {GL_DEPTH_TEST, DPipe::EN_DEPTH_TEST, 0},
    {GL_CULL_FACE, DPipe::EN_CULL_FACE, 0},
    {GL_POLYGON_OFFSET_FILL, DPipe::EN_POLYGON_OFFSET_FILL, 0},
    {GL_ALPHA_TEST, DPipe::EN_ALPHA_TEST, 0},
    {0, DPipe::EN_DEPTH_WRITE, 0},
    {GL_BLEND, DPipe::EN_BLEND, 0},
    {GL_FOG, DPipe::EN_FOG, 0},
    {GL_TEXTURE_2D, 0, DPipe::TexUnit::TEXTURE_2D},
    {GL_TEXTURE_CUBE_MAP, 0, DPipe::TexUnit::TEXTURE_CUBE_MAP},
    {GL_TEXTURE_GEN_S, 0, DPipe::TexUnit::GEN_S},
    {GL_TEXTURE_GEN_T, 0, DPipe::TexUnit::GEN_T},
    {GL_TEXTURE_GEN_R, 0, DPipe::TexUnit::GEN_R},
    {GL_TEXTURE_GEN_Q, 0, DPipe::TexUnit::GEN_Q},
    {GL_SAMPLE_ALPHA_TO_COVERAGE, DPipe::EN_SAMPLE_ALPHA_TO_COVERAGE, 0},
};

bool IsOn(GLenum cap) {
  return glIsEnabled(cap) == GL_TRUE;
}

// Switches OpenGL without touching activeUnit. The client unit has to follow, since texture
// coordinate arrays are enabled per client unit. Where an entry point is null, its call is
// skipped.
void SelectUnit(int unit) {
  if (qglActiveTextureARB) qglActiveTextureARB(GL_TEXTURE0 + unit);
  if (qglClientActiveTextureARB) qglClientActiveTextureARB(GL_TEXTURE0 + unit);
}

// Compares with a tolerance of 0.0001 per component, as colours may come back from OpenGL slightly
// rounded.
bool SameColour(const float* a, const float* b) {
  for (int i = 0; i < 4; i++) {
    if (std::fabs(a[i] - b[i]) > 1e-4f) return false;
  }
  return true;
}

}  // namespace

void DPipe::TexUnit::EnableTexture2D() {
  // glEnable reaches the unit active in OpenGL, while flags belongs to this object; if those were
  // two different units, the bit would describe the wrong one.
  if (flags & TEXTURE_2D) return;
  glEnable(GL_TEXTURE_2D);
  flags |= TEXTURE_2D;
}

void DPipe::TexUnit::DisableTexture2D() {
  if (!(flags & TEXTURE_2D)) return;
  glDisable(GL_TEXTURE_2D);
  flags &= ~TEXTURE_2D;
}

// The five values in the initialiser list are OpenGL's own initial ones, so for them the copy
// matches a fresh context without a query.
DPipe::DPipe(ZQBuild build)
    : matrixMode(GL_MODELVIEW),
      cullFace(GL_BACK),
      depthFunc(GL_LESS),
      alphaFunc(GL_ALWAYS),
      frontFace(GL_CCW) {
  for (TexUnit& u : units) {
    u.texEnvMode = GL_REPLACE;
    u.flags = 0;
  }
  // A failed glGet leaves its target unchanged, so the preset 1 then stands.
  GLint n = 1;
  glGetIntegerv(build == ZQBuild::Editor ? GL_MAX_TEXTURE_UNITS : GL_MAX_TEXTURE_IMAGE_UNITS_ARB,
                &n);
  if (n > kMaxUnits) {
    qlog("Your gfxcard supports %d units - render pipe only supports %d; capped", n, kMaxUnits);
    n = kMaxUnits;
  }
  // Keeps unitCount within 1..kMaxUnits, which lets the loops index units by it: a reported 32
  // ends as 8, a reported 0 as 1.
  unitCount = n < 1 ? 1 : n;
}

DPipe::~DPipe() = default;

// The common path of Enable and Disable. An unknown id is reported and changes nothing.
void DPipe::Change(int state, bool on) {
  if (state < 0 || state >= STATE_COUNT) {
    if (on)
      qwarn("DPipe:Enable(%d) unknown", state);
    else
      qwarn("DPipe:Disable(%d) unknown", state);
    return;
  }
  const StateInfo& s = kStates[state];
  // Shared states live in enables; a texture state belongs to the active unit, so enabling
  // TEXTURE_2D on unit 2 leaves the bit of unit 0 as it was.
  int* bits = s.enableBit ? &enables : &units[activeUnit].flags;
  int bit = s.enableBit ? s.enableBit : s.unitBit;
  // Enable(BLEND) on a cleared copy calls glEnable and sets 0x80; a second Enable(BLEND) returns
  // here.
  if (((*bits & bit) != 0) == on) return;
  if (state == DEPTH_WRITE)
    QGLDepthMask(on ? GL_TRUE : GL_FALSE);
  else if (on)
    glEnable(s.cap);
  else
    glDisable(s.cap);
  if (on)
    *bits |= bit;
  else
    *bits &= ~bit;
}

void DPipe::Enable(int state) {
  Change(state, true);
}

void DPipe::Disable(int state) {
  Change(state, false);
}

void DPipe::SetActiveTexture(int unit) {
  // The limit is unitCount, not kMaxUnits, so a unit beyond what the pipe counted at construction
  // is refused and the previous one stays active.
  if (unit < 0 || unit >= unitCount) {
    qwarn("DPipe:SetActiveTexture(%d) out of range (%d units)", unit, unitCount);
    return;
  }
  if (unit == activeUnit) return;
  activeUnit = unit;
  SelectUnit(unit);
}

// Chooses which side is culled; whether culling happens at all is the separate CULL_FACE state.
void DPipe::SetCullFace(int face) {
  if (face == cullFace) return;
  glCullFace(static_cast<GLenum>(face));
  cullFace = face;
}

void DPipe::SetMatrixMode(int mode) {
  if (mode == matrixMode) return;
  glMatrixMode(static_cast<GLenum>(mode));
  matrixMode = mode;
}

namespace {

// Swaps the two windings when flip is set. Applying it twice gives back GL_CW or GL_CCW, which
// SyncFromGL relies on.
int Flipped(int face, bool flip) {
  if (!flip) return face;
  return face == GL_CW ? GL_CCW : GL_CW;
}

}  // namespace

int DPipe::GetGLFrontFace() const {
  return Flipped(frontFace, frontFaceFlip);
}

void DPipe::SetFrontFace(int face) {
  // Compares what OpenGL holds before and after, not the stored face. With the flip on and GL_CCW
  // stored, OpenGL has GL_CW; setting GL_CW here sends GL_CCW.
  const int before = GetGLFrontFace();
  frontFace = face;
  if (GetGLFrontFace() != before) glFrontFace(static_cast<GLenum>(GetGLFrontFace()));
}

// The stored face stays as it is, so clearing the flip brings back the earlier winding. Setting
// the same value again makes no OpenGL call.
void DPipe::SetFrontFaceFlip(bool on) {
  const int before = GetGLFrontFace();
  frontFaceFlip = on;
  if (GetGLFrontFace() != before) glFrontFace(static_cast<GLenum>(GetGLFrontFace()));
}

void DPipe::SyncFromGL() {
  // DEPTH_WRITE is left out because its table row has no capability that glIsEnabled could be
  // asked about.
  static constexpr int kShared[] = {ALPHA_TEST, LIGHTING,
                                    LIGHT0,     DEPTH_TEST,
                                    CULL_FACE,  POLYGON_OFFSET_FILL,
                                    BLEND,      SAMPLE_ALPHA_TO_COVERAGE,
                                    FOG};
  for (int state : kShared) {
    if (IsOn(kStates[state].cap))
      enables |= kStates[state].enableBit;
    else
      enables &= ~kStates[state].enableBit;
  }
  // Depth writing goes the other way: it is switched on in OpenGL and in the copy, whatever it was
  // before.
  QGLDepthMask(GL_TRUE);
  enables |= EN_DEPTH_WRITE;
  for (int u = 0; u < unitCount; u++) {
    SetActiveTexture(u);
    // Relies on the ids TEXTURE_2D to TEXTURE_GEN_Q (9 to 14) being consecutive and holding
    // nothing but per-unit states.
    for (int state = TEXTURE_2D; state <= TEXTURE_GEN_Q; state++) {
      if (IsOn(kStates[state].cap))
        units[u].flags |= kStates[state].unitBit;
      else
        units[u].flags &= ~kStates[state].unitBit;
    }
  }
  // The loop ends with activeUnit on the last unit. Going back to 0 also means that the texture
  // environment mode read at the end is stored in units[0].
  SetActiveTexture(0);
  GLint v = 0;
  glGetIntegerv(GL_MATRIX_MODE, &v);
  matrixMode = v;
  GLfloat f = 0;
  glGetMaterialfv(GL_FRONT, GL_SHININESS, &f);
  // The copy is an int, so a fraction is cut off: 12.7 is kept as 12.
  shininess = static_cast<int>(f);
  glGetMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
  glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
  glGetMaterialfv(GL_FRONT, GL_SPECULAR, specular);
  glGetMaterialfv(GL_FRONT, GL_EMISSION, emission);
  glGetIntegerv(GL_CULL_FACE_MODE, &v);
  cullFace = v;
  glGetIntegerv(GL_FRONT_FACE, &v);
  // OpenGL reports the winding after the flip, so the flip is undone before storing: GL_CW read
  // with the flip on is kept as GL_CCW.
  frontFace = Flipped(v, frontFaceFlip);
  glGetIntegerv(GL_DEPTH_FUNC, &v);
  depthFunc = v;
  glGetIntegerv(GL_ALPHA_TEST_FUNC, &v);
  alphaFunc = v;
  glGetFloatv(GL_ALPHA_TEST_REF, &f);
  alphaRef = f;
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &v);
  units[activeUnit].texEnvMode = v;
}

namespace {

struct EnableCheck {
  GLenum cap;
  int bit;
  // The texts name the state the copy expects, which is the opposite of what OpenGL has.
  const char* offText;  // OpenGL has it on, the mirror off
  const char* onText;
};
constexpr EnableCheck kEnableChecks[] = {
    {GL_ALPHA_TEST, DPipe::EN_ALPHA_TEST, "DPipe: GL_ALPHA_TEST expected to be off",
     "DPipe: GL_ALPHA_TEST expected to be on"},
    {GL_LIGHTING, DPipe::EN_LIGHTING, "DPipe: GL_LIGHTING expected to be off",
     "DPipe: GL_LIGHTING expected to be on"},
    {GL_LIGHT0, DPipe::EN_LIGHT0, "DPipe: GL_LIGHT0 expected to be off",
     "DPipe: GL_LIGHT0 expected to be on"},
    {GL_DEPTH_TEST, DPipe::EN_DEPTH_TEST, "DPipe: GL_DEPTH_TEST expected to be off",
     "DPipe: GL_DEPTH_TEST expected to be on"},
    {GL_CULL_FACE, DPipe::EN_CULL_FACE, "DPipe: GL_CULL_FACE expected to be off",
     "DPipe: GL_CULL_FACE expected to be on"},
    {GL_POLYGON_OFFSET_FILL, DPipe::EN_POLYGON_OFFSET_FILL,
     "DPipe: GL_POLYGON_OFFSET_FILL expected to be off",
     "DPipe: GL_POLYGON_OFFSET_FILL expected to be on"},
};

struct UnitCheck {
  GLenum cap;
  int bit;
  const char* offText;
  const char* onText;
};
// These texts end in "unit" because SyncCheck appends the unit number.
constexpr UnitCheck kUnitChecks[] = {
    {GL_TEXTURE_2D, DPipe::TexUnit::TEXTURE_2D, "DPipe: GL_TEXTURE_2D expected to be off for unit",
     "DPipe: GL_TEXTURE_2D expected to be on for unit"},
    {GL_TEXTURE_CUBE_MAP, DPipe::TexUnit::TEXTURE_CUBE_MAP,
     "DPipe: GL_TEXTURE_CUBE_MAP expected to be off for unit",
     "DPipe: GL_TEXTURE_CUBE_MAP expected to be on for unit"},
    {GL_TEXTURE_GEN_S, DPipe::TexUnit::GEN_S, "DPipe: GL_TEXTURE_GEN_S expected to be off for unit",
     "DPipe: GL_TEXTURE_GEN_S expected to be on for unit"},
    {GL_TEXTURE_GEN_T, DPipe::TexUnit::GEN_T, "DPipe: GL_TEXTURE_GEN_T expected to be off for unit",
     "DPipe: GL_TEXTURE_GEN_T expected to be On for unit"},
    {GL_TEXTURE_GEN_R, DPipe::TexUnit::GEN_R, "DPipe: GL_TEXTURE_GEN_R expected to be off for unit",
     "DPipe: GL_TEXTURE_GEN_R expected to be On for unit"},
    {GL_TEXTURE_GEN_Q, DPipe::TexUnit::GEN_Q, "DPipe: GL_TEXTURE_GEN_Q expected to be off for unit",
     "DPipe: GL_TEXTURE_GEN_Q expected to be on for unit"},
};

struct ArrayCheck {
  GLenum array;
  int bit;
  const char* name;
};
constexpr ArrayCheck kArrayChecks[] = {
    {GL_VERTEX_ARRAY, DPipe::AR_VERTEX, "GL_VERTEX_ARRAY"},
    {GL_NORMAL_ARRAY, DPipe::AR_NORMAL, "GL_NORMAL_ARRAY"},
    {GL_COLOR_ARRAY, DPipe::AR_COLOR, "GL_COLOR_ARRAY"},
};

}  // namespace

int DPipe::SyncCheck(const char* label) {
  // The label is printed with %s, which must not be given null.
  if (!label) label = "";
  int differences = 0;
  // Prints one warning and counts one difference.
  auto report = [&](const char* detail) {
    qwarn("DPipe:SyncCheck(): %s (%s)", detail, label);
    differences++;
  };
  // Counts a difference whose details follow in separate warnings, so a wrong colour prints three
  // lines but adds 1 to the result.
  auto trouble = [&]() { report("Trouble"); };
  char text[160];

  for (const EnableCheck& c : kEnableChecks) {
    bool gl = IsOn(c.cap), mirror = (enables & c.bit) != 0;
    if (gl && !mirror) report(c.offText);
    if (!gl && mirror) report(c.onText);
  }
  GLboolean depthMask = GL_TRUE;
  // The depth mask is a value rather than an enable, so glIsEnabled cannot answer for it.
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  bool depthWrite = (enables & EN_DEPTH_WRITE) != 0;
  if (depthMask == GL_TRUE && !depthWrite) report("DPipe: glDepthMask(FALSE) was expected");
  if (depthMask != GL_TRUE && depthWrite) report("DPipe: glDepthMask(TRUE) was expected");
  bool blend = IsOn(GL_BLEND), mirrorBlend = (enables & EN_BLEND) != 0;
  if (blend && !mirrorBlend) report("DPipe: GL_BLEND was expected to be off");
  if (!blend && mirrorBlend) report("DPipe: GL_BLEND was expected to be on");
  bool a2c = IsOn(GL_SAMPLE_ALPHA_TO_COVERAGE);
  bool mirrorA2c = (enables & EN_SAMPLE_ALPHA_TO_COVERAGE) != 0;
  if (a2c && !mirrorA2c) report("DPipe: GL_SAMPLE_ALPHA_TO_COVERAGE_ARB was expected to be off");
  if (!a2c && mirrorA2c) report("DPipe: GL_SAMPLE_ALPHA_TO_COVERAGE_ARB was expected to be on");

  // The loops below use SelectUnit rather than SetActiveTexture, so the check moves OpenGL through
  // the units while activeUnit stays as it was.
  int keepUnit = activeUnit;
  for (int u = 0; u < unitCount; u++) {
    SelectUnit(u);
    for (const UnitCheck& c : kUnitChecks) {
      bool gl = IsOn(c.cap), mirror = (units[u].flags & c.bit) != 0;
      if (gl == mirror) continue;
      std::snprintf(text, sizeof text, "%s %d", gl ? c.offText : c.onText, u);
      report(text);
    }
  }
  bool fog = IsOn(GL_FOG), mirrorFog = (enables & EN_FOG) != 0;
  if (fog && !mirrorFog) report("DPipe: GL_FOG was expected to be off");
  if (!fog && mirrorFog) report("DPipe: GL_FOG was expected to be on");

  GLint v = 0;
  glGetIntegerv(GL_MATRIX_MODE, &v);
  if (v != matrixMode) {
    trouble();
    qwarn("DPipe: unexpected matrixmode: pipe had %d, OpenGL has %d\n", matrixMode, v);
  }
  struct ColourCheck {
    GLenum name;
    const float* mirror;
    const char* text;
  };
  const ColourCheck colours[] = {
      {GL_AMBIENT, ambient, "DPipe: ambient color not expected as set"},
      {GL_DIFFUSE, diffuse, "DPipe: diffuse color not expected as set"},
      {GL_SPECULAR, specular, "DPipe: specular color not expected as set"},
      {GL_EMISSION, emission, "DPipe: emission color not expected as set"},
  };
  for (const ColourCheck& c : colours) {
    GLfloat gl[4] = {};
    glGetMaterialfv(GL_FRONT, c.name, gl);
    if (SameColour(gl, c.mirror)) continue;
    trouble();
    qwarn("%s", c.text);
    qwarn("OpenGL: %.1f %.1f %.1f %.1f, DPipe: %.1f %.1f %.1f %.1f", gl[0], gl[1], gl[2], gl[3],
          c.mirror[0], c.mirror[1], c.mirror[2], c.mirror[3]);
  }
  struct ValueCheck {
    GLenum name;
    int mirror;
    const char* text;
  };
  // GL_FRONT_FACE is compared with the flipped winding, as that is what OpenGL was given;
  // comparing frontFace would report a difference in each mirrored view.
  const ValueCheck values[] = {
      {GL_CULL_FACE_MODE, cullFace, "GL_CULL_FACE_MODE"},
      {GL_FRONT_FACE, GetGLFrontFace(), "GL_FRONT_FACE"},
      {GL_DEPTH_FUNC, depthFunc, "GL_DEPTH_FUNC"},
      {GL_ALPHA_TEST_FUNC, alphaFunc, "GL_ALPHA_TEST_FUNC"},
  };
  for (const ValueCheck& c : values) {
    glGetIntegerv(c.name, &v);
    if (v == c.mirror) continue;
    trouble();
    qwarn("DPipe: %s not as expected; OpenGL has %d, pipe has %d", c.text, v, c.mirror);
  }
  GLfloat ref = 0;
  glGetFloatv(GL_ALPHA_TEST_REF, &ref);
  // A tolerance again, since the reference is a float that OpenGL may store with less precision.
  if (std::fabs(ref - alphaRef) > 1e-4f) {
    trouble();
    qwarn("DPipe: GL_ALPHA_TEST_REF not as expected; OpenGL has %.3f, pipe has %.3f", ref,
          alphaRef);
  }
  for (const ArrayCheck& c : kArrayChecks) {
    bool gl = IsOn(c.array), mirror = (arrays & c.bit) != 0;
    if (gl == mirror) continue;
    std::snprintf(text, sizeof text, "DPipe: %s expected to be %s", c.name, mirror ? "on" : "off");
    report(text);
  }
  // Coordinate arrays are client state held per unit, hence a second walk through the units.
  for (int u = 0; u < unitCount; u++) {
    SelectUnit(u);
    bool gl = IsOn(GL_TEXTURE_COORD_ARRAY);
    bool mirror = (units[u].flags & TexUnit::COORD_ARRAY) != 0;
    if (gl == mirror) continue;
    std::snprintf(text, sizeof text, "DPipe: GL_TEXTURE_COORD_ARRAY expected to be %s for unit %d",
                  mirror ? "on" : "off", u);
    report(text);
  }
  // Puts OpenGL on the unit that the copy names as active.
  SelectUnit(keepUnit);
  return differences;
}

// Prints the copy alone and asks OpenGL nothing, so it shows what the pipe believes, not what the
// context holds.
void DPipe::DbgPrint(const char* label) const {
  qdbg("DPipe (%p): %s\n", static_cast<const void*>(this), label ? label : "");
  qdbg("  arrays: 0x%x, enable 0x%x, matrixMode %d\n", arrays, enables, matrixMode);
  qdbg("  cullFace %d, curTexUnit %d\n", cullFace, activeUnit);
  qdbg("  texture units: %d\n", unitCount);
  qdbg("  arrays enabled: %s %s %s %s %s ", (arrays & AR_VERTEX) ? "VERTEX_ARRAY" : "",
       (arrays & AR_COLOR) ? "COLOR_ARRAY" : "", (arrays & AR_NORMAL) ? "NORMAL_ARRAY" : "",
       (arrays & AR_INDEX) ? "INDEX_ARRAY" : "", (arrays & AR_TANGENT) ? "TANGENT_ARRAY" : "");
  // Runs over the whole array rather than unitCount; units beyond the count start with no flags
  // and SetActiveTexture refuses them.
  for (int u = 0; u < kMaxUnits; u++) {
    if (units[u].flags & TexUnit::COORD_ARRAY) qdbg("TEXCOORD_ARRAY[%d] ", u);
  }
  qdbg("\n");
  qdbg("  texunits tex2D enabled: ");
  for (int u = 0; u < kMaxUnits; u++) {
    if (units[u].flags & TexUnit::TEXTURE_2D) qdbg("unit%d", u);
  }
  qdbg("----\n");
}

void DPipe::Perspective(float fovDegrees, float aspect, float zNear, float zFar, float from,
                        float to) {
  // fovDegrees is the full vertical angle; dividing by 360 instead of 180 halves it while
  // converting to radians. At 90 degrees top equals zNear.
  double top = std::tan(fovDegrees * M_PI / 360.0) * zNear;
  double right = top * aspect;
  double left = -right;
  // With top = 1 and aspect 2 the width runs from -2 to 2, so the slice 0.5..1 covers 0..2. Slices
  // 0..0.5 and 0.5..1 share the edge at 0 and join without a gap. glFrustum multiplies the current
  // matrix, so the caller selects the projection matrix and loads its starting value first.
  glFrustum(left + (right - left) * from, left + (right - left) * to, -top, top, zNear, zFar);
}

// Takes the edges on the near plane as given, so the volume may be off-centre. OpenGL rejects
// equal opposite edges and near or far distances that are not positive.
void DPipe::Frustum(float left, float right, float bottom, float top, float zNear, float zFar) {
  glFrustum(left, right, bottom, top, zNear, zFar);
}

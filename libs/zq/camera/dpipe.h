// DPipe: the renderer's mirror of the fixed-function OpenGL state it changes
// most (enables, texture units, cull face, front face, matrix mode, active
// unit, material colours), so that redundant state changes are skipped. It
// can be filled from OpenGL and compared against it while debugging, and
// holds the cameras' two projection calls and their front-face flip. One per
// renderer; rendering thread with its GL context current.
#pragma once

#include "zq/texture/zqbuild.h"

class DPipe {
 public:
  static constexpr int kMaxUnits = 8;
  // State ids of Enable and Disable.
  enum {
    LIGHTING = 0,
    LIGHT0 = 1,
    DEPTH_TEST = 2,
    CULL_FACE = 3,
    POLYGON_OFFSET_FILL = 4,
    ALPHA_TEST = 5,
    DEPTH_WRITE = 6,
    BLEND = 7,
    FOG = 8,
    TEXTURE_2D = 9,
    TEXTURE_CUBE_MAP = 10,
    TEXTURE_GEN_S = 11,
    TEXTURE_GEN_T = 12,
    TEXTURE_GEN_R = 13,
    TEXTURE_GEN_Q = 14,
    SAMPLE_ALPHA_TO_COVERAGE = 15,
    STATE_COUNT = 16
  };
  // Bits of `enables`.
  enum {
    EN_LIGHTING = 0x1,
    EN_LIGHT0 = 0x2,
    EN_DEPTH_TEST = 0x4,
    EN_CULL_FACE = 0x8,
    EN_POLYGON_OFFSET_FILL = 0x10,
    EN_ALPHA_TEST = 0x20,
    EN_DEPTH_WRITE = 0x40,
    EN_BLEND = 0x80,
    EN_FOG = 0x100,
    EN_SAMPLE_ALPHA_TO_COVERAGE = 0x2000
  };
  // Bits of `arrays`.
  enum { AR_VERTEX = 0x1, AR_COLOR = 0x4, AR_NORMAL = 0x8, AR_INDEX = 0x10, AR_TANGENT = 0x20 };

  struct TexUnit {
    enum {
      GEN_S = 0x1,
      GEN_T = 0x2,
      GEN_R = 0x4,
      GEN_Q = 0x8,
      COORD_ARRAY = 0x10,
      TEXTURE_2D = 0x20,
      TEXTURE_CUBE_MAP = 0x40
    };
    // The unit must be the active one.
    void EnableTexture2D();
    void DisableTexture2D();

    int texEnvMode;
    int flags;
  };

  explicit DPipe(ZQBuild build = ZQBuild::Editor);
  ~DPipe();
  DPipe(const DPipe&) = delete;
  DPipe& operator=(const DPipe&) = delete;

  void Enable(int state);
  void Disable(int state);
  void SetActiveTexture(int unit);
  void SetCullFace(int face);
  // glMatrixMode only when the mode differs from the mirrored one.
  void SetMatrixMode(int mode);
  // The front face as an unmirrored view means it (GL_CCW or GL_CW); while
  // the flip is on, OpenGL gets the other winding. glFrontFace only when
  // what OpenGL has changes.
  void SetFrontFace(int face);
  // A mirrored projection turns every winding round; the cameras set this
  // for mirrored views and clear it otherwise.
  void SetFrontFaceFlip(bool on);

  void SyncFromGL();
  // Warns about every item where OpenGL differs from the mirror; returns the
  // number of differences.
  int SyncCheck(const char* label);
  void DbgPrint(const char* label) const;

  // A horizontal slice from..to (fractions of the width) of a symmetric
  // perspective frustum.
  void Perspective(float fovDegrees, float aspect, float zNear, float zFar, float from, float to);
  void Frustum(float left, float right, float bottom, float top, float zNear, float zFar);

  int GetUnitCount() const { return unitCount; }
  int GetActiveUnit() const { return activeUnit; }
  int GetEnables() const { return enables; }
  int GetCullFace() const { return cullFace; }
  int GetMatrixMode() const { return matrixMode; }
  int GetFrontFace() const { return frontFace; }
  bool IsFrontFaceFlipped() const { return frontFaceFlip; }
  // The winding OpenGL is given for the front face.
  int GetGLFrontFace() const;
  const TexUnit& GetUnit(int i) const { return units[i < 0 || i >= kMaxUnits ? 0 : i]; }

  int reserved = 0;
  TexUnit units[kMaxUnits];
  int arrays = 0;
  int enables = 0;
  int matrixMode;
  int cullFace;
  int activeUnit = 0;
  int depthFunc;
  int alphaFunc;
  float alphaRef = 0.0f;
  int shininess = 0;
  float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
  float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
  float specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float emission[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  int unitCount = 1;
  int frontFace;
  bool frontFaceFlip = false;

 private:
  void Change(int state, bool on);
};

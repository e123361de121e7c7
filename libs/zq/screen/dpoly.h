// DPoly: a free-standing textured polygon drawn in immediate mode: a small
// vertex array, an optional texture (not owned), a blend mode, a constant
// alpha, a translation and three rotation angles. Only quads are drawn. The
// overlay meshes (DMesh) own their polygons.
#pragma once

class DTexture;
class QRect;

// When non-zero (the default), quads are drawn in two passes so that they
// also write destination alpha; the fade screen switches it off.
extern int zqPolyTwoPassAlpha;

struct DPolyVertex {
  float x = 0, y = 0, z = 0;
  float u = 0, v = 0;
  float extra[4] = {0, 0, 0, 0};  // carried, not read
};

class DPoly {
 public:
  enum { OBSOLETE_BLEND = 1, CULL = 2 };
  enum { MIRROR_X = 1, MIRROR_Y = 2 };

  DPoly() = default;
  ~DPoly();
  DPoly(const DPoly&) = delete;
  DPoly& operator=(const DPoly&) = delete;

  // A new zero-filled array of n vertices. A polygon whose array cannot be
  // had is empty.
  void Define(int n);
  int GetCount() const { return count; }
  // Entries outside the array are ignored.
  void SetVertex(int i, const DPolyVertex& v);
  const DPolyVertex* GetVertex(int i) const;
  void Translate(float dx, float dy, float dz);
  float GetWidth() const;
  float GetHeight() const;
  void SetWidth(float w);
  void SetHeight(float h);

  void Enable(int bits);
  void Disable(int bits) { flags &= ~bits; }
  int GetFlags() const { return flags; }
  void SetPosition(float x, float y, float z);
  void SetRotation(float x, float y, float z);
  // 1: alpha blending; anything else: off.
  void SetBlendMode(int mode) { blendMode = mode; }
  int GetBlendMode() const { return blendMode; }
  void SetAlpha(float a) { alpha = a; }
  float GetAlpha() const { return alpha; }
  void SetTexture(DTexture* t) { texture = t; }
  DTexture* GetTexture() const { return texture; }
  // The texture and the coordinates of three or four vertices from vertex i
  // on (taken modulo the count), so that the pixel rectangle (rows from the
  // top of the image) maps upright; MIRROR_X and MIRROR_Y flip it.
  void SetTextureRect(DTexture* t, const QRect& rect, int i, int mirror = 0);

  void Paint() const;

 private:
  DPolyVertex* vertices = nullptr;  // qcalloc'd
  int count = 0;
  DTexture* texture = nullptr;
  int flags = 0;
  int blendMode = 0;
  float alpha = 1.0f;
  float position[3] = {0, 0, 0};
  float rotation[3] = {0, 0, 0};
};

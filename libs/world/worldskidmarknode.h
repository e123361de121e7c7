// WorldSkidmarkNode: every skid mark of the race: 100 strips, each a fixed
// buffer of points (left edge, right edge, intensity) drawn as a triangle
// strip over the road. The wheels start strips, add points while a tyre
// slides and end strips; the replay player reproduces them by strip number.
// The marks of a track are kept in "skids.bin" in the track's folder.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "naxo/core/qstring.h"
#include "world/worldbillboardnode.h"
#include "zq/math/dvector3.h"

class DTexture;
class QInfo;

class WorldSkidmarkNode : public WorldSelfPaintNode {
 public:
  static constexpr int kStrips = 100;
  static constexpr int kVersion = 100;
  static constexpr int kFixedSize = 2116;  // the file before the points
  enum { NO_SAVE = 0x1 };

  struct Point {
    float left[3];
    float right[3];
    float intensity;
  };
  static_assert(sizeof(Point) == 28);

  WorldSkidmarkNode(WorldScene* scene, const char* name);
  ~WorldSkidmarkNode() override;

  const char* GetClassName() const override { return "skidmark"; }
  int Enter(WorldCullInfo* info) override;
  int Paint(WorldRenderer* renderer) override;
  int Update(float dt) override {
    (void)dt;
    return 0;
  }

  // Reads <prefix>.skid_mark_save, .skid_mark_buffer and .skid_mark_enable
  // and allocates the strips; the editor's build loads "skidmark_v.cg" and
  // "skidmark_f.cg" from the shader folder into the material.
  void Init(const QInfo* settings, const char* prefix, const char* shaderFolder);
  int GetVertexProgram() const;
  int GetFragmentProgram() const;
  // The strip taken longest ago, with a free one preferred, so that two
  // wheels never write one ribbon.
  int NewStrip();
  // The replay's way to reproduce a number; -1 for a number outside 0..99.
  int TakeStrip(int number);
  // strip -1 takes a new strip; another number outside 0..99 is refused (-1
  // returned). Returns the strip now in use.
  int AddPoint(int strip, const DVector3& position, float intensity, float width);
  // Moves the strip's last drawable slot to position raised by 1 cm.
  void UpdateEnd(int strip, const DVector3& position, float intensity, float width);
  void EndStrip(int strip);
  void EndAllStrips();
  void Clear();
  // "skids.bin" in folder. Load keeps the old marks unless the whole file is
  // valid.
  bool Load(const char* folder);
  bool Save(const char* folder) const;
  // The folder of a track under tracksRoot, only for a plain track name (no
  // separator, not "." or ".."), so the marks never land outside it.
  static bool TrackFolder(const char* tracksRoot, const char* track, qstring* folder);

  int GetPointsPerStrip() const { return pointsPerStrip; }
  int GetCount(int strip) const { return InRange(strip) ? counts[strip] : 0; }
  bool IsActive(int strip) const { return InRange(strip) && active[strip] != 0; }
  const Point* GetPoints(int strip) const {
    return InRange(strip) && !buffers.empty() ? buffers[static_cast<size_t>(strip)].data() : nullptr;
  }
  const float* GetLastPoint(int strip) const { return InRange(strip) ? last[strip] : nullptr; }
  int GetNodeFlags() const { return nodeFlags; }
  DTexture* GetTexture() const { return texture; }
  // For tests and tools: a texture of the caller's (one reference taken).
  void SetTexture(DTexture* t);

 private:
  static bool InRange(int strip) { return strip >= 0 && strip < kStrips; }
  static void Side(const float* from, const DVector3& to, float width, DVector3* side);
  void ResetStrip(int strip);

  int nodeFlags = 0;
  int pointsPerStrip = 0;
  float last[kStrips][3] = {};
  int32_t reserved[kStrips] = {};
  int32_t counts[kStrips] = {};
  uint8_t active[kStrips] = {};
  std::vector<std::vector<Point>> buffers;
  std::deque<int> queue;
  DTexture* texture = nullptr;
};

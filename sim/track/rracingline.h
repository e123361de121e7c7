// RRacingLine: the ideal line painted on the road around the driver: a narrow translucent strip
// along the racing line of the focus car's AI lines, green where the line keeps or gains speed,
// yellow to red where it brakes, scaled by the track's hardest braking. Owned by the track;
// built on the first paint from the track's spline lines and the car's AI lines.
#pragma once

#include <cstddef>
#include <vector>

class RSplineRep;

class RRacingLine {
 public:
  enum { SHOW = 1, BLEND = 2 };
  // One entry per spline line, from the AI lines.
  struct LineSample {
    float velocity;  // m/s
    float fraction;  // racing line across the road, 0 at cp0 and 1 at cp1
  };
  struct Colour {
    float r, g, b, a;
  };
  struct Vertex {
    float x, y, z;
  };

  // The colour of a stretch braking at rate (m/s per m) on a track whose hardest braking gives
  // the scale e (= minus half the hardest rate, at least 0.00001).
  static Colour ColourFor(float rate, float e);

  // samples holds one entry per spline line (count at least the line count).
  void Build(const RSplineRep& splines, const LineSample* samples, int count);
  // Paints around road node roadNode of the first wheel (-1: off the road, the start), the
  // whole strip when all is set (a multiview set-up). Builds first when needed.
  void Paint(int roadNode, bool all) const;

  int GetFlags() const { return flags; }
  void SetFlags(int f) { flags = f; }
  bool IsBuilt() const { return lineCount > 0; }
  int GetLineCount() const { return lineCount; }
  int GetVertexCount() const { return vertexCount; }
  const Vertex& GetVertex(int i) const { return vertices[static_cast<size_t>(i)]; }
  const Colour& GetColour(int i) const { return colours[static_cast<size_t>(i)]; }

 private:
  void DrawWindow(int start, int n) const;

  int flags = SHOW | BLEND;
  std::vector<Vertex> vertices;
  std::vector<Colour> colours;
  int lineCount = 0;
  int vertexCount = 0;
};

// Writes the demo track "tovik_ring": a closed circuit of straights, fast and slow corners with a
// little elevation and kerbs. Road, kerbs and verges are DOF models, the textures are drawn here,
// and the track files (track.ini, special.ini, spline.ini, geometry.ini) are written as text.
// Beside the long straight stand animated objects: three cones that can be knocked over, a
// barrier swinging on a joint and a flag on a pole that waves (flag.anim holds its bones, skin
// and clips).
// Run once from the repository root: makedemotrack [output folder].
#include <sys/stat.h>
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "naxo/app/qapp.h"
#include "naxo/app/qglcontext.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qxwindow.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qrect.h"
#include "zq/anim/zqanim.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "zq/model/dmaterial.h"
#include "zq/texture/dglobal.h"

namespace {

constexpr double kPi = 3.14159265358979;
constexpr float kRoadWidth = 12.0f;
constexpr float kCrown = 0.05f;
constexpr float kKerbWidth = 1.5f;
constexpr float kVergeWidth = 15.0f;
constexpr double kStep = 4.0;  // metres between spline lines
constexpr int kPitEntryLine = 22;

struct V2 {
  double x, z;
};
struct Sample {
  V2 p, dir;
  double curvature;
};

// The circuit as corner points, each rounded with its own radius (0 for none).
struct Corner {
  V2 p;
  double radius;
};

const Corner kCorners[] = {
    {{0, 0}, 120},    {{1000, 0}, 90},   {{1250, 350}, 60}, {{900, 650}, 25},
    {{650, 420}, 35}, {{350, 700}, 140}, {{-250, 600}, 70}, {{-300, 200}, 110},
};

V2 Sub(V2 a, V2 b) {
  return {a.x - b.x, a.z - b.z};
}
V2 Add(V2 a, V2 b) {
  return {a.x + b.x, a.z + b.z};
}
V2 Mul(V2 a, double s) {
  return {a.x * s, a.z * s};
}
double Len(V2 a) {
  return std::sqrt(a.x * a.x + a.z * a.z);
}
V2 Unit(V2 a) {
  return Mul(a, 1.0 / Len(a));
}

std::vector<Sample> Centreline() {
  const int n = int(sizeof kCorners / sizeof kCorners[0]);
  // Per corner: where the straight ends and the arc begins and ends.
  struct Arc {
    V2 in, out, centre;
    double radius, a0, sweep;
  };
  std::vector<Arc> arcs(static_cast<size_t>(n));
  for (int i = 0; i < n; i++) {
    const V2 prev = kCorners[(i + n - 1) % n].p, cur = kCorners[i].p,
             next = kCorners[(i + 1) % n].p;
    const V2 d0 = Unit(Sub(cur, prev)), d1 = Unit(Sub(next, cur));
    const double turn = std::atan2(d0.x * d1.z - d0.z * d1.x, d0.x * d1.x + d0.z * d1.z);
    double r = kCorners[i].radius;
    double tangent = r * std::tan(std::fabs(turn) / 2);
    const double room = 0.45 * std::min(Len(Sub(cur, prev)), Len(Sub(next, cur)));
    if (tangent > room) {
      r *= room / tangent;
      tangent = room;
    }
    Arc& a = arcs[size_t(i)];
    a.in = Sub(cur, Mul(d0, tangent));
    a.out = Add(cur, Mul(d1, tangent));
    const double side = turn > 0 ? 1 : -1;  // centre to the left of d0 for a left turn
    const V2 normal = {-d0.z * side, d0.x * side};
    a.centre = Add(a.in, Mul(normal, r));
    a.radius = r;
    a.a0 = std::atan2(a.in.z - a.centre.z, a.in.x - a.centre.x);
    a.sweep = turn;
  }
  std::vector<Sample> out;
  for (int i = 0; i < n; i++) {
    const Arc& a = arcs[size_t(i)];
    const Arc& b = arcs[size_t((i + 1) % n)];
    const int arcSteps = std::max(2, int(std::ceil(std::fabs(a.sweep) * a.radius / kStep)));
    for (int k = 0; k < arcSteps; k++) {
      const double ang = a.a0 + a.sweep * k / arcSteps;
      const V2 p = {a.centre.x + a.radius * std::cos(ang), a.centre.z + a.radius * std::sin(ang)};
      const double s = a.sweep > 0 ? 1 : -1;
      out.push_back({p, {-std::sin(ang) * s, std::cos(ang) * s}, 1.0 / a.radius});
    }
    const V2 d = Sub(b.in, a.out);
    const int straightSteps = std::max(1, int(std::ceil(Len(d) / kStep)));
    for (int k = 0; k < straightSteps; k++)
      out.push_back({Add(a.out, Mul(d, double(k) / straightSteps)), Unit(d), 0});
  }
  // Start the lap on the middle of the long first straight.
  std::vector<Sample> rotated;
  size_t start = 0;
  double best = 1e9;
  for (size_t i = 0; i < out.size(); i++) {
    const double dist = Len(Sub(out[i].p, V2{500, 0}));
    if (dist < best) best = dist, start = i;
  }
  for (size_t i = 0; i < out.size(); i++)
    rotated.push_back(out[(start + i) % out.size()]);
  return rotated;
}

bool WriteTGA(const std::string& path, int size, std::uint32_t (*pixel)(int x, int y)) {
  std::vector<std::uint8_t> data(18, 0);
  data[2] = 2;  // uncompressed true colour
  data[12] = std::uint8_t(size & 255);
  data[13] = std::uint8_t(size >> 8);
  data[14] = std::uint8_t(size & 255);
  data[15] = std::uint8_t(size >> 8);
  data[16] = 24;
  for (int y = 0; y < size; y++)
    for (int x = 0; x < size; x++) {
      const std::uint32_t c = pixel(x, y);
      data.push_back(std::uint8_t(c));        // blue
      data.push_back(std::uint8_t(c >> 8));   // green
      data.push_back(std::uint8_t(c >> 16));  // red
    }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  return std::fclose(f) == 0 && ok;
}

// A small fixed hash for the texture grain, the same on every machine.
int Grain(int x, int y) {
  std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return int((h ^ (h >> 16)) & 31);
}

std::uint32_t Asphalt(int x, int y) {
  const int g = 70 + Grain(x, y);
  return std::uint32_t(g << 16 | g << 8 | g);
}
std::uint32_t Grass(int x, int y) {
  const int g = Grain(x, y);
  return std::uint32_t((40 + g / 2) << 16 | (110 + g) << 8 | (30 + g / 3));
}
std::uint32_t Kerb(int, int y) {
  return (y / 32) % 2 ? 0xf0f0f0u : 0xd02020u;
}
// A traffic cone: orange with a white band.
std::uint32_t ConeColour(int, int y) {
  return y > 28 && y < 40 ? 0xf0f0f0u : 0xff6010u;
}
std::uint32_t Stripes(int x, int) {
  return (x / 16) % 2 ? 0xf0f0f0u : 0xd02020u;
}
std::uint32_t Chequer(int x, int y) {
  return ((x / 16) + (y / 16)) % 2 ? 0x202020u : 0xf0f0f0u;
}

// Collects one mesh; triangles are turned so that their normals point up.
struct Mesh {
  std::vector<float> v, n, uv;
  std::vector<std::uint16_t> idx;
  int Vertex(float x, float y, float z, float u, float t) {
    v.insert(v.end(), {x, y, z});
    n.insert(n.end(), {0, 1, 0});
    uv.insert(uv.end(), {u, t});
    return int(v.size() / 3) - 1;
  }
  void Tri(int a, int b, int c) {
    const float* A = &v[size_t(3 * a)];
    const float* B = &v[size_t(3 * b)];
    const float* C = &v[size_t(3 * c)];
    const float ux = B[0] - A[0], uz = B[2] - A[2], wx = C[0] - A[0], wz = C[2] - A[2];
    // y of (B - A) x (C - A).
    const float ny = uz * wx - ux * wz;
    if (ny >= 0)
      idx.insert(idx.end(), {std::uint16_t(a), std::uint16_t(b), std::uint16_t(c)});
    else
      idx.insert(idx.end(), {std::uint16_t(a), std::uint16_t(c), std::uint16_t(b)});
  }
  // A triangle as given (counter-clockwise seen from its front).
  void Face(int a, int b, int c) { idx.insert(idx.end(), {std::uint16_t(a), std::uint16_t(b), std::uint16_t(c)}); }
  // An axis-aligned box from (x0, y0, z0) to (x1, y1, z1), each face with its own corners.
  void Box(float x0, float y0, float z0, float x1, float y1, float z1) {
    const float c[8][3] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                           {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 4, 7, 3},
                             {1, 2, 6, 5}, {3, 7, 6, 2}, {0, 1, 5, 4}};
    for (const auto& f : faces) {
      int corner[4];
      const float st[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
      for (int k = 0; k < 4; k++)
        corner[k] = Vertex(c[f[k]][0], c[f[k]][1], c[f[k]][2], st[k][0], st[k][1]);
      Face(corner[0], corner[1], corner[2]);
      Face(corner[0], corner[2], corner[3]);
    }
  }
};

constexpr float kConeRadius = 0.2f, kConeHeight = 0.5f;
constexpr float kFlagLength = 1.5f, kFlagHeight = 1.0f, kPoleHeight = 4.0f;
constexpr int kFlagBones = 3, kFlagColumns = 7, kFlagRows = 3;

// A cone standing on its base at the origin.
Mesh Cone() {
  Mesh m;
  const int sides = 16;
  const int apex = m.Vertex(0, kConeHeight, 0, 0.5f, 1);
  const int centre = m.Vertex(0, 0, 0, 0.5f, 0);
  std::vector<int> ring;
  for (int i = 0; i <= sides; i++) {
    const double a = 2 * kPi * i / sides;
    ring.push_back(m.Vertex(float(kConeRadius * std::cos(a)), 0, float(kConeRadius * std::sin(a)),
                            float(i) / sides, 0));
  }
  for (int i = 0; i < sides; i++) {
    m.Tri(ring[size_t(i)], ring[size_t(i + 1)], apex);
    m.Face(centre, ring[size_t(i)], ring[size_t(i + 1)]);
  }
  return m;
}

// The flag's cloth in the x-y plane, from the pole (x 0) outwards; both sides face out.
Mesh FlagCloth() {
  Mesh m;
  for (int r = 0; r < kFlagRows; r++)
    for (int c = 0; c < kFlagColumns; c++) {
      const float u = float(c) / (kFlagColumns - 1), t = float(r) / (kFlagRows - 1);
      m.Vertex(u * kFlagLength, t * kFlagHeight, 0, u, t);
    }
  for (int r = 0; r + 1 < kFlagRows; r++)
    for (int c = 0; c + 1 < kFlagColumns; c++) {
      const int a = r * kFlagColumns + c, b = a + 1, d = a + kFlagColumns, e = d + 1;
      m.Face(a, b, e);
      m.Face(a, e, d);
      m.Face(a, e, b);
      m.Face(a, d, e);
    }
  return m;
}

DAnimKey* Key(float t, float degrees) {
  auto* k = new DAnimKey();
  k->time = t;
  k->rotation.FromAxisAngle(DVector3(0, 1, 0), degrees / 57.29578f);
  return k;
}

// A clip of `length` seconds in which the bones swing about the pole's axis, each behind the one
// before, so that a wave runs out along the cloth.
DAnimSequence* Wave(const char* name, float length, float keyStep) {
  auto* seq = new DAnimSequence(name);
  seq->SetLength(length);
  for (int b = 0; b < kFlagBones; b++) {
    auto* track = new DAnimTrack();
    const int keys = int(std::lround(length / keyStep));
    for (int k = 0; k <= keys; k++) {
      const float t = float(k) * keyStep;
      track->AddKey(Key(t, float(14 * std::sin(2 * kPi * t / 1.6 - 1.1 * b))));
    }
    seq->SetTrack(track, b);
  }
  return seq;
}

// The flag's bones along the cloth's middle, its skin (each vertex on the bone of its part of
// the cloth) and its clips: 0 waves for two minutes (what a reset plays), 1 is one wave to loop.
bool WriteFlagAnim(const std::string& path, const Mesh& cloth) {
  DAnimObject o;
  o.skeleton = std::make_unique<DSkeleton>();
  const float boneLength = kFlagLength / kFlagBones;
  auto* root = new DBone("flag0", nullptr);
  root->bind.m[13] = kFlagHeight / 2;
  root->world = root->bind;
  root->SetLength(boneLength);
  root->SetTrack(0);
  o.skeleton->SetRoot(root);
  DBone* bones[kFlagBones] = {root};
  for (int b = 1; b < kFlagBones; b++) {
    char name[16];
    std::snprintf(name, sizeof name, "flag%d", b);
    bones[b] = bones[b - 1]->AddChild(name);
    bones[b]->SetTrack(b);
    bones[b]->SetLength(boneLength);
    bones[b]->local.m[12] = boneLength;
    bones[b]->bind = bones[b - 1]->bind;
    bones[b]->bind.m[12] += boneLength;
    bones[b]->world = bones[b]->bind;
  }
  o.skeleton->Prepare();
  const int n = int(cloth.v.size() / 3);
  o.skin = std::make_unique<DSkin>();
  o.skin->Allocate(n);
  for (int i = 0; i < n; i++) {
    for (int k = 0; k < 3; k++) o.skin->GetVertex(i)->position[k] = cloth.v[size_t(3 * i + k)];
    const int b = std::min(kFlagBones - 1, int(cloth.v[size_t(3 * i)] / boneLength + 1e-4f));
    o.skin->AddInfluence(i, bones[b], 1);
  }
  o.skin->BuildShaderArrays();
  o.animation = std::make_unique<DAnimation>();
  o.animation->AddSequence(Wave("wave_long", 120, 0.25f));
  o.animation->AddSequence(Wave("wave", 1.6f, 0.2f));
  return zqSaveAnim(path.c_str(), o);
}

bool WriteModel(const std::string& folder, const char* file, const char* material,
                const char* texture, const Mesh& mesh) {
  const std::string path = folder + "/" + file;
  DGeode model(path.c_str());
  auto* m = new DMaterial();
  m->SetName(material);
  m->LoadImage((folder + "/" + texture).c_str(), nullptr, &model);
  m->SetName(material);
  model.AddMaterial(m);
  auto* g = new DGeob(&model);
  const int count = int(mesh.v.size() / 3);
  g->SetVertices(mesh.v.data(), count);
  g->SetNormals(mesh.n.data(), count);
  g->SetTexCoords(mesh.uv.data(), count);
  g->SetIndices(mesh.idx.data(), int(mesh.idx.size()));
  // Stored in DOF units: index positions times corners per polygon.
  g->AddBurst(0, 3 * int(mesh.idx.size()), 0, 3);
  model.AddGeob(g);
  QFile f(path.c_str(), QFile::WRITE);
  if (!f.IsOpen() || !model.ExportDOF(&f)) {
    std::fprintf(stderr, "can't write %s\n", path.c_str());
    return false;
  }
  return true;
}

bool WriteText(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

std::string Fmt(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "data/tracks/tovik_ring";
  mkdir("data", 0755);
  mkdir("data/tracks", 0755);
  mkdir(folder.c_str(), 0755);
  // Materials load their textures into a GL context when the models are made; an offscreen one
  // does.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  QApp app("makedemotrack", "Demo track writer");
  QRect rect(0, 0, 32, 32);
  app.SetWindowRect(&rect);
  app.DisableBC();
  app.Create();
  if (!app.GetShell() || !app.GetShell()->GetXWindow()->GetGLContext()) {
    std::fprintf(stderr, "makedemotrack: no GL context\n");
    return 1;
  }
  app.GetShell()->GetXWindow()->GetGLContext()->Select(nullptr, nullptr, 0);
  zqGetDGlobal();

  const std::vector<Sample> line = Centreline();
  const int n = int(line.size());
  std::vector<double> dist(static_cast<size_t>(n) + 1, 0);
  for (int i = 0; i < n; i++)
    dist[size_t(i + 1)] =
        dist[size_t(i)] + Len(Sub(line[size_t((i + 1) % n)].p, line[size_t(i)].p));
  const double lapLength = dist[size_t(n)];
  auto height = [&](int i) {
    const double s = dist[size_t(i % n)] / lapLength;
    return float(4.0 * std::sin(2 * kPi * s) + 1.5 * std::sin(6 * kPi * s + 1.0));
  };

  // Spline lines: cp0 on the left, cp1 on the right, so that the strip's normals point up.
  std::string spline = Fmt("lines\n{\n  count=%d\n  paint_start=0\n}\n", n);
  struct Edge {
    float x0, z0, x1, z1, y, lx, lz;  // edges, height, unit vector from cp0 to cp1
  };
  std::vector<Edge> edges(static_cast<size_t>(n));
  for (int i = 0; i < n; i++) {
    const Sample& s = line[size_t(i)];
    const double lx = -s.dir.z, lz = s.dir.x;
    Edge& e = edges[size_t(i)];
    e.x0 = float(s.p.x - lx * kRoadWidth / 2);
    e.z0 = float(s.p.z - lz * kRoadWidth / 2);
    e.x1 = float(s.p.x + lx * kRoadWidth / 2);
    e.z1 = float(s.p.z + lz * kRoadWidth / 2);
    e.y = height(i);
    e.lx = float(lx);
    e.lz = float(lz);
    // Line 22, just before the pit places (lines 25 to 34), is the pit entry.
    spline += Fmt("line%d\n{\n  cp0=%f %f %f\n  cp1=%f %f %f\n  elevation=%f\n  flags=%d\n}\n", i,
                  double(e.x0), double(e.y), double(e.z0), double(e.x1), double(e.y), double(e.z1),
                  double(kCrown), i == kPitEntryLine ? 1 : 0);
  }

  // Road: five points across each line, on the crown the spline surface describes.
  Mesh road, kerbs, verges;
  const float across[5] = {0, 0.25f, 0.5f, 0.75f, 1};
  std::vector<int> roadRow(static_cast<size_t>(5 * n));
  for (int i = 0; i < n; i++) {
    const Edge& e = edges[size_t(i)];
    for (int j = 0; j < 5; j++) {
      const float u = across[j], w = 2 * u - 1;
      roadRow[size_t(5 * i + j)] =
          road.Vertex(e.x0 + (e.x1 - e.x0) * u, e.y - kCrown * w * w, e.z0 + (e.z1 - e.z0) * u,
                      u * 2, float(dist[size_t(i)] / 8));
    }
  }
  for (int i = 0; i < n; i++) {
    const int a = 5 * i, b = 5 * ((i + 1) % n);
    for (int j = 0; j < 4; j++) {
      road.Tri(roadRow[size_t(a + j)], roadRow[size_t(a + j + 1)], roadRow[size_t(b + j)]);
      road.Tri(roadRow[size_t(b + j + 1)], roadRow[size_t(b + j)], roadRow[size_t(a + j + 1)]);
    }
  }

  // Verges and kerbs on both sides; kerbs where the road turns tighter than a 200 m radius.
  for (int side = 0; side < 2; side++) {
    std::vector<int> inner(static_cast<size_t>(n)), mid(inner), outer(inner), kIn(inner),
        kOut(inner);
    for (int i = 0; i < n; i++) {
      const Edge& e = edges[size_t(i)];
      const float sx = side == 0 ? -e.lx : e.lx, sz = side == 0 ? -e.lz : e.lz;
      const float ex = side == 0 ? e.x0 : e.x1, ez = side == 0 ? e.z0 : e.z1;
      const float y = e.y - kCrown;
      const float t = float(dist[size_t(i)] / 8);
      inner[size_t(i)] = verges.Vertex(ex, y, ez, 0, t);
      mid[size_t(i)] =
          verges.Vertex(ex + sx * kKerbWidth, y - 0.02f, ez + sz * kKerbWidth, 0.1f, t);
      outer[size_t(i)] =
          verges.Vertex(ex + sx * kVergeWidth, y - 0.3f, ez + sz * kVergeWidth, 1.0f, t);
      kIn[size_t(i)] = kerbs.Vertex(ex, y + 0.02f, ez, 0, t * 4);
      kOut[size_t(i)] = kerbs.Vertex(ex + sx * kKerbWidth, y, ez + sz * kKerbWidth, 1, t * 4);
    }
    for (int i = 0; i < n; i++) {
      const int j = (i + 1) % n;
      const bool kerb =
          line[size_t(i)].curvature > 1.0 / 200 || line[size_t(j)].curvature > 1.0 / 200;
      if (kerb) {
        kerbs.Tri(kIn[size_t(i)], kOut[size_t(i)], kIn[size_t(j)]);
        kerbs.Tri(kOut[size_t(j)], kIn[size_t(j)], kOut[size_t(i)]);
      } else {
        verges.Tri(inner[size_t(i)], mid[size_t(i)], inner[size_t(j)]);
        verges.Tri(mid[size_t(j)], inner[size_t(j)], mid[size_t(i)]);
      }
      verges.Tri(mid[size_t(i)], outer[size_t(i)], mid[size_t(j)]);
      verges.Tri(outer[size_t(j)], mid[size_t(j)], outer[size_t(i)]);
    }
  }

  bool ok = WriteTGA(folder + "/asphalt.tga", 64, Asphalt) &&
            WriteTGA(folder + "/grass.tga", 64, Grass) && WriteTGA(folder + "/kerb.tga", 64, Kerb);
  // The ground beside line i, `lateral` metres from the centre (negative: away from the pits),
  // on the verge the generator laid there.
  auto ground = [&](int i, float lateral) {
    const Sample& s = line[size_t(i)];
    const Edge& e = edges[size_t(i)];
    const float off = std::fabs(lateral);
    float y = e.y - kCrown;
    if (off > kRoadWidth / 2 + kKerbWidth)
      y -= 0.02f + 0.3f * (off - kRoadWidth / 2 - kKerbWidth) / (kVergeWidth - kKerbWidth);
    return std::vector<double>{s.p.x + e.lx * lateral, y, s.p.z + e.lz * lateral};
  };
  const Mesh cone = Cone(), cloth = FlagCloth();
  Mesh barrier, pole;
  // The board hangs below its joint; its origin is its middle.
  barrier.Box(-1.5f, -0.3f, -0.04f, 1.5f, 0.3f, 0.04f);
  // The flag's pole is a plain static object, so its model stands where it is in the world.
  const std::vector<double> poleFoot = ground(2, -18);
  {
    const float px = float(poleFoot[0]), py = float(poleFoot[1]), pz = float(poleFoot[2]);
    pole.Box(px - 0.04f, py - 0.1f, pz - 0.04f, px + 0.04f, py + kPoleHeight, pz + 0.04f);
  }
  ok = ok && WriteTGA(folder + "/cone.tga", 64, ConeColour) &&
       WriteTGA(folder + "/barrier.tga", 64, Stripes) && WriteTGA(folder + "/flag.tga", 64, Chequer);
  ok = ok && WriteModel(folder, "cone.dof", "cone", "cone.tga", cone) &&
       WriteModel(folder, "barrier.dof", "barrier", "barrier.tga", barrier) &&
       WriteModel(folder, "flagpole.dof", "pole", "barrier.tga", pole) &&
       WriteModel(folder, "flag.dof", "flag", "flag.tga", cloth) &&
       WriteFlagAnim(folder + "/flag.anim", cloth);
  ok = ok && WriteModel(folder, "road.dof", "asphalt", "asphalt.tga", road) &&
       WriteModel(folder, "kerbs.dof", "kerb", "kerb.tga", kerbs) &&
       WriteModel(folder, "verges.dof", "grass", "grass.tga", verges);

  ok = ok && WriteText(folder + "/track.ini",
                       Fmt("track\n{\n  name=Tovik Ring\n  creator=Tovik project\n  length=%.0f m\n"
                           "  id=tovik_ring\n  version=050\n  type=vrml\n  preview=0\n}\n",
                           lapLength));
  ok = ok && WriteText(folder + "/spline.ini", spline);
  std::string geometry =
      "objects\n{\n  lod0_z=3000\n  road\n  {\n    file=road.dof\n    flags=6\n  }\n"
      "  kerbs\n  {\n    file=kerbs.dof\n    flags=6\n  }\n"
      "  verges\n  {\n    file=verges.dof\n    flags=6\n  }\n";
  auto offset = [](const std::vector<double>& p) {
    return Fmt("    offset_dyn\n    {\n      x=%f\n      y=%f\n      z=%f\n    }\n", p[0], p[1], p[2]);
  };
  // Cones on the verge of the long straight, well off the racing line, 4 m apart. Each model is
  // moved to its centre, so the object's origin sits half a cone above the ground point.
  for (int c = 0; c < 3; c++) {
    const std::vector<double> p = ground(60 + c, -14);
    geometry += Fmt("  cone%d\n  {\n    file=cone.dof\n    flags=1024\n    type=1\n    group=1\n", c) +
                offset(p) +
                Fmt("    mass=4\n    inertia\n    {\n      x=0.06\n      y=0.04\n      z=0.06\n    }\n"
                    "    freeze=1\n    uniqueid=%d\n  }\n",
                    10 + c);
  }
  // The barrier: a board across the verge whose top hangs 1.5 m below a joint to the world.
  {
    std::vector<double> p = ground(72, -14);
    p[1] += 0.65;
    geometry += "  barrier\n  {\n    file=barrier.dof\n    flags=1024\n    type=1\n    group=1\n"
                "    trans_movable_to_zero=0\n" +
                offset(p) +
                "    rot_dyn\n    {\n      x=0\n      y=0.707107\n      z=0\n      w=0.707107\n    }\n"
                "    shape=0\n    size_phys\n    {\n      x=3\n      y=0.6\n      z=0.08\n    }\n"
                "    mass=20\n    inertia\n    {\n      x=1\n      y=15\n      z=15\n    }\n"
                "    freeze=1\n    uniqueid=20\n    joint\n    {\n      pivot\n      {\n"
                "        x=0\n        y=1.8\n        z=0\n      }\n      parentid=1000\n    }\n  }\n";
  }
  // The flag on its pole beside the start line; the pole is a plain static object.
  {
    const std::vector<double>& p = poleFoot;
    geometry += "  flagpole\n  {\n    file=flagpole.dof\n    flags=2\n  }\n";
    std::vector<double> top = p;
    top[1] += kPoleHeight - kFlagHeight;
    geometry += "  flag\n  {\n    file=flag.dof\n    flags=1024\n    type=4\n    group=2\n"
                "    trans_movable_to_zero=0\n" +
                offset(top) + "  }\n";
  }
  geometry += "}\n";
  ok = ok && WriteText(folder + "/geometry.ini", geometry);

  // special.ini: grid behind the start line, pits beside the straight, timing and trigger lines,
  // three track cameras and the surfaces.
  auto point = [&](int i, float lateral, double back) {
    // The centre of line i moved `back` metres against the driving direction and sideways.
    const Sample& s = line[size_t((i % n + n) % n)];
    const Edge& e = edges[size_t((i % n + n) % n)];
    return std::vector<double>{s.p.x - s.dir.x * back + e.lx * lateral, double(e.y) + 0.5,
                               s.p.z - s.dir.z * back + e.lz * lateral};
  };
  auto lineText = [](const std::string& key, const std::vector<double>& a,
                     const std::vector<double>& b) {
    return Fmt("  %s\n  {\n    from\n    {\n      x=%f\n      y=%f\n      z=%f\n    }\n",
               key.c_str(), a[0], a[1], a[2]) +
           Fmt("    to\n    {\n      x=%f\n      y=%f\n      z=%f\n    }\n", b[0], b[1], b[2]);
  };
  std::string sp =
      "gfx\n{\n  lights=sun\n  sky=0.5 0.6 0.8 1\n  sun=1000 450 400\n"
      "  exposure=1\n  fog\n  {\n    density=0.0005\n    mode=0\n    color=0.7 0.75 0.8 1\n  "
      "}\n}\n";
  // Fifty places, the most a track holds, two abreast down the straight before the line; each
  // takes its height from the spline line it stands on, since the straight falls towards its
  // start.
  const int gridCount = 50;
  sp += Fmt("grid\n{\n  count=%d\n", gridCount);
  const double spacing =
      std::hypot(line[0].p.x - line[size_t(n - 1)].p.x, line[0].p.z - line[size_t(n - 1)].p.z);
  auto onRoad = [&](float lateral, double back) {
    const int k = static_cast<int>(back / spacing);
    return point(-k, lateral, back - k * spacing);
  };
  for (int g = 0; g < gridCount; g++) {
    const float lateral = g % 2 ? 2.5f : -2.5f;
    // The car's front stands at `from`; `to` lies 1 m behind it.
    const auto from = onRoad(lateral, 10.0 + 8.0 * g), to = onRoad(lateral, 11.0 + 8.0 * g);
    sp += lineText(Fmt("pos%d", g), from, to) + "  }\n";
  }
  sp += "}\npit\n{\n  count=4\n  side=1\n";
  for (int p = 0; p < 4; p++) {
    const auto from = point(25 + 3 * p, 10.0f, 0), to = point(25 + 3 * p, 10.0f, 1);
    sp += lineText(Fmt("pos%d", p), from, to) + "  }\n";
  }
  for (int p = 0; p < 4; p++) {
    const int at = 10 + 12 * p;
    const auto a = point(at, -8, 0), b = point(at, 18, 0);
    sp += Fmt("  inout_line%d\n  {\n    from=%f %f %f\n    to=%f %f %f\n  }\n", p, a[0], a[1], a[2],
              b[0], b[1], b[2]);
  }
  sp += "}\ntimeline\n{\n  count=3\n  point_to_point=0\n";
  for (int t = 0; t < 3; t++) {
    const int at = t * n / 3;
    std::vector<double> a = point(at, -9, 0), b = point(at, 9, 0);
    if (t == 0) {
      // The loader lays the finish line over the first spline line, twice the road's width
      // beyond each edge; stored that way, loading and saving the track leave it as it is.
      const Edge& e = edges[0];
      const double dx = double(e.x1) - e.x0, dz = double(e.z1) - e.z0;
      a = {e.x0 - 2 * dx, double(e.y), e.z0 - 2 * dz};
      b = {e.x1 + 2 * dx, double(e.y), e.z1 + 2 * dz};
    }
    sp += lineText(Fmt("line%d", t), a, b) +
          Fmt("    name=%s\n  }\n", t == 0 ? "finish" : (t == 1 ? "split1" : "split2"));
  }
  sp += "}\ntriggerline\n{\n  count=1\n";
  sp += lineText("line0", point(n / 2, -9, 0), point(n / 2, 9, 0)) +
        "    name=halfway\n    command=echo halfway\n  }\n}\n";
  sp += "tcam\n{\n  count=3\n";
  for (int c = 0; c < 3; c++) {
    const auto p = point(c * n / 3 + 5, 20, 0);
    sp +=
        Fmt("  cam%d\n  {\n    pos\n    {\n      x=%f\n      y=%f\n      z=%f\n    }\n"
            "    radius=300\n    zoom_edge=40\n    zoom_close=20\n    zoom_far=60\n    flags=0\n"
            "    group=0\n  }\n",
            c, p[0], p[1] + 6, p[2]);
  }
  sp +=
      "}\nsurfaces\n{\n"
      "  road\n  {\n    type=road\n    grip_factor=1\n    pattern=asphalt*\n  }\n"
      "  kerb\n  {\n    type=kerb\n    grip_factor=0.9\n    road_noise=0.3\n    pattern=kerb*\n  "
      "}\n"
      "  grass\n  {\n    type=grass\n    grip_factor=0.6\n    rolling_resistance_factor=4\n"
      "    viscosity=0.5\n    dust_color=0.4 0.5 0.2\n    skidmark=0\n    pattern=grass*\n  }\n}\n";
  sp += "env\n{\n  rain=0\n  snow=0\n  clouds=0.3\n}\npacecar\n{\n  turn_off_distance=200\n}\n";
  ok = ok && WriteText(folder + "/special.ini", sp);
  if (!ok) {
    std::fprintf(stderr, "makedemotrack: writing %s failed\n", folder.c_str());
    return 1;
  }
  std::printf("makedemotrack: %s, %d lines, %.0f m\n", folder.c_str(), n, lapLength);
  return 0;
}

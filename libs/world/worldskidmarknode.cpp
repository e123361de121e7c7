/*
 * Keeps skid marks in strips of fixed capacity, paints them as dark blended ribbons and stores
 * them in a binary file. Init must run first: it allocates the buffers and fills the queue from
 * which NewStrip takes its numbers. A caller passes its strip number to AddPoint, goes on with the
 * number returned and finishes with EndStrip. The count ties the methods together: a strip with n
 * points has n - 1 filled slots, which AddPoint, UpdateEnd, EndStrip and Paint all rely on.
 */
#include "world/worldskidmarknode.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "naxo/app/qbitmap.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qsafefile.h"
#include "world/worldrenderer.h"
#include "world/worldscene.h"
#include "zq/camera/dpipe.h"
#include "zq/shader/dgpushadermanager.h"
#include "zq/shader/dshader.h"
#include "zq/texture/dbitmaptexture.h"
#include "zq/texture/dtexture.h"
#include "zq/texture/zqtextureload.h"

namespace {

constexpr const char* kFileName = "skids.bin";

// Little-endian reads and writes of the file's fields.
void PutInt(std::vector<uint8_t>* out, int32_t v) {
  // Shifting an unsigned copy gives negative values a defined byte pattern; 100 is written as the
  // bytes 100, 0, 0, 0.
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; i++)
    out->push_back(static_cast<uint8_t>(u >> (8 * i)));
}
void PutFloat(std::vector<uint8_t>* out, float f) {
  uint32_t u;
  memcpy(&u, &f, 4);
  PutInt(out, static_cast<int32_t>(u));
}
int32_t GetInt(const uint8_t* p) {
  // Each byte is widened to unsigned first, since a byte of 128 or more shifted left by 24 would
  // not fit a signed int.
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
float GetFloat(const uint8_t* p) {
  const auto u = static_cast<uint32_t>(GetInt(p));
  float f;
  memcpy(&f, &u, 4);
  return f;
}

}  // namespace

WorldSkidmarkNode::WorldSkidmarkNode(WorldScene* s, const char* n)
    : WorldSelfPaintNode(s, n, "skidmark", "skidmark", 600) {}

WorldSkidmarkNode::~WorldSkidmarkNode() {
  ZQ_DETACH_TEXTURE(texture);
}

void WorldSkidmarkNode::SetTexture(DTexture* t) {
  // Attaching before detaching matters when t is the texture already held: its last reference
  // cannot be dropped in between.
  if (t) t->Attach();
  ZQ_DETACH_TEXTURE(texture);
  texture = t;
}

void WorldSkidmarkNode::Init(const QInfo* ini, const char* prefix, const char* shaderFolder) {
  nodeFlags = 0;
  buffers.clear();
  char key[256];
  const char* p = prefix ? prefix : "fx";
  snprintf(key, sizeof key, "%s.skid_mark_save", p);
  if (ini && !ini->GetBool(key, true)) nodeFlags |= NO_SAVE;
  snprintf(key, sizeof key, "%s.skid_mark_buffer", p);
  int n = ini ? ini->GetInt(key, 0) : 0;
  snprintf(key, sizeof key, "%s.skid_mark_enable", p);
  // Marks are off by default. Without settings or the enable key the capacity is 0, whatever the
  // buffer key says, and AddPoint stores nothing.
  if (!ini || !ini->GetBool(key, false)) n = 0;
  pointsPerStrip = std::max(0, n);
  if (pointsPerStrip > 0) {
    try {
      // All point memory is taken here, 28 bytes a point, so 1000 points per strip need 2.8
      // million bytes. If that fails, the node lives on like one that is switched off.
      buffers.assign(kStrips, std::vector<Point>(static_cast<size_t>(pointsPerStrip), Point{}));
    } catch (const std::bad_alloc&) {
      qwarn("RSkidMarkManager: out of memory");
      buffers.clear();
      pointsPerStrip = 0;
    }
  }
  memset(counts, 0, sizeof counts);
  memset(reserved, 0, sizeof reserved);
  memset(active, 0, sizeof active);
  memset(last, 0, sizeof last);
  if (zqIsGLCurrent()) {
    bool loaded = false;
    std::unique_ptr<QBitMap> image(zqLoadTextureMap("data/images/skidmark.tga", &loaded));
    if (image && loaded) {
      auto* t = new DBitMapTexture(image.get());
      SetTexture(t);
    }
  }
  // The editor's build draws the marks through its programs; the material
  // holds them (and releases them).
  shader->ReleasePrograms();
  const WorldScene* s = GetScene();
  if (s && s->GetRenderer() && s->GetRenderer()->UsesGPUPrograms() && zqIsGLCurrent()) {
    const std::string folder = shaderFolder ? shaderFolder : "";
    DGPUShaderManager* programs = zqGetGPUShaderManager();
    shader->vertexProgram = programs->LoadVertexShader((folder + "/skidmark_v.cg").c_str());
    shader->fragmentProgram = programs->LoadFragmentShader((folder + "/skidmark_f.cg").c_str());
  }
  // The queue holds each strip number once, the one taken longest ago in front. NewStrip and
  // TakeStrip keep it so by erasing a number before appending it.
  queue.clear();
  for (int i = 0; i < kStrips; i++)
    queue.push_back(i);
  DShaderLayer& l0 = shader->layers[0];
  for (int i = 0; i < 4; i++) {
    l0.ambient[i] = l0.diffuse[i] = 1.0f;
    l0.specular[i] = l0.emission[i] = 0.0f;
  }
}

int WorldSkidmarkNode::GetVertexProgram() const {
  return shader ? shader->vertexProgram : 0;
}

int WorldSkidmarkNode::GetFragmentProgram() const {
  return shader ? shader->fragmentProgram : 0;
}

// The caller has to pass a number in range. Old points stay in memory, but a count of 0 keeps
// Paint and AddPoint from reading them.
void WorldSkidmarkNode::ResetStrip(int strip) {
  counts[strip] = 0;
  reserved[strip] = 0;
  active[strip] = 1;
}

int WorldSkidmarkNode::NewStrip() {
  // A free strip first, the one taken longest ago; only when all are in use
  // does the oldest go, so two wheels share a ribbon only when 100 slide.
  auto it = std::find_if(queue.begin(), queue.end(), [&](int s) { return active[s] == 0; });
  if (it == queue.end()) it = queue.begin();
  const int strip = *it;
  queue.erase(it);
  queue.push_back(strip);
  ResetStrip(strip);
  return strip;
}

int WorldSkidmarkNode::TakeStrip(int number) {
  if (!InRange(number)) return -1;
  auto it = std::find(queue.begin(), queue.end(), number);
  if (it != queue.end()) queue.erase(it);
  queue.push_back(number);
  ResetStrip(number);
  return number;
}

// Gives half the width at right angles to the horizontal direction of travel, so both edges have
// the same height. From (0, 0, 0) to (0, 0, -1) with width 0.2 the result is (0.1, 0, 0).
void WorldSkidmarkNode::Side(const float* from, const DVector3& to, float width, DVector3* side) {
  const DVector3 d(to.x - from[0], to.y - from[1], to.z - from[2]);
  *side = DVector3(-d.z, 0, d.x);
  side->SetLength(width * 0.5f);
}

// The first point only stores its position, as there is no direction yet; point n then fills slot
// n - 2. Three points therefore give two slots, the fewest that show a ribbon. Callers must keep
// the returned number, because a full strip hands over to another one.
int WorldSkidmarkNode::AddPoint(int strip, const DVector3& position, float intensity, float width) {
  if (strip == -1) strip = NewStrip();
  if (!InRange(strip) || pointsPerStrip <= 0) return InRange(strip) ? strip : -1;
  if (intensity <= 0) return strip;
  int c = counts[strip];
  if (c >= pointsPerStrip) {
    // The full strip is freed but keeps its marks until its number is taken again.
    active[strip] = 0;
    strip = NewStrip();
    c = 0;
  } else if (c > 0) {
    const float* l = last[strip];
    const DVector3 d(position.x - l[0], position.y - l[1], position.z - l[2]);
    // The limit is a squared distance, so points within about 0.22 units of the last one are
    // dropped. The last position stays, so slow movement adds up until a point is accepted.
    if (d.SquaredLength() < 0.05f) return strip;
    DVector3 s;
    Side(l, position, width, &s);
    Point& slot = buffers[static_cast<size_t>(strip)][static_cast<size_t>(c - 1)];
    const DVector3 left = position + s, right = position - s;
    slot = {{left.x, left.y, left.z}, {right.x, right.y, right.z}, intensity};
  }
  last[strip][0] = position.x;
  last[strip][1] = position.y;
  last[strip][2] = position.z;
  counts[strip] = c + 1;
  return strip;
}

void WorldSkidmarkNode::UpdateEnd(int strip, const DVector3& position, float intensity,
                                  float width) {
  if (!InRange(strip) || buffers.empty()) return;
  const DVector3 raised(position.x, position.y + 0.01f, position.z);
  const int c = counts[strip];
  if (c < 1) return;
  DVector3 s;
  Side(last[strip], raised, width, &s);
  if (c < 2) return;
  const DVector3 left = raised + s, right = raised - s;
  // This is the slot of the newest point. Count and last position stay unchanged, so AddPoint
  // still measures from the last accepted point.
  buffers[static_cast<size_t>(strip)][static_cast<size_t>(c - 2)] = {
      {left.x, left.y, left.z}, {right.x, right.y, right.z}, intensity};
}

void WorldSkidmarkNode::EndStrip(int strip) {
  if (!InRange(strip)) return;
  // Zero intensity in the final slot lets the mark fade out over its last segment. With two points
  // there is one slot and no segment to fade.
  if (counts[strip] > 2 && !buffers.empty())
    buffers[static_cast<size_t>(strip)][static_cast<size_t>(counts[strip] - 2)].intensity = 0;
  active[strip] = 0;
}

void WorldSkidmarkNode::EndAllStrips() {
  for (int i = 0; i < kStrips; i++)
    EndStrip(i);
}

void WorldSkidmarkNode::Clear() {
  // The counts alone empty the strips. Active flags and queue order remain, so a strip in use
  // stays in use.
  memset(counts, 0, sizeof counts);
  ZQ_DETACH_TEXTURE(texture);
}

int WorldSkidmarkNode::Enter(WorldCullInfo* info) {
  (void)info;
  if (shader) ReserveSelfBlock();
  return 0;
}

int WorldSkidmarkNode::Paint(WorldRenderer* renderer) {
  if (!texture || !renderer || renderer->GetPass() != WorldRenderer::PASS_NORMAL ||
      buffers.empty())
    return 0;
  DPipe* pipe = renderer->GetPipe();
  if (!pipe) return 0;
  renderer->ResetShader(shader);
  pipe->SetActiveTexture(0);
  ModulateTexture(pipe, texture);
  BlendOverDepth(pipe);
  pipe->Disable(DPipe::CULL_FACE);
  pipe->Disable(DPipe::ALPHA_TEST);
  const bool programs =
      renderer->UsesGPUPrograms() && shader->vertexProgram > 0 && shader->fragmentProgram > 0;
  if (programs) {
    zqGetGPUShaderManager()->Bind(shader->vertexProgram);
    zqGetGPUShaderManager()->Bind(shader->fragmentProgram);
  }
  for (int s = 0; s < kStrips; s++) {
    const int c = std::min(counts[s], pointsPerStrip);
    if (c <= 0) continue;
    const std::vector<Point>& pts = buffers[static_cast<size_t>(s)];
    glBegin(GL_TRIANGLE_STRIP);
    // Slot c - 1 waits for the next point, so drawing ends at c - 2. A strip of two points sends
    // two vertices, which make no triangle.
    for (int i = 0; i <= c - 2; i++) {
      const Point& p = pts[static_cast<size_t>(i)];
      glColor4f(0, 0, 0, 0.75f * p.intensity);
      glNormal3f(0, 1, 0);
      // Every slot repeats the same two coordinates, so the image varies across the ribbon but not
      // along it.
      glTexCoord2f(0, 0);
      glVertex3fv(p.left);
      glTexCoord2f(1, 1);
      glVertex3fv(p.right);
    }
    glEnd();
  }
  if (programs) zqGetGPUShaderManager()->DisableProfiles();
  return 0;
}

bool WorldSkidmarkNode::Save(const char* folder) const {
  if (nodeFlags & NO_SAVE) return false;
  // Having no strips is no failure; a file already in the folder is left alone.
  if (pointsPerStrip <= 0 || buffers.empty()) return true;
  std::vector<uint8_t> out;
  out.reserve(kFixedSize);
  // The fixed part holds the version at byte 0, the capacity three times from 4, last positions
  // from 16, reserved from 1216, counts from 1616 and active flags from 2016, ending at 2116,
  // kFixedSize. Load reads by these offsets, so both must change together.
  PutInt(&out, kVersion);
  for (int i = 0; i < 3; i++)
    PutInt(&out, pointsPerStrip);
  for (const auto& l : last)
    for (float f : l)
      PutFloat(&out, f);
  for (int32_t r : reserved)
    PutInt(&out, r);
  for (int32_t c : counts)
    PutInt(&out, c);
  out.insert(out.end(), active, active + kStrips);
  // Writes as many points as the count says, one more than Paint draws, because Load expects count
  // times 28 bytes.
  for (int s = 0; s < kStrips; s++)
    for (int i = 0; i < std::min(counts[s], pointsPerStrip); i++) {
      const Point& p = buffers[static_cast<size_t>(s)][static_cast<size_t>(i)];
      for (float f : p.left)
        PutFloat(&out, f);
      for (float f : p.right)
        PutFloat(&out, f);
      PutFloat(&out, p.intensity);
    }
  char path[1024];
  snprintf(path, sizeof path, "%s/%s", folder ? folder : ".", kFileName);
  // The marks of the last races stay intact if this write fails half way.
  QSafeFile f(path);
  return f.IsOpen() && f.Write(out.data(), out.size()) && f.Commit();
}

bool WorldSkidmarkNode::Load(const char* folder) {
  char path[1024];
  snprintf(path, sizeof path, "%s/%s", folder ? folder : ".", kFileName);
  FILE* f = fopen(path, "rb");
  if (!f) return false;
  std::vector<uint8_t> data;
  uint8_t chunk[4096];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, f)) > 0)
    data.insert(data.end(), chunk, chunk + got);
  fclose(f);
  // The size is tested before the first field is read. A file made with another capacity is
  // refused below, so Init must have set the same one before.
  if (pointsPerStrip <= 0 || buffers.empty() || data.size() < kFixedSize) return false;
  const uint8_t* p = data.data();
  if (GetInt(p) != kVersion || GetInt(p + 4) != pointsPerStrip) return false;
  // Everything is checked against the file's size before a field is used,
  // and the node changes only once the whole file is known to be good.
  int32_t fileCounts[kStrips];
  size_t need = kFixedSize;
  for (int s = 0; s < kStrips; s++) {
    fileCounts[s] = GetInt(p + 1616 + 4 * s);
    if (fileCounts[s] < 0 || fileCounts[s] > pointsPerStrip) return false;
    // Counts of 3 and 5 with the rest 0 need 2116 + 8 * 28 = 2340 bytes; further bytes are
    // ignored.
    need += 28u * static_cast<size_t>(fileCounts[s]);
  }
  if (data.size() < need) return false;
  for (int s = 0; s < kStrips; s++) {
    for (int k = 0; k < 3; k++)
      last[s][k] = GetFloat(p + 16 + 12 * s + 4 * k);
    reserved[s] = GetInt(p + 1216 + 4 * s);
    // The queue is not in the file, so the order in which strips are reused stays as it was before
    // loading.
    counts[s] = fileCounts[s];
    active[s] = p[2016 + s];
  }
  const uint8_t* q = p + kFixedSize;
  for (int s = 0; s < kStrips; s++)
    for (int i = 0; i < counts[s]; i++, q += 28) {
      Point& pt = buffers[static_cast<size_t>(s)][static_cast<size_t>(i)];
      for (int k = 0; k < 3; k++) {
        pt.left[k] = GetFloat(q + 4 * k);
        pt.right[k] = GetFloat(q + 12 + 4 * k);
      }
      pt.intensity = GetFloat(q + 24);
    }
  return true;
}

bool WorldSkidmarkNode::TrackFolder(const char* tracksRoot, const char* track, qstring* folder) {
  if (!track || !*track || !strcmp(track, ".") || !strcmp(track, "..")) return false;
  // The cast keeps bytes above 127, as in UTF-8 names, from passing as negative and so below 32
  // where char is signed. A refused name leaves *folder unchanged.
  for (const char* c = track; *c; c++)
    if (*c == '/' || *c == '\\' || static_cast<unsigned char>(*c) < 32) return false;
  char path[1024];
  snprintf(path, sizeof path, "%s/%s", tracksRoot ? tracksRoot : "data/tracks", track);
  *folder = path;
  return true;
}

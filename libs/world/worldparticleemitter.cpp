/*
 * Runs a fixed pool of particles that are spawned on request, moved by influences such as gravity,
 * wind and friction, and drawn as camera-facing quads. LoadSettings reads the emitter's values,
 * attaches texture and programs, and ends by building the pool. Spawn then fills particles,
 * StepParticles ages and removes them, and Enter reserves a paint block that leads to Paint. The
 * live and free index lists are shared by all of these steps, so particles stay in place while
 * only their indices move. Painting uses vertex arrays with GPU programs when both are loaded, and
 * immediate mode otherwise.
 */
#include "world/worldparticleemitter.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "platform/gpuprog/gpuprog.h"
#include "world/worldrenderer.h"
#include "world/worldscene.h"
#include "zq/camera/dcamera.h"
#include "zq/camera/dpipe.h"
#include "zq/shader/dgpushader.h"
#include "zq/shader/dgpushadermanager.h"
#include "zq/shader/dshader.h"
#include "zq/texture/dglobal.h"
#include "zq/texture/dtexture.h"
#include "zq/texture/dtexturemanager.h"
#include "zq/texture/zqdraw.h"

namespace {

// -1 .. 1, from the standard generator.
float Symmetric() {
  return 2.0f * static_cast<float>(rand()) / 32767.0f - 1.0f;
}

float Varied(float base, float variance) {
  return base + Symmetric() * variance;
}

// Not owned: whoever sets a source must replace it or set null before deleting it. Null means no
// wind, and WindInfluence then changes nothing.
WorldWindSource* currentWind = nullptr;

}  // namespace

WorldParticleInfluence::WorldParticleInfluence(float f) : factor(f) {
  // A zero factor would have no effect, so construction fails and LoadSettings logs it and goes on
  // without that influence.
  if (f == 0.0f) throw ZeroInfluenceException();
}

// Assigns the vertical acceleration instead of adding to it, so repeated steps don't build it up.
// A factor of 1 gives -9.81, and StepParticles multiplies by the time step when it integrates.
void GravityInfluence::Apply(WorldParticleEmitter* e, float dt) {
  (void)dt;
  for (int i = 0; i < e->GetLiveCount(); i++)
    e->GetLive(i).acceleration[1] = factor * -9.81f;
}

void WindInfluence::Apply(WorldParticleEmitter* e, float dt) {
  const WorldWindSource* wind = WorldWindSource::GetCurrent();
  if (!wind) return;
  // Wind changes velocity directly, so the time step is included here. A factor of 1, a step of
  // 0.1 and a power of 2 add 0.2 times the direction.
  const float k = factor * dt * wind->currentPower;
  for (int i = 0; i < e->GetLiveCount(); i++) {
    WorldParticle& p = e->GetLive(i);
    for (int c = 0; c < 3; c++)
      p.velocity[c] += k * wind->currentDirection[c];
  }
}

// Takes dt x factor off the speed along the direction of travel. With a factor of 2 and a step of
// 0.5, a velocity of (3, 0, 0) becomes (2, 0, 0). For (0.5, 0, 0) the result would be (-0.5, 0,
// 0), where no component shrinks by more than 0.001, so the particle is stopped.
void AirFrictionInfluence::Apply(WorldParticleEmitter* e, float dt) {
  for (int i = 0; i < e->GetLiveCount(); i++) {
    WorldParticle& p = e->GetLive(i);
    const DVector3 v(p.velocity[0], p.velocity[1], p.velocity[2]);
    // A zero vector has no direction to normalise.
    if (v.IsZero()) continue;
    v.GetNormalized(scratch);
    const DVector3 slowed = v - scratch * (dt * factor);
    const float before[3] = {v.x, v.y, v.z}, after[3] = {slowed.x, slowed.y, slowed.z};
    bool slows = false;
    for (int c = 0; c < 3 && !slows; c++)
      slows = std::fabs(before[c]) - std::fabs(after[c]) > 0.001f;
    for (int c = 0; c < 3; c++)
      p.velocity[c] = slows ? after[c] : 0.0f;
  }
}

WorldWindSource::WorldWindSource(const DVector3& dir, int dirVariance, float dirRate, float power,
                                 float powerVar, float powerRt)
    : direction{dir.x, dir.y, dir.z},
      directionVariance(dirVariance),
      directionRate(dirRate),
      basePower(power),
      powerVariance(powerVar),
      powerRate(powerRt),
      currentDirection{dir.x, dir.y, dir.z},
      currentPower(power) {}

// The power is computed from the phase left by the previous call, and the phase then moves by dt.
// With base 2, variance 1 and rate 4, a phase of 2 gives 2 + 2/4 x 1 = 2.5. The sign flips when
// the phase reaches the rate at either end. A rate of 0 skips the division and leaves the base
// power.
void WorldWindSource::Update(float dt) {
  currentPower = basePower;
  if (powerRate > 0) currentPower += phase / powerRate * powerVariance;
  phase += static_cast<float>(sign) * dt;
  if (phase >= powerRate || phase <= -powerRate) sign = static_cast<int16_t>(-sign);
}

WorldWindSource* WorldWindSource::GetCurrent() {
  return currentWind;
}

void WorldWindSource::SetCurrent(WorldWindSource* source) {
  currentWind = source;
}

WorldParticleEmitter::WorldParticleEmitter(WorldScene* s, const QInfo* settings, const char* t,
                                           const char* folder)
    : WorldSelfPaintNode(s, t, "particleSystem", "particle", 900), type(t ? t : "") {
  shader->SetName(type.cstr());
  LoadSettings(settings, t, folder);
  // ORed onto the present flags so that those set by the base, such as VISIBLE, survive.
  SetFlags(GetFlags() | PAINTS_ITSELF | UPDATE);
}

WorldParticleEmitter::~WorldParticleEmitter() {
  ReleasePrograms();
  ReleaseTexture();
}

bool WorldParticleEmitter::UsesPrograms() const {
  const WorldScene* s = GetScene();
  return s && s->GetRenderer() && s->GetRenderer()->UsesGPUPrograms();
}

// Zeroing the numbers makes a second call harmless. The two input flags describe the vertex
// program, so they are cleared with it.
void WorldParticleEmitter::ReleasePrograms() {
  for (int* ref : {&vertexProgram, &fragmentProgram}) {
    if (*ref > 0) zqGetGPUShaderManager()->Release(*ref);
    *ref = 0;
  }
  programColour = programVelocity = false;
}

void WorldParticleEmitter::ReleaseTexture() {
  if (textureRef) {
    if (DGlobal* zq = zqGetDGlobal(); zq && zq->textureManager) zq->textureManager->Release(textureRef);
  }
  textureRef = 0;
  // The pointer was obtained through the reference and must not be used once that has been
  // released.
  texture = nullptr;
}

// Can be called again on a running emitter: the old texture, programs and influences are dropped
// first, and the final CreateParticles discards all living particles.
void WorldParticleEmitter::LoadSettings(const QInfo* ini, const char* t, const char* folder) {
  type = t ? t : "";
  shaderFolder = folder ? folder : "";
  char key[512];
  // Joins the type and the suffix, so type "smoke" and ".max" give "smoke.max". All calls share
  // one buffer, and each result has to be used before the next call.
  auto path = [&](const char* suffix) {
    snprintf(key, sizeof key, "%s%s", type.cstr(), suffix);
    return key;
  };
  auto floats = [&](const char* suffix, DVector3* out) {
    float v[3] = {0, 0, 0};
    if (ini) ini->GetFloats(path(suffix), 3, v, nullptr);
    *out = DVector3(v[0], v[1], v[2]);
  };
  auto real = [&](const char* suffix, float def) { return ini ? ini->GetFloat(path(suffix), def) : def; };
  const int wanted = ini ? ini->GetInt(path(".max"), 10) : 10;
  // The lower bound of 1 guarantees that the free list has a first entry for TakeParticle.
  maxParticles = std::clamp(wanted, 1, kMaxParticles);
  maxSpawnsPerSecond = ini ? ini->GetInt(path(".max_spawns_per_second"), -1) : -1;
  particlesPerSpawn = ini ? ini->GetInt(path(".particles_per_spawn"), 1) : 1;
  floats(".startvelocity", &startVelocity);
  floats(".startvelocity_var", &startVelocityVar);
  life = real(".life", 5.0f);
  lifeVar = real(".life_var", 0);
  size = real(".size", 1.0f);
  sizeVar = real(".size_var", 0);
  growth = real(".growth", 0);
  growthVar = real(".growth_var", 0);
  maxAlpha = real(".max_alpha", 1.0f);
  qstring fadeName = "linear";
  if (ini) ini->GetString(path(".alphafade"), &fadeName, "linear");
  // Any name other than "linear" turns fading off, and particles then keep the maximum alpha until
  // they die.
  fade = fadeName == qstring("linear") ? FADE_LINEAR : FADE_NONE;

  qstring textureName;
  if (ini) ini->GetString(path(".texture"), &textureName, "");
  if (textureName.IsEmpty()) {
    qwarn("WorldParticleEmitter:LoadSettings(); texture for '%s' is empty", path(".texture"));
    textureName = "stub.tga";
  }
  ReleaseTexture();
  // Without a current GL context the texture stays null. Spawn then treats it as square.
  if (zqIsGLCurrent()) {
    textureRef = zqAttachTexture(textureName.cstr());
    texture = textureRef ? zqGetTexture(textureRef) : nullptr;
  }

  ReleasePrograms();
  if (UsesPrograms() && zqIsGLCurrent()) {
    qstring vertexName, fragmentName;
    if (ini) {
      ini->GetString(path(".vertex_shader"), &vertexName, "particles_v.cg");
      ini->GetString(path(".fragment_shader"), &fragmentName, "particles_f.cg");
    } else {
      vertexName = "particles_v.cg";
      fragmentName = "particles_f.cg";
    }
    DGPUShaderManager* programs = zqGetGPUShaderManager();
    const std::string base = std::string(shaderFolder.cstr()) + "/";
    vertexProgram = programs->LoadVertexShader((base + vertexName.cstr()).c_str());
    fragmentProgram = programs->LoadFragmentShader((base + fragmentName.cstr()).c_str());
    // A GLSL program names the optional inputs it reads ("IN.color" and
    // "IN.velocity" of the arrays) by annotations.
    if (DGPUShader* v = programs->GetGPUShader(vertexProgram); v && v->GetProgram()) {
      GpParameter* notes = gpGetNamedParameter(v->GetProgram(), "Annotations");
      // An input counts as read only if its annotation exists and its first value is not zero.
      // Otherwise the matching array is neither allocated nor sent.
      auto takes = [&](const char* input) {
        int n = 0;
        const int* values =
            notes ? gpGetIntAnnotationValues(gpGetNamedParameterAnnotation(notes, input), &n)
                  : nullptr;
        return values && n > 0 && values[0] != 0;
      };
      programColour = takes("color");
      programVelocity = takes("velocity");
    }
  }

  influences.clear();
  // The influences are applied in the order of this list, whatever their order in the settings:
  // friction, then wind, then gravity. The presence of the key switches one on, and its value is
  // the factor.
  for (const char* influenceName : {"airfriction", "wind", "gravity", "turbulence"}) {
    snprintf(key, sizeof key, "%s.influences.%s", type.cstr(), influenceName);
    if (!ini || !ini->PathExists(key)) continue;
    const float f = ini->GetFloat(key, 1.0f);
    try {
      if (!strcmp(influenceName, "airfriction"))
        influences.push_back(std::make_shared<AirFrictionInfluence>(f));
      else if (!strcmp(influenceName, "wind"))
        influences.push_back(std::make_shared<WindInfluence>(f));
      else if (!strcmp(influenceName, "gravity"))
        influences.push_back(std::make_shared<GravityInfluence>(f));
    } catch (const ZeroInfluenceException& e) {
      qlog("Particles.ini: [%s] ->%s<-\"%s\"", type.cstr(), influenceName, e.what());
    }
  }
  // Has to come after the programs are loaded, because the array sizes depend on which inputs the
  // vertex program reads.
  CreateParticles();
}

// Sets up the rule the index lists keep: the first liveCount entries of live are in use, the first
// maxParticles - liveCount entries of freeList are available, and the rest of both hold -1.
void WorldParticleEmitter::CreateParticles() {
  const auto m = static_cast<size_t>(maxParticles);
  particles.assign(m, WorldParticle{});
  freeList.resize(m);
  live.assign(m, -1);
  for (size_t i = 0; i < m; i++)
    freeList[i] = static_cast<int>(i);
  liveCount = 0;
  gpuPositions.clear();
  gpuColours.clear();
  gpuCorners.clear();
  gpuSizes.clear();
  gpuVelocities.clear();
  if (!UsesPrograms()) return;
  // Each particle has four vertices, so it takes 4 x 3 = 12 floats for positions or velocities, 4
  // x 4 = 16 for colours and 4 x 2 = 8 for sizes or corners.
  gpuPositions.assign(m * 12, 0.0f);
  if (programColour) gpuColours.assign(m * 16, 0.0f);
  gpuSizes.assign(m * 8, 0.0f);
  if (programVelocity) gpuVelocities.assign(m * 12, 0.0f);
  static constexpr float kCorners[8] = {0, 0, 0, 1, 1, 1, 1, 0};
  // The corner pattern is the same for every particle, so it is filled in once here and never
  // touched while painting.
  gpuCorners.resize(m * 8);
  for (size_t i = 0; i < m; i++)
    std::copy(kCorners, kCorners + 8, gpuCorners.begin() + static_cast<long>(i * 8));
}

// Takes the first free index and fills the gap with the last free one, without shifting the list.
// With three particles, freeList {0, 1, 2} hands out 0 and becomes {2, 1, -1}, while live becomes
// {0, -1, -1}.
WorldParticle* WorldParticleEmitter::TakeParticle() {
  const int m = maxParticles;
  if (liveCount < m) {
    const int index = freeList[0];
    freeList[0] = freeList[static_cast<size_t>(m - liveCount - 1)];
    freeList[static_cast<size_t>(m - liveCount - 1)] = -1;
    live[static_cast<size_t>(liveCount++)] = index;
    return &particles[static_cast<size_t>(index)];
  }
  // Full: the particle nearest to death is reused in place.
  int best = 0;
  for (int i = 1; i < liveCount; i++)
    if (GetLive(i).lifeLeft < GetLive(best).lifeLeft) best = i;
  return liveCount > 0 ? &GetLive(best) : nullptr;
}

// The last live entry moves into slot i, so removal takes constant time but doesn't keep the
// order, and a caller that is looping must look at i again. With three particles, freeList {2, 1,
// -1} and only particle 0 alive, its index goes to slot 3 - 1 = 2, giving {2, 1, 0}.
void WorldParticleEmitter::RemoveLive(int i) {
  if (i >= liveCount || i < 0) {
    qwarn("Particle warning: tried removing dead particle with an index that was too big.");
    return;
  }
  const int m = maxParticles;
  freeList[static_cast<size_t>(m - liveCount)] = live[static_cast<size_t>(i)];
  live[static_cast<size_t>(i)] = live[static_cast<size_t>(liveCount - 1)];
  live[static_cast<size_t>(liveCount - 1)] = -1;
  liveCount--;
}

void WorldParticleEmitter::Spawn(const DVector3& position, const float* colour,
                                 const DVector3* extraVelocity) {
  // A rate of 0 (or below, other than -1 for none) lets nothing through while
  // particles live; the test is written without a division.
  if (maxSpawnsPerSecond != -1 && liveCount > 0 &&
      spawnTimer * static_cast<float>(maxSpawnsPerSecond) < 1.0f)
    return;
  // With a limit of 20 per second, the test above passes once 0.05 seconds have gathered, and the
  // count then starts again. StepParticles doesn't advance the timer while nothing lives, which is
  // why an empty emitter may spawn without waiting.
  spawnTimer = 0;
  // Drawn once per call, so all particles of one spawn get the same lifetime.
  const float drawn = Varied(life, lifeVar);
  if (particlesPerSpawn <= 0) return;
  const float* m = orientation.m;
  for (int n = 0; n < particlesPerSpawn; n++) {
    WorldParticle* p = TakeParticle();
    if (!p) {
      qerr("WorldParticleEmitter::Spawn: A spawned particle can never be null.");
      continue;
    }
    p->position[0] = position.x;
    p->position[1] = position.y;
    p->position[2] = position.z;
    DVector3 v = startVelocity;
    if (!startVelocityVar.IsZero())
      v = DVector3(Varied(v.x, startVelocityVar.x), Varied(v.y, startVelocityVar.y),
                   Varied(v.z, startVelocityVar.z));
    // Turned by the orientation only: its translation is the emitter's place,
    // which is no velocity.
    float w[3] = {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
                  m[2] * v.x + m[6] * v.y + m[10] * v.z};
    // Added after the turn, so the extra velocity is taken in world axes and not in those of the
    // emitter.
    if (extraVelocity) {
      w[0] += extraVelocity->x;
      w[1] += extraVelocity->y;
      w[2] += extraVelocity->z;
    }
    std::copy(w, w + 3, p->velocity);
    const float s = Varied(size, sizeVar);
    const float tw = texture ? static_cast<float>(texture->GetWidth()) : 1.0f;
    const float th = texture ? static_cast<float>(texture->GetHeight()) : 1.0f;
    // The longer side of the texture gets the full size and the other is scaled to keep its
    // proportions. With s = 2, a 128x64 texture gives 2 by 1, and a 64x128 one gives 1 by 2.
    if (tw > th) {
      p->size[0] = s;
      p->size[1] = s * th / tw;
    } else {
      p->size[0] = th > 0 ? s * tw / th : s;
      p->size[1] = s;
    }
    p->size[2] = s;
    p->growth = Varied(growth, growthVar);
    for (int c = 0; c < 3; c++)
      p->colour[c] = colour ? colour[c] : 1.0f;
    p->alpha = 1.0f;
    p->lifeLeft = p->lifeStart = drawn * lifeFactor;
    // Raises the reference for fading to at least the configured life. With a life of 5 and a
    // drawn value of 4, lifeLeft is 4 but lifeStart is 5, so a linear fade begins at 0.8 of the
    // maximum alpha.
    if (p->lifeStart < life) p->lifeStart = life;
    p->floor = floorHeight;
  }
}

int WorldParticleEmitter::StepParticles(float dt) {
  // A hidden emitter is frozen: its particles neither move nor age until it is shown again.
  if (dt == 0 || liveCount == 0 || !shader || !IsVisible()) return 0;
  spawnTimer += dt;
  // Runs before the integration, so changes to velocity and acceleration already count in this
  // step.
  for (const auto& influence : influences)
    influence->Apply(this, dt);
  for (int i = 0; i < liveCount;) {
    WorldParticle& p = GetLive(i);
    for (int c = 0; c < 3; c++) {
      // Velocity is updated first, and the position then uses the new velocity.
      p.velocity[c] += p.acceleration[c] * dt;
      p.position[c] += p.velocity[c] * dt;
    }
    const float g = p.growth * dt;
    for (float& s : p.size)
      s += g;
    p.lifeLeft -= dt;
    // A particle also dies when its centre sinks more than half its height below its floor. With a
    // floor of 0 and a height of 2, that happens below y = -1.
    if (p.floor > p.position[1] + 0.5f * p.size[1] || p.lifeLeft <= 0)
      RemoveLive(i);  // the entry moved into i is integrated next
    else
      i++;
  }
  return 0;
}

int WorldParticleEmitter::Enter(WorldCullInfo* info) {
  (void)info;
  if (liveCount > 0 && shader && IsVisible()) ReserveSelfBlock();
  return 0;
}

float WorldParticleEmitter::DrawAlpha(const WorldParticle& p) const {
  if (fade != FADE_LINEAR) return maxAlpha;
  // With 2 of 5 seconds left and a maximum of 1, the alpha is 0.4. The test keeps a zero lifetime
  // from dividing by zero.
  return p.lifeStart > 0 ? p.lifeLeft / p.lifeStart * maxAlpha : 0.0f;
}

int WorldParticleEmitter::Paint(WorldRenderer* renderer) {
  // Other passes draw nothing here.
  if (!renderer || renderer->GetPass() != WorldRenderer::PASS_NORMAL) return 0;
  const bool programs = UsesPrograms() && vertexProgram > 0 && fragmentProgram > 0;
  if (liveCount == 0) {
    // The next frame's motion starts from this frame's matrix.
    if (programs) {
      DMatrix4 projection, modelview;
      glGetFloatv(GL_PROJECTION_MATRIX, projection.m);
      glGetFloatv(GL_MODELVIEW_MATRIX, modelview.m);
      previousModelViewProj.SetProduct(projection, modelview);
    }
    return 0;
  }
  DPipe* pipe = renderer->GetPipe();
  WorldScene* s = GetScene();
  // The renderer's view camera takes precedence, and the scene's own is the fallback.
  DCamera* cam = renderer->GetViewCamera() ? renderer->GetViewCamera() : (s ? s->GetCamera() : nullptr);
  if (!pipe || !cam) return 0;
  renderer->ResetShader(shader);
  pipe->Disable(DPipe::CULL_FACE);
  pipe->Disable(DPipe::LIGHTING);
  BlendOverDepth(pipe);
  if (texture) {
    ModulateTexture(pipe, texture);
    // Together with the disabled test, this keeps faint fragments from being thrown away by a
    // threshold left over from earlier drawing.
    glAlphaFunc(GL_ALWAYS, 0);
    pipe->Disable(DPipe::ALPHA_TEST);
    if (programs)
      PaintWithPrograms(renderer);
    else
      PaintQuads(cam);
  } else {
    pipe->Disable(DPipe::TEXTURE_2D);
  }
  EndSelfPaint(pipe);
  return 0;
}

void WorldParticleEmitter::PaintQuads(const DCamera* cam) {
  const float* m = cam->modelview.m;
  // The first two rows of the modelview rotation are the camera's right and up axes in world
  // space, so quads built from them face the viewer. For an unrotated camera the corners lie at
  // plus and minus the size, and a particle of size 1 covers 2 units each way.
  const DVector3 a(m[0], m[4], m[8]), b(m[1], m[5], m[9]);
  const DVector3 offsets[4] = {-(a + b), a - b, a + b, b - a};
  static const float kUV[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  glBegin(GL_QUADS);
  for (int i = 0; i < liveCount; i++) {
    const WorldParticle& p = GetLive(i);
    const float alpha = DrawAlpha(p);
    if (alpha <= 0) continue;
    glColor4f(p.colour[0], p.colour[1], p.colour[2], alpha);
    for (int c = 0; c < 4; c++) {
      glTexCoord2f(kUV[c][0], kUV[c][1]);
      glVertex3f(p.position[0] + offsets[c].x * p.size[0], p.position[1] + offsets[c].y * p.size[1],
                 p.position[2] + offsets[c].z * p.size[2]);
    }
  }
  glEnd();
}

void WorldParticleEmitter::PaintWithPrograms(WorldRenderer* renderer) {
  (void)renderer;
  // The arrays are empty if the pool was built while programs were not in use, and nothing is
  // drawn then.
  if (gpuPositions.size() < static_cast<size_t>(liveCount) * 12) return;
  int drawn = 0;
  float last[3] = {1, 1, 1};
  for (int i = 0; i < liveCount; i++) {
    const WorldParticle& p = GetLive(i);
    const float alpha = DrawAlpha(p);
    if (alpha <= 0) continue;
    // Counts only particles that are drawn, not those skipped for their alpha, so the arrays stay
    // filled without gaps and the draw needs just one range.
    const size_t q = static_cast<size_t>(drawn);
    for (int c = 0; c < 4; c++) {
      // All four vertices get the particle's centre. They differ only in the corner values sent on
      // texture unit 0.
      std::copy(p.position, p.position + 3,
                gpuPositions.begin() + static_cast<long>(q * 12 + c * 3));
      // Two floats per vertex and eight per particle: particle 2, corner 1 writes elements 18 and
      // 19.
      gpuSizes[q * 8 + c * 2] = p.size[0];
      gpuSizes[q * 8 + c * 2 + 1] = p.size[1];
      if (programColour) {
        float* out = &gpuColours[q * 16 + c * 4];
        out[0] = p.colour[0];
        out[1] = p.colour[1];
        out[2] = p.colour[2];
        out[3] = alpha;
      }
      if (programVelocity)
        std::copy(p.velocity, p.velocity + 3,
                  gpuVelocities.begin() + static_cast<long>(q * 12 + c * 3));
    }
    std::copy(p.colour, p.colour + 3, last);
    drawn++;
  }
  if (drawn == 0) return;
  DGPUShaderManager* programs = zqGetGPUShaderManager();
  DGPUShader* v = programs->GetGPUShader(vertexProgram);
  GpProgram* vp = v ? v->GetProgram() : nullptr;
  // Without a colour array the whole draw shares one colour, that of the last particle written.
  if (vp && !programColour)
    if (GpParameter* light = gpGetNamedParameter(vp, "lightColor")) gpSetParameter3fv(light, last);
  if (GpParameter* previous = vp ? gpGetNamedParameter(vp, "prevModelViewProj") : nullptr) {
    // The stored matrix of the earlier frame must be handed over before it is replaced by the
    // current one, or both would be the same.
    gpSetMatrixParameterfc(previous, previousModelViewProj.m);
    DMatrix4 projection, modelview;
    glGetFloatv(GL_PROJECTION_MATRIX, projection.m);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview.m);
    previousModelViewProj.SetProduct(projection, modelview);
  }
  programs->Bind(vertexProgram);
  programs->Bind(fragmentProgram);
  // Saves which arrays are enabled and where they point, so later drawing doesn't read this
  // emitter's buffers.
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, gpuPositions.data());
  if (programColour) {
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, 0, gpuColours.data());
  }
  auto coords = [](GLenum unit, int components, const float* data) {
    glClientActiveTexture(unit);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(components, GL_FLOAT, 0, data);
  };
  if (programVelocity) coords(GL_TEXTURE2, 3, gpuVelocities.data());
  coords(GL_TEXTURE1, 2, gpuSizes.data());
  coords(GL_TEXTURE0, 2, gpuCorners.data());
  // At most 4,095 particles a draw.
  constexpr int kBatch = 16380;
  const int vertices = drawn * 4;
  for (int first = 0; first < vertices; first += kBatch)
    glDrawArrays(GL_QUADS, first, std::min(kBatch, vertices - first));
  glPopClientAttrib();
  glClientActiveTexture(GL_TEXTURE0);
  programs->DisableProfiles();
}

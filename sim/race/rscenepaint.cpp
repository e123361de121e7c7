// One painted frame of the simulator: the texture mirror, the 3D scene through the camera
// manager, the debug drawings and the 2D set-up with the simple mirror.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "naxo/app/qbitmap.h"
#include "naxo/app/qopengl.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qsystem.h"
#include "sim/race/railines.h"
#include "sim/race/rmanager.h"
#include "sim/race/rscene.h"
#include "sim/race/rscenehost.h"
#include "sim/race/tv.h"
#include "sim/track/renvironment.h"
#include "sim/track/rmovablebodylist.h"
#include "sim/track/rpacenotes.h"
#include "sim/track/rracingline.h"
#include "sim/track/rsun.h"
#include "sim/track/rtrack.h"
#include "sim/track/rtrackvrml.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcamera.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rsuspension.h"
#include "sim/vehicle/rwheel.h"
#include "sim/vehicle/rwing.h"
#include "world/rgizmo.h"
#include "world/worldmotionblur.h"
#include "world/worldrenderer.h"
#include "world/worldscene.h"
#include "zq/camera/dcamera.h"
#include "zq/camera/dcameramanager.h"
#include "zq/camera/dpipe.h"
#include "zq/texture/dcubemap.h"
#include "zq/texture/dfbocubemap.h"
#include "zq/texture/dtexture.h"

namespace {

// The renderer's motion-blur mode, which clears in its own target.
constexpr int kRendererMotionBlur = 4;

// The type of the default picks the overload, so 0.0f reads the key as a float and 0 reads it as
// an integer. Without settings the default itself comes back.
float Setting(const QInfo* ini, const char* key, float def) {
  return ini ? ini->GetFloat(key, def) : def;
}

int Setting(const QInfo* ini, const char* key, int def) {
  return ini ? ini->GetInt(key, def) : def;
}

}  // namespace

// The renderer's call-back carries no argument, so the scene is found through the manager's single
// instance. Without a manager or a scene the lights stay as they are.
void tvLightingCallback() {
  RManager* m = RManager::GetInstance();
  if (m && m->GetScene()) m->GetScene()->SetupLighting();
}

// Sets GL light 0 and copies the same direction and colours into the world scene's light record,
// so fixed-function drawing and users of that record agree. With no world scene only the GL half
// is done.
void RScene::SetupLighting() {
  // The track's sun once it has a time of day (before that its colours say nothing about the
  // light); else the default light from (1, 1, 1), white, with a little ambient.
  const RSun* sun = track ? track->GetSun() : nullptr;
  if (sun && !sun->HasTimeOfDay()) sun = nullptr;
  DVector3 dir = sun ? sun->GetDirection() : DVector3(1, 1, 1);
  // A zero direction is left alone, since normalising it would divide by zero.
  if (dir.Length() > 0) dir.Normalize();
  const GLfloat white[4] = {1, 1, 1, 1};
  const GLfloat grey[4] = {0.2f, 0.2f, 0.2f, 1};
  const float* diffuse = sun ? sun->GetDiffuse() : white;
  const float* specular = sun ? sun->GetSpecular() : white;
  const float* ambient = sun ? sun->GetAmbient() : grey;
  // The fourth component of 0 makes this a directional light: x, y, z give the direction towards
  // it, and distance plays no part.
  const GLfloat position[4] = {static_cast<GLfloat>(dir.x), static_cast<GLfloat>(dir.y),
                               static_cast<GLfloat>(dir.z), 0};
  const GLfloat none[4] = {0, 0, 0, 1};
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // The direction lives in the world, which the camera's view matrix already holds.
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  glPopMatrix();
  glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  // GL adds a global ambient of 0.2 by default. Setting it to black leaves light 0 as the one
  // source of ambient light set here.
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
  // Through the renderer's mirror of the GL state when there is one: the quads that paint
  // themselves (shadows, name tags, flares) switch lighting off through it, and a mirror
  // that still says "off" would leave them lit (and unseen).
  if (DPipe* pipe = worldScene ? worldScene->GetPipe() : nullptr) {
    // Switching off first makes the enable a real change whatever the mirror held before, so it
    // can't be dropped as redundant.
    pipe->Disable(DPipe::LIGHTING);
    pipe->Enable(DPipe::LIGHTING);
  } else {
    glEnable(GL_LIGHTING);
  }
  glEnable(GL_LIGHT0);
  if (!worldScene) return;
  WorldSceneLight& light = worldScene->GetSceneLight();
  for (int i = 0; i < 3; i++) {
    light.direction[i] = position[i];
    light.diffuse[i] = diffuse[i];
    light.ambient[i] = ambient[i];
  }
}

// A null scene detaches the environment's atmosphere and the camera manager too, so neither keeps
// a pointer into a scene that is going away. Passing the same scene again keeps the editor
// utilities but still hands on the aspect.
void RScene::SetWorldScene(WorldScene* scene, float aspect) {
  if (scene != worldScene) editorUtilities.reset();  // its nodes belong to the old scene
  worldScene = scene;
  if (environment) environment->SetAtmosphere(scene ? &scene->GetAtmosphere() : nullptr);
  SetCameraManager(scene ? scene->GetCameraManager() : nullptr, aspect);
}

// The order matters: movable bodies, mirror texture, environment map, main view, world-space
// drawings, then everything in window pixels. The off-screen views come first because the main
// picture and the 2D mirror may show their results.
void RScene::Paint() {
  if (!worldScene) return;
  // Without a camera mode the frame is just black; no mirror, debug drawing or overlay is painted.
  if (cameraMode == CAM_MODE_NONE) {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }
  // Done before the first view is rendered, so the mirror, the environment map and the main view
  // all see the bodies in the same place.
  if (RMovableBodyList* movables = track ? track->GetMovableBodies() : nullptr) movables->Update();
  const QInfo* ini = host->GetMainIni();
  const bool mirrors = Setting(ini, "mirrors.texture.enable", 0) != 0 ||
                       Setting(ini, "mirrors.simple.enable", 0) != 0;
  // The motion-blur mode leaves the window uncleared here, but the mirror is drawn in the window's
  // own buffer, so with mirrors on the clear is needed in that mode as well.
  if (worldScene->GetRenderer()->GetMode() != kRendererMotionBlur || mirrors) {
    const float* c = worldScene->GetFog().colour;
    glClearColor(c[0], c[1], c[2], c[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }
  if (mirrors) PaintMirror(false);
  if (Setting(ini, "envmap.live_track", 0)) PaintLiveEnvMap();

  // A car camera may hide its own car (a bumper view).
  RCamera* carCam = GetCurrentCarCamera();
  const bool hideOwn = carCam && (carCam->flags & RCamera::MODEL_2);
  if (hideOwn) host->ShowCarGraphics(focusCar, false);
  DCamera* main = worldScene->GetCamera();
  // The far plane is kept across the camera manager's pass and put back after it, because the sun
  // check and later frames use this same camera.
  const float far = main->zFar;
  // The race's lights come through the renderer's lighting call-back.
  worldScene->SetLightingCallback(tvLightingCallback);
  WorldMotionBlur* blur = worldScene->GetRenderer()->GetMotionBlur();
  // The blur is null when the renderer has none. BeginFrame must come before the scene is rendered
  // and Step after it.
  if (blur) {
    blur->AdaptToFrameRate(worldScene->GetFPS());
    blur->BeginFrame();
  }
  worldScene->RenderCameraManager();
  if (blur) blur->Step();
  main->zFar = far;
  if (hideOwn) host->ShowCarGraphics(focusCar, true);
  // At 5050 ms the remainder is 50, so the marker shows, and 5 % 4 = 1 makes it green. The clear
  // wipes the finished 3D picture; what is painted below still appears on top.
  if (Setting(ini, "timing.draw_every_step", 0) && GetSimTime() % 1000 < 100) {
    // A marker for the first 100 ms of each second, its colour by the second (mod 4). The
    // simulation clock counts the seconds.
    const float marks[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}};
    const float* c = marks[(GetSimTime() / 1000) % 4];
    glClearColor(c[0], c[1], c[2], 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // Both draw in world coordinates, so they must run before the projection and view matrices are
  // replaced for 2D.
  PaintDebug();
  PaintRacingLine();
  RSun* sun = track ? track->GetSun() : nullptr;
  if (sun) sun->CheckVisibility(*main, main->viewportWidth, main->viewportHeight);
  const int viewport[4] = {main->viewportX, main->viewportY, main->viewportWidth, main->viewportHeight};
  if (environment) environment->PaintFlash(viewport);

  // 2D on the window's pixels.
  const DFrameport* port = cameraManager ? cameraManager->GetFrameport(0) : nullptr;
  // The frameport gives the whole window, while the main camera's viewport may cover just a part
  // of it and serves as the fallback.
  const int w = port ? port->GetWidth() : main->viewportWidth;
  const int h = port ? port->GetHeight() : main->viewportHeight;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // One unit is one pixel, with the origin at the bottom left and y up. The overlays painted below
  // rely on this projection and on the plain state set after it.
  glOrtho(0, w, 0, h, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glColor4f(1, 1, 1, 1);
  glViewport(0, 0, w, h);
  if (sun) sun->PaintFlare(viewport, host->GetForegroundFade());
  if (track && track->GetPaceNotes()) track->GetPaceNotes()->Paint(host->GetManagerFlags(), h);
  if (Setting(ini, "mirrors.simple.enable", 0)) PaintSimpleMirror();
  host->PaintOverlays2D(w, h);
  if (Setting(ini, "gfx.check_opengl_errors", 0)) {
    // Each call returns one recorded error and clears it, so the loop runs until none is left. An
    // error may stem from any GL call since the last check, not just from this method.
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError())
      qwarn("OpenGL error 0x%x at RScene:Paint()", e);
  }
}

// Renders the view behind the focus car into the lower left corner of the current framebuffer and
// copies that corner to the mirror texture. With clear set, the texture is just filled with grey.
void RScene::PaintMirror(bool clear) {
  const QInfo* ini = host->GetMainIni();
  int rate = Setting(ini, "mirrors.texture.update_rate", 1);
  if (rate < 1) rate = 1;  // a rate of 0 would divide by zero
  // With a rate of 3 the counter goes 1, 2, 0, so the mirror is redrawn on each third call and the
  // texture keeps its last picture in between. A rate of 1 gives 0 every time.
  mirrorCounter = (mirrorCounter + 1) % rate;
  if (mirrorCounter != 0 || !mirrorTexture || !worldScene || !focusCar || !focusCar->GetBody())
    return;
  const int tw = mirrorTexture->GetWidth(), th = mirrorTexture->GetHeight();
  if (tw <= 0 || th <= 0) return;
  DCamera* cam = worldScene->GetCamera();
  // The mirror borrows the scene's main camera, so all of it is saved here and restored at the
  // end; otherwise the main view would look out of the mirror.
  DCamera saved;
  saved.CopyFrom(*cam);
  if (clear) {
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    // glClear ignores the viewport but obeys the scissor box, so just the corner to be copied is
    // filled.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, tw, th);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
  } else {
    const RBody* body = focusCar->GetBody();
    float offset[3] = {0, 0, 0};
    if (ini) ini->GetFloats("mirrors.texture.offset", 3, offset, offset);
    // Degrees to radians. At 90 degrees an offset of (1, 0, 0) becomes (0, 0, -1). The angle moves
    // the eye alone; the view direction below doesn't use it.
    const float a = Setting(ini, "mirrors.texture.angle", 0.0f) / RCamera::kDegPerRad;
    // The offset turned about the vertical by the mirror's angle, then by the car.
    const DVector3 local(offset[0] * std::cos(a) + offset[2] * std::sin(a), offset[1],
                         -offset[0] * std::sin(a) + offset[2] * std::cos(a));
    DVector3 eye = body->BodyToWorld(local);
    // Added after the change to world space, so the eye rises along the world's vertical even when
    // the car is rolled or pitched.
    eye.y += 1;
    // Straight back along the body. Only the direction counts for a look-at camera; the length of
    // 5 just keeps the target apart from the eye.
    const DVector3 back = body->BodyDirToWorld(DVector3(0, 0, -5));
    cam->method = DCamera::METHOD_LOOKAT;
    cam->flags &= ~DCamera::FLAG_FRUSTUM;
    cam->from = eye;
    cam->target = eye + back;
    cam->up = DVector3(0, 1, 0);
    cam->zNear = 0.1f;
    cam->zFar = Setting(ini, "mirrors.texture.visibility", 300.0f);
    cam->fov = Setting(ini, "mirrors.texture.fov", 40.0f);
    cam->aspect = float(tw) / float(th);
    cam->windowLeft = 0;
    cam->windowRight = 1;
    cam->viewportX = cam->viewportY = 0;
    cam->viewportWidth = tw;
    cam->viewportHeight = th;
    // This is a reference to the scene's own fog, so the change is undone after the render. A
    // factor of 0.5 turns a start of 100 and an end of 400 into 50 and 200. Modes other than 0
    // keep their values.
    WorldFog& fog = worldScene->GetFog();
    const WorldFog savedFog = fog;
    const float ext = Setting(ini, "mirrors.texture.extinction_factor", 1.0f);
    if (fog.mode == 0) {
      fog.start *= ext;
      fog.end *= ext;
    }
    // The eye sits at the car itself, whose own body could block the view.
    host->ShowCarGraphics(focusCar, false);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, tw, th);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    worldScene->Render();
    glDisable(GL_SCISSOR_TEST);
    host->ShowCarGraphics(focusCar, true);
    fog = savedFog;
  }
  mirrorTexture->Select();
  // Copies from the framebuffer's lower left corner into the existing texture image. The
  // framebuffer must be at least tw by th pixels, as pixels outside it are undefined.
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, tw, th);
  glBindTexture(GL_TEXTURE_2D, 0);
  cam->CopyFrom(saved);
  mirrorRenders++;
}

// Renders some faces of the cube map around the first local car into the map's own framebuffer. In
// the once-only mode all six are done in a single frame and flag 2 then stops further passes.
void RScene::PaintLiveEnvMap() {
  const QInfo* ini = host->GetMainIni();
  const int envFlags = host->GetEnvMapFlags();
  const bool once = (envFlags & 1) != 0;
  if (!liveEnvMap || !liveEnvMap->IsCreated() || !worldScene || (once && (envFlags & 2))) return;
  RCar* car = GetFirstLocalCar();
  if (!car || !car->GetBody()) return;
  // The default of 3 refreshes the whole map every two frames. The clamp lets 0 pause the updates,
  // and stops a larger number from drawing a face twice in one frame.
  int sides = once ? 6 : Setting(ini, "envmap.live_track.sides_per_frame", 3);
  if (sides < 0) sides = 0;
  if (sides > 6) sides = 6;
  // At -1 every face shows the scene. From 0 to 5 just that face does and the others are painted
  // white, which makes one face easy to pick out in reflections.
  const int liveFace = Setting(ini, "gfx.show_live_envmap", -1);
  // The cube-map faces in their order (+X, -X, +Y, -Y, +Z, -Z), each with its up direction.
  static const float kDirs[6][6] = {{1, 0, 0, 0, -1, 0}, {-1, 0, 0, 0, -1, 0},
                                    {0, 1, 0, 0, 0, 1},  {0, -1, 0, 0, 0, -1},
                                    {0, 0, 1, 0, -1, 0}, {0, 0, -1, 0, -1, 0}};
  DCamera* cam = worldScene->GetCamera();
  DCamera saved;
  saved.CopyFrom(*cam);
  // Binding GL_FRAMEBUFFER_EXT replaces the draw and the read binding together. They may differ
  // beforehand, so each is saved and restored by itself.
  GLint oldDraw = 0, oldRead = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING_EXT, &oldDraw);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING_EXT, &oldRead);
  qglBindFramebufferEXT(GL_FRAMEBUFFER_EXT, liveEnvMap->GetFrameBuffer());
  const DVector3 eye = car->GetBody()->position;
  cam->method = DCamera::METHOD_LOOKAT;
  cam->flags &= ~(DCamera::FLAG_FRUSTUM | DCamera::FLAG_MIRROR);
  // Six square views of 90 degrees cover all directions and meet at the cube's edges without gaps
  // or overlap. The far plane stays that of the main camera.
  cam->fov = 90;
  cam->aspect = 1;
  cam->zNear = 0.1f;
  cam->windowLeft = 0;
  cam->windowRight = 1;
  cam->viewportX = cam->viewportY = 0;
  cam->viewportWidth = liveEnvMap->GetWidth();
  cam->viewportHeight = liveEnvMap->GetHeight();
  if (focusCar) host->ShowCarGraphics(focusCar, false);
  for (int n = 0; n < sides; n++) {
    // The next face is remembered between frames: with 3 sides, one frame paints faces 0 to 2 and
    // the next 3 to 5. Six in a row cover each face once, wherever they start.
    const int face = envFace;
    envFace = (envFace + 1) % 6;
    liveEnvMap->SetFace(face);
    glViewport(0, 0, cam->viewportWidth, cam->viewportHeight);
    if (liveFace >= 0 && liveFace != face) {
      glClearColor(1, 1, 1, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
      const float* d = kDirs[face];
      cam->from = eye;
      cam->target = eye + DVector3(d[0], d[1], d[2]);
      cam->up = DVector3(d[3], d[4], d[5]);
      const float* c = worldScene->GetFog().colour;
      glClearColor(c[0], c[1], c[2], c[3]);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      worldScene->Render();
      envFacesRendered++;
    }
    // The dump reads pixels back from the bound framebuffer, so it has to happen before the next
    // face is selected.
    if (dumpRequest & DUMP_ENVMAP) DumpEnvFace(face);
  }
  if (focusCar) host->ShowCarGraphics(focusCar, true);
  qglBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, static_cast<GLuint>(oldRead));
  qglBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, static_cast<GLuint>(oldDraw));
  cam->CopyFrom(saved);
  // Restoring the camera object doesn't touch GL, whose viewport still has the size of a cube
  // face.
  glViewport(saved.viewportX, saved.viewportY, saved.viewportWidth, saved.viewportHeight);
  // The flags are read again and flag 2 is added, keeping the other bits. The next call then
  // returns at its first check.
  if (once) host->SetEnvMapFlags(host->GetEnvMapFlags() | 2);
}

// Writes the face now bound for reading to a TGA file. The caller must have selected and painted
// it; the request ends when all six faces are written or one fails.
void RScene::DumpEnvFace(int face) {
  const int w = liveEnvMap->GetWidth(), h = liveEnvMap->GetHeight();
  QBitMap picture(32, w, h);
  char path[64];
  std::snprintf(path, sizeof path, "data/dump/track_%s.tga", DCubeMap::GetPostFix(face));
  bool ok = picture.GetBuffer() != nullptr;
  if (ok) {
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, picture.GetBuffer());
    // The folder is made before the write, which needs it to exist.
    QMakeDir("data/dump");
    ok = picture.WriteTGA(path, QBitMap::TGA_32);
  }
  if (!ok) {
    // One failed face ends the request; it is not retried every frame.
    qwarn("RScene: can't write '%s'; the trackmap is not saved", path);
    // Clearing the request also stops the dumps of the faces still to come in the caller's loop,
    // and the zeroed mask lets a later request start afresh.
    dumpRequest &= ~DUMP_ENVMAP;
    dumpedFaces = 0;
    return;
  }
  // One bit per face, so a face written twice counts once. Faces 0 to 2 give 0x07, and 0x3f means
  // all six, even when they are spread over several frames.
  dumpedFaces |= 1 << face;
  if (dumpedFaces == 0x3f) {
    dumpRequest &= ~DUMP_ENVMAP;
    dumpedFaces = 0;
    Print("Trackmap saved.\n");
  }
}

void RScene::PaintSimpleMirror() const {
  if (!mirrorTexture) return;
  const QInfo* ini = host->GetMainIni();
  const DFrameport* port = cameraManager ? cameraManager->GetFrameport(0) : nullptr;
  const int winW = port ? port->GetWidth() : 800, winH = port ? port->GetHeight() : 600;
  // Laid out on the 800 x 600 screen, y from the top.
  const float sx = float(winW) / 800, sy = float(winH) / 600;
  // In a 1600 x 1200 window both scales are 2. The defaults give x = 350 * 2 = 700, w = 200 and h
  // = 60, and y = 1200 - 20 - 60 = 1120 from the bottom.
  const float wid = Setting(ini, "mirrors.simple.wid", 100.0f);
  const float hgt = Setting(ini, "mirrors.simple.hgt", 30.0f);
  const float x = Setting(ini, "mirrors.simple.x", 400 - wid / 2) * sx;
  const float yTop = Setting(ini, "mirrors.simple.y", 10.0f) * sy;
  const float w = wid * sx, h = hgt * sy;
  const float y = float(winH) - yTop - h;
  // A black border, 2 window pixels wide at any scale. It is painted first and untextured, and the
  // glass then covers its middle.
  glColor3f(0, 0, 0);
  glBegin(GL_QUADS);
  glVertex2f(x - 2, y - 2);
  glVertex2f(x + w + 2, y - 2);
  glVertex2f(x + w + 2, y + h + 2);
  glVertex2f(x - 2, y + h + 2);
  glEnd();
  // The two keys crop the texture sideways, so a wide mirror can show a strip of it without
  // squeezing.
  const float u0 = Setting(ini, "mirrors.texture.tc_x_start", 0.0f);
  const float u1 = Setting(ini, "mirrors.texture.tc_x_end", 1.0f);
  glEnable(GL_TEXTURE_2D);
  mirrorTexture->Select();
  // White, because the texture is by default multiplied by the current colour, which is still the
  // border's black.
  glColor3f(1, 1, 1);
  // A mirror: what is on the left behind the car appears on the left of the glass.
  glBegin(GL_QUADS);
  // The left edge takes the end of the texture range and the right edge its start, which flips the
  // rear view sideways.
  glTexCoord2f(u1, 0);
  glVertex2f(x, y);
  glTexCoord2f(u0, 0);
  glVertex2f(x + w, y);
  glTexCoord2f(u0, 1);
  glVertex2f(x + w, y + h);
  glTexCoord2f(u1, 1);
  glVertex2f(x, y + h);
  glEnd();
  // Texturing is switched off again, the state the overlays painted next start from.
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
}

void RScene::PaintRacingLine() const {
  RRacingLine* line = track ? track->GetRacingLine() : nullptr;
  if (!line || !(line->GetFlags() & RRacingLine::SHOW)) return;
  const RCar* car = GetFirstLocalCar();
  const RSplineRep& splines = track->GetSplines();
  if (!car || splines.GetLineCount() == 0) return;
  // Built on the first frame that has enough AI lines, one sample for each. Until then the method
  // returns and tries again on the next frame.
  if (!line->IsBuilt()) {
    const RAILines* ai = host->GetAILines(car);
    if (!ai || ai->GetCount() < splines.GetLineCount()) return;
    std::vector<RRacingLine::LineSample> samples(static_cast<size_t>(ai->GetCount()));
    for (int i = 0; i < ai->GetCount(); i++)
      samples[static_cast<size_t>(i)] = {ai->GetLine(i)->velocity, ai->GetLine(i)->u_racingline};
    line->Build(splines, samples.data(), static_cast<int>(samples.size()));
  }
  // The surface under wheel 0 tells which road node the car is on. A car without wheels, or a
  // wheel with no surface, passes -1.
  const RGroundSurface* ground = car->GetWheelCount() > 0 ? car->GetWheel(0)->GetSurface().surface : nullptr;
  line->Paint(ground ? ground->roadNode : -1, false);
}

// Each drawing has its own switch, either a settings key or a bit of the host's debug words. It
// must run while the scene's matrices are loaded.
void RScene::PaintDebug() const {
  const QInfo* ini = host->GetMainIni();
  const unsigned debug = host->GetDebugFlags(), debug2 = host->GetDebugFlags2();
  // The cast gives null for a null track as well as for another kind of track, so neither needs
  // its own check.
  if (const auto* vrml = dynamic_cast<const RTrackVRML*>(track)) {
    if (debug & RSceneHost::DRAW_SPLINES) vrml->PaintSplines(-1);
    if (Setting(ini, "gfx.wire_physics", 0)) vrml->PaintCollision();
  }
  if (track && Setting(ini, "gfx.show_timelines", 0)) track->PaintTimeLines();
  // Either key brings up both drawings: the trigger lines and the movable bodies' debug view.
  if (track && (Setting(ini, "gfx.show_triggerlines", 0) || Setting(ini, "gfx.show_movables_bbox", 0))) {
    track->PaintTriggerLines();
    if (RMovableBodyList* movables = track->GetMovableBodies()) movables->PaintDebug();
  }
  if (Setting(ini, "gfx.show_ai_lines", 0) && carCount > 0) {
    if (const RAILines* lines = host->GetAILines(cars[0])) {
      glDisable(GL_LIGHTING);
      glDisable(GL_TEXTURE_2D);
      lines->PaintDebug();
    }
  }
  if (debug & RSceneHost::DRAW_CAR_BBOX) {
    if (const RCar* car = GetFirstLocalCar()) car->PaintCollisionBox();
  }
  if (debug2 & RSceneHost::DRAW2_AERO) {
    // The drafts are drawn without a depth test so that they show through the car bodies.
    glDisable(GL_DEPTH_TEST);
    for (int i = 0; i < carCount; i++)
      if (const RBody* body = cars[i]->GetBody()) body->GetDraft().Paint();
    glEnable(GL_DEPTH_TEST);
  }
  if (debug & RSceneHost::DRAW_CAR_POINTS) PaintCarPoints();
}

// Marks the points the car physics works with. With the depth test off they show through the
// bodies, and lighting is off so that the plain colours count.
void RScene::PaintCarPoints() const {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glBegin(GL_LINES);
  const float axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // The world axes from the origin, 10 m long: x red, y green, z blue. Each row serves as both
  // colour and direction.
  for (const auto& a : axes) {
    glColor3fv(a);
    glVertex3f(0, 0, 0);
    glVertex3f(a[0] * 10, a[1] * 10, a[2] * 10);
  }
  glEnd();
  // A 2 m post at the camera's eye, so that the eye shows from another view.
  float eye[3];
  host->GetCameraOrigin(eye);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(1, 0, 0, 0.5f);
  glBegin(GL_LINES);
  glVertex3f(eye[0], eye[1] - 1, eye[2]);
  glVertex3f(eye[0], eye[1] + 1, eye[2]);
  glEnd();
  // The point size can't change between glBegin and glEnd, so the small points of all cars share
  // one batch and the larger body origins get another further down.
  glPointSize(4);
  glBegin(GL_POINTS);
  glColor3f(1, 0, 0);
  glVertex3fv(eye);
  for (int i = 0; i < carCount; i++) {
    const RCar* car = cars[i];
    const RBody* body = car->GetBody();
    if (!body) continue;
    const float wheelColours[4][3] = {{0.7f, 0.7f, 1}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}};
    for (int w = 0; w < car->GetWheelCount(); w++) {
      // Wheel 0 is pale blue, 1 blue and 2 magenta; wheel 3 and any after it are white, which
      // keeps the index inside the table.
      glColor3fv(wheelColours[w < 3 ? w : 3]);
      // The contact point is already in world space, unlike the centre of gravity, suspension and
      // wing positions below, which go through BodyToWorld.
      const DVector3& p = car->GetWheel(w)->contactWorld;
      glVertex3f(p.x, p.y, p.z);
    }
    DVector3 target, prev;
    // The points are filled in just for AI driven cars: the target is drawn magenta and the point
    // before it yellow.
    if (host->GetAIPoints(car, &target, &prev)) {
      glColor3f(1, 0, 1);
      glVertex3f(target.x, target.y, target.z);
      glColor3f(1, 1, 0);
      glVertex3f(prev.x, prev.y, prev.z);
    }
    glColor3f(0, 1, 1);
    const DVector3 cg = body->BodyToWorld(car->GetCG());
    glVertex3f(cg.x, cg.y, cg.z);
    glColor3f(1, 0, 0);
    for (int w = 0; w < car->GetWheelCount(); w++) {
      if (const RSuspension* s = car->GetWheel(w)->GetSuspension()) {
        const DVector3 p = body->BodyToWorld(s->position);
        glVertex3f(p.x, p.y, p.z);
      }
    }
    glColor3f(1, 0, 1);
    for (int k = 0; k < car->GetWingCount(); k++) {
      const DVector3 p = body->BodyToWorld(car->GetWing(k)->GetCenter());
      glVertex3f(p.x, p.y, p.z);
    }
  }
  glEnd();
  // The body origins larger, the wings' areas as flat quads at their centres.
  glPointSize(8);
  glColor3f(1, 1, 1);
  glBegin(GL_POINTS);
  for (int i = 0; i < carCount; i++)
    if (const RBody* body = cars[i]->GetBody())
      glVertex3f(body->position.x, body->position.y, body->position.z);
  glEnd();
  glColor4f(1, 0, 1, 0.3f);
  glBegin(GL_QUADS);
  for (int i = 0; i < carCount; i++) {
    const RCar* car = cars[i];
    const RBody* body = car->GetBody();
    for (int k = 0; body && k < car->GetWingCount(); k++) {
      const RWing* wing = car->GetWing(k);
      const DVector3& c = wing->GetCenter();
      // Half sizes, since the quad lies around the wing's centre, span along the body's x and cord
      // along z. A span of 1.6 and a cord of 0.4 put the corners at 0.8 and 0.2 either side.
      const float hs = wing->GetSpan() / 2, hc = wing->GetCord() / 2;
      // The corners run round the rectangle; in another order the quad's edges would cross.
      static const float kSigns[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
      for (const auto& sign : kSigns) {
        const DVector3 p = body->BodyToWorld(DVector3(c.x + sign[0] * hs, c.y, c.z + sign[1] * hc));
        glVertex3f(p.x, p.y, p.z);
      }
    }
  }
  glEnd();
  // Blending, point size, depth test and lighting are set for the code that follows; texturing
  // stays off.
  glDisable(GL_BLEND);
  glPointSize(1);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
}

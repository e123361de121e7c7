#include "zq/model/dobject.h"

#include <GL/gl.h>

#include "naxo/app/qapp.h"
#include "naxo/app/qbc.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qshell.h"

namespace {

// The canvas's 3D mode arrives with the full 2D canvas; until it exists the
// perspective is the caller's.
template <class Canvas>
void SwitchTo3D(Canvas* canvas) {
  if constexpr (requires { canvas->Set3D(); }) canvas->Set3D();
}

// The back canvas's canvas, else the shell's, made current; null without an
// application.
QCanvas* SelectAppCanvas() {
  QApp* app = QCurrentApp();
  if (!app) return nullptr;
  QWindow* window = app->GetBC();
  if (!window) window = app->GetShell();
  QCanvas* canvas = window ? window->GetCanvas() : nullptr;
  if (canvas) canvas->Select();
  return canvas;
}

}  // namespace

int DObject::Paint() {
  if (objectFlags & HIDDEN) return 0;
  QCanvas* canvas = (objectFlags & KEEP_CANVAS) ? nullptr : SelectAppCanvas();
  if (objectFlags & CONTENT_ONLY) {
    PaintContent();
    return 0;
  }
  if (canvas) SwitchTo3D(canvas);

  const DVector3& p = transform.position;
  const DVector3& r = transform.rotation;
  const DVector3& s = transform.scale;
  glPushMatrix();
  if (!p.IsZero()) glTranslatef(p.x, p.y, p.z);
  if (r.x != 0) glRotatef(r.x, 1, 0, 0);
  if (r.y != 0) glRotatef(r.y, 0, 1, 0);
  if (r.z != 0) glRotatef(r.z, 0, 0, 1);
  if (s.x != 1 || s.y != 1 || s.z != 1) glScalef(s.x, s.y, s.z);
  PaintContent();
  glPopMatrix();
  return 0;
}

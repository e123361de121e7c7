/*
 * Draws the slider in its window's own coordinates, and repaints the visible widgets over a
 * finished GL frame. tvPaintWidgets selects the shell's canvas, puts GL into a plain 2D state and
 * then calls Paint(0) on one window after the other.
 */
#include "apps/tovik/rprop.h"

#include <GL/gl.h>

#include "naxo/app/qapp.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qwindowmanager.h"

RProp::RProp(QWindow* parent, const QRect* r, int sliderType, int sliderFlags)
    : QProp(parent, r, sliderType, sliderFlags) {
  if (QCanvas* cv = GetCanvas()) cv->SetDoubleBuffer(1);
}

void RProp::Paint(int) {
  if (!IsVisible()) return;
  QCanvas* cv = GetCanvas();
  if (!cv) return;
  cv->Select();
  cv->Set2D();
  const int w = GetWidth();
  const int h = GetHeight();
  cv->SetBlendMode(1);
  cv->SetColor(255, 255, 255, 128);
  cv->Rectfill(1, 0, w - 2, h - 1);
  cv->SetBlendMode(0);
  cv->SetColor(0, 0, 0, 180);
  cv->Rectfill(0, 0, w, 1);
  cv->Rectfill(0, 0, 1, h);
  cv->Rectfill(0, h - 1, w, 1);
  cv->Rectfill(w - 1, 0, 1, h);
  QRect k;
  GetKnobRect(&k);
  cv->SetBlendMode(1);
  cv->SetColor(255, 255, 255, 255);
  // The knob is inset by 2 pixels on each side, so one 20 wide is drawn 16 wide.
  cv->Rectfill(k.x + 2, k.y + 2, k.width - 4, k.height - 4);
  cv->SetBlendMode(0);
}

void tvPaintWidgets() {
  QApp* app = QCurrentApp();
  if (!app || !app->GetWindowManager()) return;
  QWindow* shell = app->GetShell();
  if (shell && shell->GetCanvas()) {
    shell->GetCanvas()->Select();
    shell->GetCanvas()->Set2D();
  }
  // Depth, lighting, texture or fog state left on by 3D drawing would hide or tint the flat
  // widgets.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_FOG);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glColor4f(1, 1, 1, 1);
  QWindowManager* wm = app->GetWindowManager();
  // Index 0 is painted last and so ends up on top.
  for (int i = wm->GetCount() - 1; i >= 0; i--) {
    QWindow* w = wm->GetWindow(i);
    if (w && w != shell && w->IsVisible()) w->Paint(0);
  }
}

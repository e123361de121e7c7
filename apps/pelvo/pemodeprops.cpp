// Mode F4: one of the track's model nodes selected by picking, keys or a list, its flags
// toggled or copied to the nodes whose file names match a pattern, and a report on its model.
#include <GL/gl.h>

#include <cstdio>
#include <string>

#include "apps/pelvo/pecamera.h"
#include "apps/pelvo/peditor.h"
#include "naxo/app/qapp.h"
#include "naxo/app/qbutton.h"
#include "naxo/app/qdialog.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qlistbox.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qwindowmanager.h"
#include "naxo/core/qchar.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qrect.h"
#include "naxo/core/qsystem.h"
#include "naxo/core/qtimer.h"
#include "platform/os/osmessagebox.h"
#include "sim/track/rtracknode.h"
#include "sim/track/rtrackvrml.h"
#include "world/worldgeodenode.h"
#include "zq/math/dbox.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "zq/model/dmaterial.h"

namespace {

// These two pairs live in different flag words: 256 and 512 are bits of a node's flags, while 4
// and 8 are bits of a geob's own flags. ToggleNodeFlag translates from the first pair to the
// second, so they must not be mixed.
constexpr int kReceiveShadow = 256, kReceiveLight = 512;
constexpr std::uint32_t kMeshShadow = 4, kMeshLight = 8;
// Nodes from index 499 upward get no row in the list dialog, but the selection keys still reach
// them.
constexpr int kMaxListItems = 499;
// The position is the bit number: entry b names the flag 1 << b, so entry 10, Movable, is 1024.
// PropsModePaint2D depends on this order.
const char* const kFlagNames[11] = {"Sky",  "Collide",   "Surface", "Relative",
                                    "Invisible", "NoCulling", "NoZBuffer", "Decal",
                                    "ReceiveShadow", "ReceiveLight", "Movable"};

// Built on first use and shared: SelectNodeByIndex restarts it and PropsModePaint3D reads it, so
// its time counts from the latest selection.
QTimer& BlinkTimer() {
  static QTimer timer;
  return timer;
}

// The stored index is checked against the present track on each call, so a stale or negative index
// gives null instead of a bad access. A valid slot can also hold null, which is why callers test
// the result before using it.
RTrackNode* Selected() {
  RTrackVRML* t = EditorTrack();
  const int i = Editor().selectedNode;
  return t && i >= 0 && i < t->GetNodeCount() ? t->GetNode(i) : nullptr;
}

// The buttons and the list were created with the dialog as parent, so they are destroyed before
// it. An empty propDialog afterwards is what SelectPropDialog and PropsModeFilter take to mean
// that no dialog is open.
void CloseDialog() {
  PEditor& e = Editor();
  e.propOk.reset();
  e.propCancel.reset();
  e.propList.reset();
  e.propDialog.reset();
  if (QApp* app = QCurrentApp()) {
    if (QWindowManager* wm = app->GetWindowManager()) {
      wm->SetFocus(nullptr);
      wm->ReleaseGrab();
    }
  }
}

void Edge(const DVector3& a, const DVector3& b) {
  glVertex3f(a.x, a.y, a.z);
  glVertex3f(b.x, b.y, b.z);
}

void BoxEdges(const DBox& box) {
  const DVector3 lo = box.min, hi = box.max;
  // Corners 0 to 3 circle the box at the low y, and 4 to 7 repeat that circle at the high y, so
  // c[i] and c[4 + i] differ in y alone. The loop relies on this: each pass draws one low edge,
  // one high edge and one upright, 12 edges in total, and at i = 3 the modulo leads back to corner
  // 0.
  const DVector3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z},
                         {lo.x, lo.y, hi.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z},
                         {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
  glBegin(GL_LINES);
  for (int i = 0; i < 4; i++) {
    Edge(c[i], c[(i + 1) % 4]);
    Edge(c[4 + i], c[4 + (i + 1) % 4]);
    Edge(c[i], c[4 + i]);
  }
  glEnd();
}

// Writes one material and then calls itself for its submaterials, one level deeper, ending where a
// material has none. The "%*s" with an empty string prints w spaces, so level 2 is indented by 6.
// The material must not be null; both callers check.
void MaterialBlock(FILE* f, const DMaterial* m, int index, int level) {
  const int w = 3 * level;
  std::fprintf(f, level == 0 ? "%*sMaterial %d ('%s')\n" : "%*sSubmaterial %d ('%s')\n", w, "",
               index, m->GetName().cstr());
  const char* tex = m->GetTextureNameCount() > 0 ? m->GetTextureName(0) : nullptr;
  std::fprintf(f, "%*s  texture       %s\n", w, "", tex && *tex ? tex : "<none>");
  const float* rows[4] = {m->GetAmbient(), m->GetDiffuse(), m->GetSpecular(), m->GetEmission()};
  const char* names[4] = {"ambient ", "diffuse ", "specular", "emission"};
  for (int i = 0; i < 4; i++)
    std::fprintf(f, "%*s  %s      %.2f,%.2f,%.2f , %.2f\n", w, "", names[i],
                 static_cast<double>(rows[i][0]), static_cast<double>(rows[i][1]),
                 static_cast<double>(rows[i][2]), static_cast<double>(rows[i][3]));
  std::fprintf(f, "%*s  shininess     %.2f\n", w, "", static_cast<double>(m->GetShininess()));
  std::fprintf(f, "%*s  transparency  %.2f\n", w, "", static_cast<double>(m->GetTransparency()));
  const char* uvw[4] = {"uvw U offset", "uvw V offset", "uvw U tiling", "uvw V tiling"};
  for (int i = 0; i < 4; i++)
    std::fprintf(f, "%*s  %s  %.2f\n", w, "", uvw[i], static_cast<double>(m->GetUVW(i)));
  std::fprintf(f, "%*s  submaterials: %d, layers %d\n", w, "", m->GetSubMaterialCount(),
               m->GetPassCount());
  std::fprintf(f, "\n");
  for (int i = 0; i < m->GetSubMaterialCount(); i++)
    if (const DMaterial* s = m->GetSubMaterial(i)) MaterialBlock(f, s, i, level + 1);
}

}  // namespace

void PropsModeEnter() {
  // The position of a caption is the button number that PropsModeButton decodes, so a change of
  // order here needs the same change there.
  static const char* const captions[] = {"Goto line start",
                                         "Toggle flag: Sk(y)",
                                         "Toggle flag: (C)ollide",
                                         "Toggle flag: (S)urface",
                                         "Toggle flag: (R)elative",
                                         "Toggle Flag: Movable (Ctrl-M)",
                                         "Toggle flag: Receive Shadow",
                                         "Toggle flag: Receive Light",
                                         "Copy flags to group",
                                         "3D/material information",
                                         nullptr};
  SetModeButtons(captions);
}

void PropsModeButton(int i) {
  // Indexed by button number; slot 0 is a filler because button 0 jumps to the pick point instead.
  // Button 5 toggles 1024 and button 6 toggles 256, so the table follows the captions and not the
  // bit order.
  static const int bits[8] = {0, 1, 2, 4, 8, 1024, 256, 512};
  if (i == 0) GotoPickPoint();
  if (i >= 1 && i <= 7) ToggleNodeFlag(bits[i]);
  if (i == 8) CopyFlagsToGroup();
  if (i == 9) WriteModelReport();
}

// Returns false for handled keys as well as unknown ones. The letter codes are the ASCII capitals
// marked in the captions, such as 0x43 for C.
bool PropsModeKey(int code) {
  RTrackVRML* t = EditorTrack();
  if (!t) return false;
  const int n = t->GetNodeCount(), i = Editor().selectedNode;
  switch (code) {
    // Stepping stops at both ends without wrapping. With nothing selected (-1), stepping back
    // passes -1, which SelectNodeByIndex refuses, and stepping forward picks node 0. On an empty
    // track, the jump to the last node also passes -1.
    case 0x21: SelectNodeByIndex(i > 0 ? i - 1 : i); break;
    case 0x22: SelectNodeByIndex(i < n - 1 ? i + 1 : i); break;
    case 0x23: SelectNodeByIndex(n - 1); break;
    case 0x24: SelectNodeByIndex(0); break;
    case 0x43: ToggleNodeFlag(2); break;
    case 0x48: SelectPropDialog(); break;
    case 0x52: ToggleNodeFlag(8); break;
    case 0x53: ToggleNodeFlag(4); break;
    case 0x59: ToggleNodeFlag(1); break;
    case 0x4004D: ToggleNodeFlag(1024); break;
    default: break;
  }
  return false;
}

// An index out of range or a slot without a node is ignored, and the old selection stays. Callers
// can therefore pass -1 or a computed index unchecked.
void SelectNodeByIndex(int i) {
  RTrackVRML* t = EditorTrack();
  if (!t || i < 0 || i >= t->GetNodeCount() || !t->GetNode(i)) return;
  // Selected() reads selectedNode, so this has to run before the new index is stored; otherwise
  // the node being left could stay hidden.
  if (RTrackNode* old = Selected())
    if (old->geodeNode && !old->geodeNode->IsVisible()) old->geodeNode->Show();
  BlinkTimer().Reset();
  BlinkTimer().Start();
  Editor().selectedNode = i;
}

void ToggleNodeFlag(int bit) {
  RTrackNode* n = Selected();
  if (!n) return;
  n->flags ^= bit;
  // The two receive flags are also passed on to the meshes. The test below looks at the node's new
  // state and sets or clears to match it, so geobs that disagreed fall into line: flags 0 with bit
  // 256 becomes 256, and every geob gets mesh flag 4. Without a model only the node changes.
  if ((bit == kReceiveShadow || bit == kReceiveLight) && n->model) {
    const std::uint32_t mesh = bit == kReceiveShadow ? kMeshShadow : kMeshLight;
    for (int g = 0; g < n->model->GetGeobCount(); g++) {
      DGeob* geob = n->model->GetGeob(g);
      if (!geob) continue;
      if (n->flags & bit)
        geob->SetFlag(mesh);
      else
        geob->ClearFlag(mesh);
    }
  }
}

// Returns the number of matching nodes, possibly 0, or -1 if there is no selection or the prompt
// gives no pattern. The selected node is counted too when its own file name matches.
int CopyFlagsToGroup() {
  RTrackNode* n = Selected();
  RTrackVRML* t = EditorTrack();
  if (!n || !t) return -1;
  char pattern[257] = {};
  if (!AskString("Copy flags to group", "Enter pattern of objs to copy flags to:", n->file.cstr(),
                 pattern, sizeof pattern))
    return -1;
  int count = 0;
  for (int i = 0; i < t->GetNodeCount(); i++) {
    RTrackNode* other = t->GetNode(i);
    if (!other || !QMatchWildcard(pattern, other->file.cstr())) continue;
    // The whole flag word is replaced, not merged: a node with 256 that receives 5 ends up with 5.
    other->flags = n->flags;
    qdbg("match '%s'\n", other->file.cstr());
    count++;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%d objects matched.", count);
  EditorMessage("Notice", text);
  return count;
}

void SelectPropDialog() {
  RTrackVRML* t = EditorTrack();
  QApp* app = QCurrentApp();
  PEditor& e = Editor();
  if (!t || t->GetNodeCount() == 0 || !app || !app->GetShell() || e.propDialog) return;
  QShell* shell = app->GetShell();
  // Half the shell's width and nine tenths of its height, centred. An 800 by 600 shell gives a 400
  // by 540 dialog at 200, 30.
  const int w = shell->GetWidth() / 2, h = shell->GetHeight() * 9 / 10;
  const QRect r((shell->GetWidth() - w) / 2, (shell->GetHeight() - h) / 2, w, h);
  e.propDialog = std::make_unique<QDialog>(shell, &r, "Select prop", 3);
  const QRect lr(10, 30, w - 20, h - 50);
  e.propList = std::make_unique<QListBox>(e.propDialog.get(), &lr);
  // A slot without a node still gets an empty row, so that the row number equals the node index.
  // PropsModeFilter passes the selected row straight to SelectNodeByIndex.
  for (int i = 0; i < t->GetNodeCount() && i < kMaxListItems; i++)
    e.propList->AddString(t->GetNode(i) ? t->GetNode(i)->name.cstr() : "");
  // Two equal buttons with a gap of 10 between them and margins of 10: for w = 400 each is 185
  // wide, starting at 10 and 205 and ending at 390.
  const int bw = (w - 20) / 2 - 5;
  const QRect ok(10, h - 25, bw, 20), cancel(10 + bw + 10, h - 25, bw, 20);
  e.propOk = std::make_unique<QButton>(e.propDialog.get(), &ok, "Ok");
  e.propCancel = std::make_unique<QButton>(e.propDialog.get(), &cancel, "Cancel");
}

// Acts only while the dialog is open. It returns true for every event aimed at either button,
// though only a click has an effect, and false for everything else.
bool PropsModeFilter(QEvent* event) {
  PEditor& e = Editor();
  if (!e.propDialog || !event) return false;
  QApp* app = QCurrentApp();
  if (event->target == e.propOk.get()) {
    if (event->type != QEVENT_CLICK) return true;
    // The row must be read before CloseDialog destroys the list.
    SelectNodeByIndex(e.propList ? e.propList->GetSelectedItem() : -1);
    QEvent focus;
    focus.type = QEVENT_KEY_PRESS;
    focus.code = 0x45;
    focus.target = app ? app->GetShell() : nullptr;
    QEventPush(&focus);
    CloseDialog();
    // The event still pointed at the button that CloseDialog has just destroyed, so it is
    // redirected to the shell, or to null without an application, before the caller sees it again.
    event->target = app ? app->GetShell() : nullptr;
    return true;
  }
  if (event->target == e.propCancel.get()) {
    if (event->type != QEVENT_CLICK) return true;
    CloseDialog();
    event->target = app ? app->GetShell() : nullptr;
    return true;
  }
  return false;
}

void PropsModePaint3D() {
  RTrackNode* n = Selected();
  if (!n || !n->model) return;
  static QTimer march;
  static bool started = false;
  if (!started) {
    march.Reset();
    march.Start();
    started = true;
  }
  const int t = march.GetMilliSeconds();
  // Rotates the dash pattern by one bit every 50 ms, repeating after 400 ms, which makes the
  // dashes march. The repeated F0 bytes feed the bits shifted in, and 0x101 copies the low byte
  // into both halves: at t = 100 the shift is 2, the byte is 0x3C and the pattern 0x3C3C.
  const unsigned p = ((0xF0F0F0u >> ((t / 50) % 8)) & 0xFFu) * 0x101u;
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LINE_SMOOTH);
  // Smoothed lines express edge coverage through alpha, so they need blending to take effect.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glLineWidth(0.5f);
  glEnable(GL_LINE_STIPPLE);
  const DBox box = n->model->GetBoundingBox();
  glLineStipple(1, static_cast<GLushort>(p));
  glColor3f(0, 0, 0);
  BoxEdges(box);
  // The inverted pattern puts white dashes exactly in the gaps of the black ones, such as 0x0F0F
  // against 0xF0F0. The mask drops the upper bits that the inversion sets.
  glLineStipple(1, static_cast<GLushort>(~p & 0xFFFFu));
  glColor3f(1, 1, 1);
  BoxEdges(box);
  glDisable(GL_LINE_STIPPLE);
  glDisable(GL_LINE_SMOOTH);
  glDisable(GL_BLEND);
  glLineWidth(1);
  if (BlinkTimer().GetMilliSeconds() % 1000 >= 500 && n->geodeNode && !n->geodeNode->IsVisible())
    n->geodeNode->Show();
}

void PropsModePaint2D() {
  RTrackVRML* t = EditorTrack();
  RTrackNode* n = Selected();
  std::string line = "Object: ";
  if (n && t) {
    line += n->file.cstr();
    // Shown counting from 1, so index 0 of 12 nodes reads "1 out of 12".
    line += " (" + std::to_string(Editor().selectedNode + 1) + " out of " +
            std::to_string(t->GetNodeCount()) + ")";
  } else {
    line += "---";
  }
  OverlayLine(line.c_str());
  std::string flags = "Flags: ";
  if (!n) {
    flags += "---";
  } else if (n->flags == 0) {
    flags += "<no flags set>";
  } else {
    for (int b = 0; b <= 10; b++)
      if (n->flags & (1 << b)) flags += std::string(kFlagNames[b]) + " ";
  }
  OverlayLine(flags.c_str());
}

// Returns false if no node with a geode node is selected or the file can't be opened. A node
// without a model still yields a one-line report and true, but that report isn't opened for
// viewing.
bool WriteModelReport(const char* path) {
  RTrackNode* n = Selected();
  if (!n || !n->geodeNode) return false;
  FILE* f = std::fopen(path, "wb");
  if (!f) {
    osMessageBox("Error", "Can't open report file");
    return false;
  }
  DGeode* model = n->model.get();
  if (!model) {
    std::fprintf(f, "No model loaded.\n");
    std::fclose(f);
    return true;
  }
  // Three indices make a triangle here, while the burst lengths further down count nine per
  // triangle: 12 indices and a burst length of 36 both mean 4 triangles.
  int triangles = 0;
  for (int g = 0; g < model->GetGeobCount(); g++)
    if (const DGeob* geob = model->GetGeob(g)) triangles += geob->GetIndexCount() / 3;
  std::fprintf(f, "Number of triangles/polygons: %d\n", triangles);
  const DBox box = model->GetBoundingBox();
  const DVector3 size = box.max - box.min;
  std::fprintf(f, "Size              : X %9.3f, Y %9.3f, Z %9.3f\n", static_cast<double>(size.x),
               static_cast<double>(size.y), static_cast<double>(size.z));
  std::fprintf(f, "Minimum           : X %9.3f, Y %9.3f, Z %9.3f\n", static_cast<double>(box.min.x),
               static_cast<double>(box.min.y), static_cast<double>(box.min.z));
  std::fprintf(f, "Maximum           : X %9.3f, Y %9.3f, Z %9.3f\n", static_cast<double>(box.max.x),
               static_cast<double>(box.max.y), static_cast<double>(box.max.z));
  std::fprintf(f, "\n");
  std::fprintf(f, "========== %d geobs =============\n", model->GetGeobCount());
  // Texture coordinates are listed only if this setting is on; it counts as off when it is absent
  // or no settings are loaded.
  const bool texcoords = Editor().settings && Editor().settings->GetBool("report.report_tc", false);
  for (int g = 0; g < model->GetGeobCount(); g++) {
    const DGeob* geob = model->GetGeob(g);
    if (!geob) continue;
    int tris = 0;
    for (int b = 0; b < geob->GetBurstCount(); b++)
      tris += geob->GetBurstLength(b) / 9;
    std::fprintf(f, "\nGeob %d (%d triangles):\n\n", g, tris);
    std::fprintf(f, "  Vertices             : %4d, indices: %d\n", geob->GetVertexCount(),
                 geob->GetIndexCount());
    std::fprintf(f, "  TVertices            : %4d, tfaces : %d\n", geob->GetTexCoordCount(),
                 geob->GetIndexCount() / 3);
    std::fprintf(f, "  Normals present      : %s\n", geob->GetNormals() ? "YES" : "NO");
    std::fprintf(f, "  Vertex colors present: %s\n", geob->GetVertexColors() ? "YES" : "NO");
    std::fprintf(f, "  Bursts: %d, materialref %d\n", geob->GetBurstCount(), geob->GetMaterialIndex());
    for (int b = 0; b < geob->GetBurstCount(); b++)
      std::fprintf(f, "    burst %d: count %d, mtlid %d (%d triangles)\n", b,
                   geob->GetBurstLength(b), geob->GetBurstMaterialIndex(b),
                   geob->GetBurstLength(b) / 9);
    const float* tc = geob->GetTexCoords();
    if (texcoords && tc && geob->GetTexCoordCount() > 0) {
      // At most the first nine indices, and never more than the mesh has.
      const int shown = geob->GetIndexCount() < 9 ? geob->GetIndexCount() : 9;
      for (int i = 0; i < shown; i++) {
        const int k = geob->GetIndices()[i];
        // Skips an index beyond the coordinate array. Coordinates are stored in pairs, so index 4
        // reads tc[8] and tc[9].
        if (k >= geob->GetTexCoordCount()) continue;
        std::fprintf(f, "  - Texcoord %d: %.2f %.2f\n", i, static_cast<double>(tc[k * 2]),
                     static_cast<double>(tc[k * 2 + 1]));
      }
      if (geob->GetTexCoordCount() > 9) std::fprintf(f, "... <not all texcoords printed>\n");
    }
  }
  std::fprintf(f, "\n========== %d materials =============\n\n", model->GetMaterialCount());
  for (int i = 0; i < model->GetMaterialCount(); i++)
    if (const DMaterial* m = model->GetMaterial(i)) MaterialBlock(f, m, i, 0);
  std::fprintf(f, "\n");
  // Closing flushes the buffered text, so it has to come before the report is opened for viewing.
  std::fclose(f);
  QNotePad(path);
  return true;
}

/*
 * Keeps a table of track-distance ranges and draws the images of those around the car. Load fills
 * the table, Update picks the ranges that contain the given distance, and Paint draws that pick,
 * so Update has to run before Paint whenever the distance changes. HandleKey alters the same table
 * in edit mode: side and imageNumber gather the choice of image, and edited is the index of the
 * note being changed, or -1.
 */
#include "sim/track/rpacenotes.h"

#include <GL/gl.h>

#include <cstdarg>
#include <cstdio>

#include "naxo/app/qevent.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qsystem.h"
#include "sim/race/tv.h"
#include "zq/texture/dglobal.h"
#include "zq/texture/dtexture.h"
#include "zq/texture/dtexturemanager.h"
#include "zq/texture/zqdraw.h"

namespace {

// The order gives the numbers stored in the notes: 0 to 4 are left bends, 5 to 9 right bends, and
// 10 and 11 match IMAGE_START and IMAGE_FINISH. Reordering it changes what saved notes show.
constexpr const char* kImageNames[RPaceNotes::kImages] = {"l1", "l2", "l3", "l4", "l5", "r1",
                                                          "r2", "r3", "r4", "r5", "start", "finish"};
constexpr int kEscape = 0x1B;
constexpr int kSpace = 0x20;
constexpr int kDelete = 0x2E;
// The minimap switch's value of the manager's flags.
constexpr unsigned kMinimapFlags = 0x8000;

}  // namespace

RPaceNotes::RPaceNotes(const QInfo* ini, bool loadImages) {
  if (ini) {
    x = ini->GetFloat("pacenotes.x", 400);
    y = ini->GetFloat("pacenotes.y", 40);
    width = ini->GetFloat("pacenotes.wid", 100);
    height = ini->GetFloat("pacenotes.hgt", 100);
  }
  if (!loadImages) return;
  for (int i = 0; i < kImages; i++) {
    char path[128];
    std::snprintf(path, sizeof path, "data/images/pacenotes/%s.tga", kImageNames[i]);
    // Loading stops at the first image that is missing or fails to attach. Later entries keep
    // their null pointers, which Paint skips.
    if (!QFileExists(path)) break;
    imageRefs[i] = zqAttachTexture(path);
    images[i] = imageRefs[i] ? zqGetTexture(imageRefs[i]) : nullptr;
    if (!images[i]) break;
  }
}

RPaceNotes::~RPaceNotes() {
  DTextureManager* textures = zqGetDGlobal()->textureManager;
  for (int ref : imageRefs)
    if (ref && textures) textures->Release(ref);
}

// Formats into a fixed buffer, so text beyond 511 characters is cut off. The fallback passes the
// result through "%s" so that a percent sign in it is not read as a format again.
void RPaceNotes::Printf(const char* fmt, ...) const {
  char text[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  if (print)
    print(text);
  else
    qdbg("%s", text);
}

void RPaceNotes::Load(const QInfo* info) {
  int n = info->GetInt("pacenotes.count", 0);
  if (n > kMaxNotes) {
    qwarn("Pacenotes: file indicates %d notes, max=%d", n, kMaxNotes);
    n = kMaxNotes;
  }
  if (n < 0) n = 0;
  char key[96];
  for (int i = 0; i < n; i++) {
    std::snprintf(key, sizeof key, "pacenotes.pacenote%d.start", i);
    // A missing key reads as 0. With both start and end 0 the range is empty and Update does not
    // select the note.
    notes[i].start = info->GetFloat(key, 0);
    std::snprintf(key, sizeof key, "pacenotes.pacenote%d.end", i);
    notes[i].end = info->GetFloat(key, 0);
    std::snprintf(key, sizeof key, "pacenotes.pacenote%d.image", i);
    // An image outside the table is drawn as nothing.
    notes[i].image = static_cast<int>(info->GetFloat(key, 0));
  }
  count = n;
}

void RPaceNotes::Save(QInfo* info) const {
  info->SetInt("pacenotes.count", count);
  char key[96];
  // Keys of notes beyond count are not removed here; they do no harm because Load stops at the
  // stored count.
  for (int i = 0; i < count; i++) {
    std::snprintf(key, sizeof key, "pacenotes.pacenote%d.start", i);
    info->SetFloat(key, notes[i].start);
    std::snprintf(key, sizeof key, "pacenotes.pacenote%d.end", i);
    info->SetFloat(key, notes[i].end);
    std::snprintf(key, sizeof key, "pacenotes.pacenote%d.image", i);
    info->SetInt(key, notes[i].image);
  }
  info->Write();
}

void RPaceNotes::SetEditMode(bool on) {
  if (on) {
    flags |= EDIT_MODE;
    Printf("Pacenotes edit mode ON. Use 'pacenotes exit' to end editing.\n");
  } else {
    flags &= ~EDIT_MODE;
    Printf("Pacenotes edit mode OFF.\n");
  }
}

void RPaceNotes::ClearActive() { active[0] = active[1] = active[2] = -1; }

// Ranges include their start and exclude their end: with notes 100 to 200 and 200 to 300, distance
// 200 selects only the second. Hits fill active from slot 0 in table order, so the unused slots
// are at the back, which Paint relies on when it counts them.
void RPaceNotes::Update(float distance) {
  ClearActive();
  int found = 0;
  for (int i = 0; i < count && found < 3; i++)
    if (notes[i].start <= distance && distance < notes[i].end) active[found++] = i;
}

void RPaceNotes::Paint(unsigned managerFlags, int windowHeight) const {
  // Reset before the early return, so a paint that is switched off reports no images.
  imagesPainted = 0;
  // The minimap switch's bit; the other switches leave the notes shown.
  if (!(managerFlags & kMinimapFlags)) return;
  const float px = static_cast<float>(static_cast<int>(tvScalePosX(static_cast<float>(static_cast<int>(x)))));
  // y is measured from the top of the window, while the quad's coordinates grow upwards from the
  // bottom.
  const float py = static_cast<float>(windowHeight) - tvScaleY(static_cast<float>(static_cast<int>(y)));
  const float step = tvScaleSizeX(10) + width;
  const int n = active[2] >= 0 ? 3 : (active[1] >= 0 ? 2 : 1);
  // Centres the row on px. With px 400, a step of 110 and three notes, the row starts at 400 - 165
  // = 235 and goes on at 345 and 455.
  float left = px - static_cast<float>(n) * step / 2;
  for (int a : active) {
    if (a < 0) continue;
    const int image = notes[a].image;
    DTexture* tex = image >= 0 && image < kImages ? images[image] : nullptr;
    if (tex) {
      tex->Select();
      glEnable(GL_TEXTURE_2D);
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glDisable(GL_LIGHTING);
      glColor4f(1, 1, 1, 1);
      glBegin(GL_QUADS);
      glTexCoord2f(0, 1);
      glVertex2f(left, py);
      glTexCoord2f(1, 1);
      glVertex2f(left + width, py);
      glTexCoord2f(1, 0);
      glVertex2f(left + width, py - height);
      glTexCoord2f(0, 0);
      glVertex2f(left, py - height);
      glEnd();
      glDisable(GL_TEXTURE_2D);
      glDisable(GL_BLEND);
      if (imagesPainted == 0) firstPaintedX = left;
      imagesPainted++;
    }
    // Also reached when the note has no texture, so its place in the row stays empty and the
    // others do not shift.
    left += step;
  }
}

void RPaceNotes::PrintCurrent() const {
  if (edited < 0) {
    Printf("No current pacenote.\n");
    return;
  }
  const Note& n = notes[edited];
  Printf("Pacenote %d/%d: start %.2f, end %.2f, image %d\n", edited, count, double(n.start),
         double(n.end), n.image);
}

void RPaceNotes::ImageUpdate() {
  if (edited < 0) {
    Printf("No pacenote currently active to modify; Shift-S to start one.\n");
    return;
  }
  // Combines side and number into a table index: right (1) and key 3 (number 2) give 2 + 5 = 7,
  // "r3". Start and finish already hold a full index and so need side 0.
  notes[edited].image = side < 0 ? 0 : (imageNumber < 0 ? 0 : imageNumber) + 5 * side;
  PrintCurrent();
}

// Modifier bits are part of the code, so plain S, Shift-S and Ctrl-S are three separate cases.
// Space returns false although it prints, which leaves the key open to other handlers.
bool RPaceNotes::HandleKey(const QEvent& event, bool hasCar, float d) {
  if (!(flags & EDIT_MODE) || event.type != QEVENT_KEY_PRESS || !hasCar) return false;
  const int code = event.code;
  switch (code) {
    case kEscape:
      if (runCommand) runCommand("pacenotes exit");
      return true;
    case kSpace:
      PrintCurrent();
      Printf("note1=%d\n", active[0]);
      return false;
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
      imageNumber = code - '1';
      ImageUpdate();
      return true;
    case 'F':
      imageNumber = IMAGE_FINISH;
      side = 0;
      ImageUpdate();
      return true;
    case 'L':
    case 'R':
      side = code == 'L' ? 0 : 1;
      ImageUpdate();
      return true;
    case 'S':
      imageNumber = IMAGE_START;
      side = 0;
      ImageUpdate();
      return true;
    case QKEY_SHIFT | kDelete: {
      const int a = active[0];
      if (a < 0) {
        Printf("No pacenote currently active to delete.\n");
        return true;
      }
      // Closes the gap by moving later notes down: deleting 1 of 4 moves 2 to 1 and 3 to 2. The
      // indices in edited and active would then name other notes, so both are reset; active is
      // refilled by the next Update.
      for (int i = a; i + 1 < count; i++) notes[i] = notes[i + 1];
      count--;
      edited = -1;
      ClearActive();
      Printf("Pacenote deleted.\n");
      return true;
    }
    case QKEY_SHIFT | 'E':
      if (edited < 0) {
        Printf("No pacenote was being edited.\n");
        return true;
      }
      notes[edited].end = d;
      Printf("Pacenote end defined and unlocked.\n");
      PrintCurrent();
      edited = -1;
      return true;
    case QKEY_SHIFT | 'M':
      if (active[0] < 0) {
        Printf("No pacenote currently active to modify.\n");
        return true;
      }
      edited = active[0];
      Printf("Modifying/locking to pacenote %d.\n", edited);
      // Splits the index back into its parts, so that a later L, R or digit key changes just one
      // of them: 7 gives side 1 and number 2. The fall-through then moves the note's start to the
      // current distance.
      side = notes[edited].image / 5;
      imageNumber = notes[edited].image % 5;
      [[fallthrough]];
    case QKEY_SHIFT | 'S':
      // While a note is locked, this key moves its start and leaves its end alone; a new note can
      // begin only after Shift-E has released it.
      if (edited >= 0) {
        Printf("Setting start of existing note.\n");
        notes[edited].start = d;
        return true;
      }
      if (count >= kMaxNotes) {
        Printf("Out of pacenotes. Max=%d\n", kMaxNotes);
        return true;
      }
      // The provisional end lies 1000 ahead, so the note shows while its stretch is driven:
      // started at 250, it runs to 1250 until Shift-E sets the real end.
      notes[count] = Note{d, d + 1000, 0};
      edited = count++;
      side = 0;
      imageNumber = 0;
      Printf("Pacenote started. Use Shift-E to define end.\n");
      Printf("L/R and 1-5 to define image. Shift-S to save.\n");
      PrintCurrent();
      return true;
    case QKEY_CTRL | 'S':
      Printf("Saving pacenotes.\n");
      if (runCommand) runCommand("pacenotes save");
      return true;
    default:
      return false;
  }
}

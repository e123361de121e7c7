/*
 * Lays out option rows in a list, fills their widgets from an ini and writes the user's choices
 * back. MenuPropList places each new row below the last one, and MenuProp::Init creates the label
 * plus, by kind, the on/off pair or a slider; KIND_CHOICE rows get their choices through
 * AddChoice. Choices must be added before LoadValues, which can only switch on what is already
 * there. Clicks enter at the list, which tests its buttons first and then its rows. A click that
 * calls for a restart just sets the list's changed flag, and the list's destructor acts on it.
 */
#include "apps/tovik/menuprop.h"

#include <cstring>

#include "apps/tovik/rbutton.h"
#include "apps/tovik/rcheck.h"
#include "apps/tovik/rlabel.h"
#include "apps/tovik/rprop.h"
#include "apps/tovik/tvmenu.h"
#include "apps/tovik/tvoptions.h"
#include "naxo/app/qapp.h"
#include "naxo/app/qevent.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qeval.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qsplit.h"
#include "sim/race/tv.h"
#include "zq/texture/dtexfont.h"

namespace {

// Gives the widgets of the rows and the list one common parent, or null while there is no current
// app.
QWindow* Shell() {
  QApp* app = QCurrentApp();
  return app ? reinterpret_cast<QWindow*>(app->GetShell()) : nullptr;
}

// The part of a ";"-joined text before its first ";".
qstring FirstPart(const qstring& text) {
  const char* s = text.cstr();
  const char* semi = strchr(s, ';');
  return semi ? qstring(std::string(s, static_cast<size_t>(semi - s)).c_str()) : text;
}

}  // namespace

MenuProp::MenuProp() = default;
MenuProp::~MenuProp() = default;

void MenuProp::Init(MenuPropList* owner, int pkind, const char* pkeys, int px, int py, int pflags,
                    const char* labelText) {
  list = owner;
  kind = pkind;
  keys = pkeys ? pkeys : "";
  x = px;
  y = py;
  flags = pflags;
  // nextX starts at the list's right edge, already scaled, and AddChoice moves it left. The
  // members x and y stay in unscaled layout units, so each use has to scale them.
  nextX = static_cast<int>(tvScaleSizeX(static_cast<float>(owner->GetWidth() + owner->GetX())));
  const QRect lr(static_cast<int>(tvScalePosX(static_cast<float>(x))),
                 static_cast<int>(tvScaleY(static_cast<float>(y))),
                 static_cast<int>(tvScaleSizeX(200)), static_cast<int>(tvScaleY(20)));
  label = std::make_unique<RLabel>(Shell(), &lr, labelText, tvGetMenuTexFont(0));
  layout = 0;
  if (kind == KIND_ONOFF) {
    AddChoice("Off", "0");
    AddChoice("On", "1");
  } else if (kind == KIND_SLIDER) {
    const QRect sr(static_cast<int>(tvScalePosX(static_cast<float>(x + 220))),
                   static_cast<int>(tvScaleY(static_cast<float>(y + 5))),
                   static_cast<int>(tvScaleSizeX(static_cast<float>(owner->GetWidth() - 220))),
                   static_cast<int>(tvScaleY(10)));
    slider = std::make_unique<RProp>(Shell(), &sr, 0, 0);
  }
}

// With layout 0 the choices fill the row from right to left, so the first one added ends up
// rightmost. At scale 1 with nextX at 500, a caption 30 wide takes 30 + 20 = 50 and starts at 450;
// a second, 20 wide, takes 20 + 20 + 15 = 55 and starts at 395.
bool MenuProp::AddChoice(const char* labelText, const char* valueText) {
  if (count >= kMaxChoices) {
    qwarn("MenuProp::AddChoice(); a row holds at most %d choices", kMaxChoices);
    return false;
  }
  DTexFont* font = tvGetMenuTexFont(0);
  int w = (font ? static_cast<int>(font->GetWidth(labelText)) : 0) + 20;
  if (count > 0) w += static_cast<int>(tvScaleSizeX(15));
  const int h = font ? static_cast<int>(font->GetHeight(" ")) : 14;
  const int cy = static_cast<int>(tvScaleY(static_cast<float>(layout ? y + 20 * count : y)));
  const QRect r(nextX - w, cy, static_cast<int>(tvScaleSizeX(100)), h);
  if (layout == 0) nextX -= w;
  choices[static_cast<size_t>(count)] = std::make_unique<RCheck>(Shell(), &r, labelText, font);
  values[static_cast<size_t>(count)] = valueText ? valueText : "";
  count++;
  return true;
}

RCheck* MenuProp::GetChoiceWidget(int i) const {
  return i >= 0 && i < count ? choices[static_cast<size_t>(i)].get() : nullptr;
}

int MenuProp::GetHeight() const {
  return (layout & 1) && count > 0 ? 20 * count : 20;
}

int MenuProp::GetChoice() const {
  for (int i = 0; i < count; i++)
    if (choices[static_cast<size_t>(i)]->GetState()) return i;
  return 0;
}

// Only the first key is read, and it is compared with the first part of each choice's value. With
// keys "a;b" and values "0;0" and "1;5", a stored a=1 switches on the second choice whatever b
// holds. If nothing matches, no widget is touched.
void MenuProp::Load(const QInfo* ini) {
  if (!ini) return;
  qstring value;
  ini->GetString(FirstPart(keys).cstr(), &value, "");
  if (kind == KIND_ONOFF || kind == KIND_CHOICE) {
    for (int i = 0; i < count; i++)
      if (FirstPart(values[static_cast<size_t>(i)]) == value) {
        choices[static_cast<size_t>(i)]->SetState(true);
        break;
      }
  } else if (kind == KIND_SLIDER && slider) {
    slider->SetValue(Eval(value.cstr()), -1);
  }
}

void MenuProp::Save(QInfo* ini) const {
  if (!ini) return;
  if (kind == KIND_SLIDER) {
    if (slider) ini->SetInt(keys.cstr(), slider->GetValue(-1));
    return;
  }
  if (kind != KIND_ONOFF && kind != KIND_CHOICE) return;
  // GetChoice returns 0 both for the first choice and for none, so the search is done here with -1
  // for none; a row with nothing switched on then leaves the ini as it was.
  int on = -1;
  for (int i = 0; i < count && on < 0; i++)
    if (choices[static_cast<size_t>(i)]->GetState()) on = i;
  if (on < 0) return;
  QSplit keyParts(keys.cstr(), QSplit::SEMICOLON);
  QSplit valueParts(values[static_cast<size_t>(on)].cstr(), QSplit::SEMICOLON);
  // Each key needs a value part of its own. The check comes before the first write, so a mismatch
  // changes none of the keys; surplus value parts are ignored.
  if (valueParts.GetCount() < keyParts.GetCount()) {
    qerr("MenuProp::Save(); Ini entries and values count don't match!\n");
    return;
  }
  for (int j = 0; j < keyParts.GetCount(); j++)
    ini->SetString(keyParts.GetArg(j).cstr(), valueParts.GetArg(j).cstr());
}

// Makes the choices exclusive: the clicked one is set on and the others off, whatever state the
// click itself left them in. The pointers are only compared for identity.
bool MenuProp::HandleClick(const QEvent* e) {
  for (int i = 0; i < count; i++) {
    if (e->target != reinterpret_cast<QWindow*>(choices[static_cast<size_t>(i)].get())) continue;
    for (int k = 0; k < count; k++)
      choices[static_cast<size_t>(k)]->SetState(k == i);
    if (flags & NEEDS_RESTART) list->SetChanged();
    return true;
  }
  return false;
}

MenuPropList::MenuPropList(QInfo* pini, int px, int py, int pwidth, int pheight, bool withButtons)
    : ini(pini), x(px), y(py), width(pwidth), height(pheight) {
  if (!withButtons) return;
  const int by = static_cast<int>(tvScaleY(static_cast<float>(y + height - 30)));
  const int bw = static_cast<int>(tvScaleSizeX(100));
  const int bh = static_cast<int>(tvScaleY(30));
  const QRect ar(static_cast<int>(tvScalePosX(static_cast<float>(x + width / 2 - 110))), by, bw, bh);
  const QRect cr(static_cast<int>(tvScalePosX(static_cast<float>(x + width / 2 + 10))), by, bw, bh);
  accept = std::make_unique<RButton>(Shell(), &ar, "Accept", tvGetMenuTexFont(0));
  cancel = std::make_unique<RButton>(Shell(), &cr, "Cancel", tvGetMenuTexFont(0));
}

// Runs the restart last, after the buttons are gone. The rows are members, so their widgets still
// exist during the call and are destroyed after the body.
MenuPropList::~MenuPropList() {
  accept.reset();
  cancel.reset();
  if (changed) tvRestartProgram();
}

// Rows are stacked in unscaled units: a row of height 20 at y 100 puts the next at 100 + 20 + 10 =
// 130. The result is null once kMaxRows rows exist, so callers that go on to add choices must
// check it. The pointer refers into the fixed array and stays valid as long as the list does.
MenuProp* MenuPropList::AddProp(int kind, const char* keys, const char* labelText, int flags) {
  if (rowCount >= kMaxRows) {
    qdbg("Menu property warning! Out of property space!\n");
    return nullptr;
  }
  int ry = y;
  if (rowCount > 0) {
    const MenuProp& before = rows[static_cast<size_t>(rowCount - 1)];
    ry = before.GetY() + before.GetHeight() + 10;
  }
  MenuProp& row = rows[static_cast<size_t>(rowCount++)];
  row.Init(this, kind, keys, x, ry, flags, labelText);
  return &row;
}

void MenuPropList::LoadValues() {
  for (int i = 0; i < rowCount; i++)
    rows[static_cast<size_t>(i)].Load(ini);
}

// The rows first update the ini in memory, then it is written once. A failed write is only
// reported, and the new values stay in memory.
void MenuPropList::SaveAll() {
  for (int i = 0; i < rowCount; i++)
    rows[static_cast<size_t>(i)].Save(ini);
  // The file is replaced whole (a temporary file renamed over it).
  if (ini && !ini->Write()) qwarn("MenuPropList: can't write the main ini");
}

int MenuPropList::HandleClick(const QEvent* e) {
  if (accept && e->target == reinterpret_cast<QWindow*>(accept.get())) {
    SaveAll();
    return RESULT_ACCEPT;
  }
  if (cancel && e->target == reinterpret_cast<QWindow*>(cancel.get())) {
    // Clearing the flag keeps the destructor from restarting after a cancel. Accept leaves it set,
    // so the restart comes when the owner deletes the list.
    changed = false;
    return RESULT_CANCEL;
  }
  for (int i = 0; i < rowCount; i++)
    if (rows[static_cast<size_t>(i)].HandleClick(e)) break;
  return RESULT_NONE;
}

/*
 * Keeps a column of buttons in fixed arrays in which the slots below the count are the filled
 * ones. Add places a button by the current count, fills that slot and then raises the count, and
 * Clear empties the slots and sets it back to 0. The other methods walk or test just the slots
 * below the count. The base offset goes into a button's rectangle when it is added, so SetBase has
 * to come before Add.
 */
#include "apps/tovik/rmenu.h"

#include "apps/tovik/rbutton.h"
#include "naxo/core/qdebug.h"
#include "sim/net/rmultiview.h"
#include "sim/race/tv.h"

RMenu::~RMenu() {
  qdbg("RMenu Destroy(); count=%d\n", count);
  Clear();
}

bool RMenu::Add(const char* text, QWindow* parent, DTexFont* font) {
  if (count >= kMaxItems) {
    qerr("RMenu:Add(%s) - out of space", text ? text : "");
    return false;
  }
  items[static_cast<size_t>(count)] = text ? text : "";
  // Before scaling, item 0 stands at y 90 and item 2 at 90 + 35 * 2 = 160; the height of 30 leaves
  // a gap of 5.
  QRect r(static_cast<int>(tvScalePosX(390)), static_cast<int>(tvScaleY(90.0f + 35.0f * static_cast<float>(count))),
          static_cast<int>(tvScaleSizeX(250)), static_cast<int>(tvScaleY(30)));
  // A multiview slave's one status item stands wide in the middle.
  const RMultiview* multiview = tvGetMultiview();
  if (multiview && multiview->HasClient())
    r = QRect(static_cast<int>(tvScalePosX(225)), static_cast<int>(tvScaleY(290)),
              static_cast<int>(tvScaleSizeX(350)), static_cast<int>(tvScaleY(40)));
  // The base is added after the scaling, so it is not scaled itself.
  r.x += baseX;
  r.y += baseY;
  buttons[static_cast<size_t>(count)] = std::make_unique<RButton>(parent, &r, text, font);
  count++;
  return true;
}

void RMenu::Clear() {
  for (int i = 0; i < kMaxItems; i++) {
    items[static_cast<size_t>(i)] = "";
    buttons[static_cast<size_t>(i)].reset();
  }
  count = 0;
}

void RMenu::StartAnimation() {
  // The buttons start one after the other, with delays of 0, 133, 266 and 400 ms for the first
  // four.
  for (int i = 0; i < count; i++)
    buttons[static_cast<size_t>(i)]->StartAnimation(400, i * 400 / 3);
}

RButton* RMenu::GetButton(int i) const {
  return i >= 0 && i < count ? buttons[static_cast<size_t>(i)].get() : nullptr;
}

int RMenu::FindButton(const void* window) const {
  for (int i = 0; i < count; i++)
    if (buttons[static_cast<size_t>(i)].get() == window) return i;
  return -1;
}

void RMenu::ShowItems(bool show) {
  for (int i = 0; i < count; i++) {
    if (show)
      buttons[static_cast<size_t>(i)]->Show();
    else
      buttons[static_cast<size_t>(i)]->Hide();
  }
}

#include "naxo/app/qtabcontrol.h"

#include <utility>

#include "naxo/app/qbutton.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qgroup.h"
#include "naxo/app/qwidgethelp.h"
#include "naxo/core/qtimer.h"

QTabControl::QTabControl(QWindow* parent, const QRect* r)
    : QWindow(parent, r ? r->x : 0, r ? r->y : 0, r ? r->width : 0, r ? r->height : 0),
      area(0, 0, r ? r->width : 0, r ? r->height : 0) {
  Create();
  const QRect fr(0, 0, area.width, area.height - 30);
  pageFrame = std::make_unique<QGroup>(this, &fr);
  pageFrame->SetCompoundOwner(this);
  pageFrame->Hide();
  if (parent && r && (r->x || r->y || r->width || r->height)) tabFlags |= HAS_AREA;
}

QTabControl::~QTabControl() = default;

QButton* QTabControl::CreateTabButton(const QRect* r, const qstring& caption) {
  return new QButton(this, r, caption);
}

bool QTabControl::AddTab(const qstring& caption, int value, int id, int position) {
  if (count >= kMaxTabs || !(tabFlags & HAS_AREA)) return false;
  if (position != -1 && (position < 0 || position > count)) return false;
  Tab tab;
  tab.button.reset(CreateTabButton(&tabRect, caption));
  tab.button->SetNoShadow();
  tab.button->SetDownColor(QColor(100, 100, 255, 255));
  tab.button->SetCompoundOwner(this);
  tab.button->SetUserWord(value);
  tab.id = id;
  if (position == -1) {
    tabs.push_back(std::move(tab));
  } else {
    if (current >= position) current++;
    tabs.insert(tabs.begin() + position, std::move(tab));
  }
  count++;
  if (count == 1)
    SetCurrentTab(0);
  else
    Layout();
  pageFrame->Show();
  return true;
}

void QTabControl::ShowPages(int index, bool show) {
  if (!Valid(index)) return;
  for (QWindow* page : tabs[static_cast<size_t>(index)].pages) {
    if (show)
      page->Show();
    else
      page->Hide();
  }
}

void QTabControl::StopFlash(int index) {
  Tab& tab = tabs[static_cast<size_t>(index)];
  tab.flashing = false;
  tab.button->SetUp();
}

bool QTabControl::RemoveTab(int index) {
  if (!Valid(index)) return false;
  const bool wasCurrent = index == current;
  if (wasCurrent) ShowPages(index, false);
  tabs.erase(tabs.begin() + index);
  count--;
  if (count > 0) {
    if (wasCurrent) {
      StopFlash(0);
      ShowPages(0, true);
      if (onChange) onChange(index, 0, this);
      current = 0;
    } else if (index < current) {
      const int old = current;
      current = -1;
      ShowPages(old - 1, true);
      if (onChange) onChange(old, old - 1, this);
      current = old - 1;
    }
  }
  Layout();
  return true;
}

void QTabControl::MoveTab(int from, int to) {
  if (!Valid(from) || !Valid(to)) return;
  Tab tab = std::move(tabs[static_cast<size_t>(from)]);
  tabs.erase(tabs.begin() + from);
  tabs.insert(tabs.begin() + to, std::move(tab));
  if (current == from)
    current = to;
  else if (from < current && to >= current)
    current--;
  else if (from > current && to <= current)
    current++;
  Layout();
}

void QTabControl::AddPage(int index, QWindow* page) {
  if (!Valid(index) || !page) return;
  tabs[static_cast<size_t>(index)].pages.push_back(page);
  if (index == current)
    page->Show();
  else
    page->Hide();
}

void QTabControl::RemovePage(int index, QWindow* page) {
  if (!Valid(index)) return;
  auto& pages = tabs[static_cast<size_t>(index)].pages;
  for (auto it = pages.begin(); it != pages.end(); ++it)
    if (*it == page) {
      pages.erase(it);
      return;
    }
}

int QTabControl::SetCurrentTab(int index) {
  if (index < 0) return current;
  if (index > count - 1) return count - 1;
  StopFlash(index);
  if (current != index) ShowPages(current, false);
  ShowPages(index, true);
  if (onChange) onChange(current, index, this);
  current = index;
  Layout();
  return current;
}

void QTabControl::Layout() {
  const int th = tabRect.height;
  pageFrame->Move(area.x, area.y + th - 1);
  pageFrame->Size(area.width, area.height - th);
  if (count > 0)
    QWindow::Show();
  else
    QWindow::Hide();
  int t = tabRect.width;
  if (count > 0 && area.width > 0 && t * count / area.width >= 1 && (tabFlags & SHRINK))
    t = area.width / count;
  int s = 0;
  for (int i = 0; i < count; i++) {
    QButton* b = tabs[static_cast<size_t>(i)].button.get();
    if (tabFlags & FIT_CAPTIONS)
      b->SetFit();
    else
      b->ClearFit();
    const int x = (tabFlags & FROM_RIGHT) ? area.x + area.width - s - t : area.x + s;
    if (i == current) {
      b->SetFaceFill();
      b->Size(t, th + 3);
      b->Move(x, area.y - 3);
    } else {
      b->ClearFaceFill();
      b->Size(t, th);
      b->Move(x, area.y);
    }
    s += t;
  }
  Invalidate();
}

void QTabControl::SetTabSize(int width, int height) {
  if (width) tabRect.width = width;
  if (height) tabRect.height = height;
  Layout();
}

void QTabControl::SetTabText(int index, const char* text) {
  if (Valid(index)) tabs[static_cast<size_t>(index)].button->SetText(text);
}

qstring QTabControl::GetTabText(int index) const {
  return Valid(index) ? qstring(tabs[static_cast<size_t>(index)].button->GetText()) : qstring("");
}

int QTabControl::GetTabId(int index) const {
  return Valid(index) ? tabs[static_cast<size_t>(index)].id : -1;
}

void QTabControl::SetTabId(int index, int id) {
  if (Valid(index)) tabs[static_cast<size_t>(index)].id = id;
}

int QTabControl::FindTabById(int id) const {
  for (int i = 0; i < count; i++)
    if (tabs[static_cast<size_t>(i)].id == id) return i;
  return -1;
}

int QTabControl::GetTabValue(int index) const {
  return Valid(index) ? tabs[static_cast<size_t>(index)].button->GetUserWord() : 0;
}

void QTabControl::SetTabValue(int index, int value) {
  if (Valid(index)) tabs[static_cast<size_t>(index)].button->SetUserWord(value);
}

int QTabControl::FindTabByValue(int value) const {
  for (int i = 0; i < count; i++)
    if (tabs[static_cast<size_t>(i)].button->GetUserWord() == value) return i;
  return -1;
}

QButton* QTabControl::GetTabButton(int index) const {
  return Valid(index) ? tabs[static_cast<size_t>(index)].button.get() : nullptr;
}

void QTabControl::GetPageRect(QRect* r) const {
  if (!r) return;
  *r = pageFrame ? QRect(0, tabRect.height, pageFrame->GetWidth(), pageFrame->GetHeight())
                 : QRect(0, 0, 0, 0);
}

void QTabControl::FlashTab(int index) {
  if (!Valid(index)) return;
  tabs[static_cast<size_t>(index)].flashing = true;
  if (!flashTimer) {
    flashTimer = std::make_unique<QTimer>();
    flashTimer->Start();
  }
}

bool QTabControl::IsFlashing(int index) const {
  return Valid(index) && tabs[static_cast<size_t>(index)].flashing;
}

void QTabControl::Hide() {
  QWindow::Hide();
  pageFrame->Hide();
  ShowPages(current, false);
  for (int i = 0; i < count; i++)
    tabs[static_cast<size_t>(i)].button->Hide();
}

void QTabControl::Show() {
  if (count == 0) return;
  QWindow::Show();
  pageFrame->Show();
  ShowPages(current, true);
  for (int i = 0; i < count; i++)
    tabs[static_cast<size_t>(i)].button->Show();
}

void QTabControl::Paint(int) {
  if (!(tabFlags & HAS_AREA) || !IsVisible()) return;
  pageFrame->Paint(0);
  if (!flashTimer) return;
  if (flashTimer->GetMilliSeconds() > 500) flashTimer->Restart();
  const bool down = flashTimer->GetMilliSeconds() > 250;
  for (int i = 0; i < count; i++) {
    Tab& tab = tabs[static_cast<size_t>(i)];
    if (!tab.flashing) continue;
    if (down)
      tab.button->SetDown();
    else
      tab.button->SetUp();
  }
}

bool QTabControl::ProcessEvent(QEvent* e) {
  if (e->type != QEVENT_CLICK) return false;
  for (int i = 0; i < count; i++) {
    if (e->target == tabs[static_cast<size_t>(i)].button.get()) {
      SetCurrentTab(i);
      QWidgetSend(this, QEVENT_CLICK, i);
      return true;
    }
  }
  return false;
}

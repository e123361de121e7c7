/*
 * Builds a combo box from three child windows and runs its list in a nested event loop. A click on
 * the button reaches ProcessEvent, which calls RunDropDown; that places and shows the list and
 * stays in QWidgetModalLoop, with DropDownProc looking at the events, until the shared
 * dropDown.end is set. The chosen text goes into the edit, and the click is then passed on as the
 * combo's own. As the combo may be deleted inside the loop, its destructor clears dropDown.combo,
 * and the code after the loop tests that before it touches a member.
 */
#include "naxo/app/qcombo.h"

#include "naxo/app/qbutton.h"
#include "naxo/app/qedit.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qlistbox.h"
#include "naxo/app/qscrollbar.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qwidgethelp.h"
#include "naxo/core/qsystem.h"

namespace {

// The one drop-down that may run; its combo is cleared when deleted, which
// ends the loop.
struct DropDown {
  QCombo* combo = nullptr;
  bool open = false;
  // The modal loop is given the address of this field; DropDownProc and the destructor end the
  // loop by setting it to 1.
  int end = -1;  // -1 while the list is open
};
DropDown dropDown;

}  // namespace

QCombo::QCombo(QWindow* parent, const QRect* r, int textCapacity, int comboFlags)
    : QWindow(parent, r ? r->x : 0, r ? r->y : 0, r ? r->width : 0, r ? r->height : 0) {
  Create();
  Build(textCapacity, comboFlags);
}

void QCombo::Build(int textCapacity, int comboFlags) {
  // A combo made hidden gets all its parts too, hidden with it.
  const bool hidden = !IsVisible();
  const int w = GetWidth();
  const int h = GetHeight();
  const QRect er(0, 0, w - kButtonWidth, h);
  edit = std::make_unique<QEdit>(this, &er, textCapacity, nullptr, GetFlags());
  edit->SetReadOnly();
  // The button and the list are laid out from the height the edit reports once it is made, not
  // from the combo's own height.
  const QRect br(w - kButtonWidth, 0, kButtonWidth, edit->GetHeight());
  button = std::make_unique<QButton>(this, &br, "$DOWN");
  button->SetNoShadow();
  button->RemoveFromTabOrder();
  const QRect lr(0, edit->GetHeight(), w, 200);
  list = std::make_unique<QListBox>(this, &lr, comboFlags & 2);
  list->Hide();
  // The compound owner ties the parts to the combo as one control.
  for (QWindow* part : {static_cast<QWindow*>(edit.get()), static_cast<QWindow*>(button.get()),
                        static_cast<QWindow*>(list.get())})
    part->SetCompoundOwner(this);
  if (hidden) {
    edit->Hide();
    button->Hide();
  }
}

QCombo::~QCombo() {
  // Runs when an event handled inside the loop deletes the combo: the loop is told to end, and
  // RunDropDown sees that its object is gone.
  if (dropDown.combo == this) {
    dropDown.combo = nullptr;
    dropDown.end = 1;
  }
}

bool QCombo::IsDropDownOpen() {
  return dropDown.open;
}

void QCombo::Hide() {
  QWindow::Hide();
  edit->Hide();
  button->Hide();
  list->Hide();
}

// The list stays hidden here; only RunDropDown shows it.
void QCombo::Show() {
  QWindow::Show();
  edit->Show();
  button->Show();
}

void QCombo::SetText(const char* text) {
  edit->SetText(text);
}

const char* QCombo::GetText() const {
  return edit->GetText();
}

void QCombo::Clear() {
  list->Clear();
  edit->SetText("");
}

bool QCombo::AddString(const char* text) {
  return list->AddString(text);
}

int QCombo::GetSelectedItem() const {
  return list->GetSelectedItem();
}

void QCombo::CopySelection() {
  // Without a selection the edit keeps its text.
  const int i = list->GetSelectedItem();
  if (i >= 0) edit->SetText(list->GetItemText(i).cstr());
}

void QCombo::Select(int index) {
  if (index < 0 || index >= list->GetCount()) return;
  list->Select(index);
  edit->SetText(list->GetItemText(index).cstr());
}

bool QCombo::SelectText(const qstring& text) {
  if (!list->SelectString(text)) return false;
  CopySelection();
  return true;
}

bool QCombo::SelectByData(int data) {
  if (!list->SelectByData(data)) return false;
  CopySelection();
  return true;
}

void QCombo::Sort() {
  list->Sort();
}

void QCombo::SetRows(int rows) {
  list->SetRows(rows, true);
}

bool QCombo::DropDownProc(QEvent* e) {
  QCombo* combo = dropDown.combo;
  if (!combo) {
    dropDown.end = 1;
    return true;
  }
  QListBox* list = combo->list.get();
  // Events of the combo, its parts, the list's direct children and the parts of its scroll bar
  // count as inside, so scrolling does not close the list. Outside these, only a button press
  // closes it.
  const bool ours = e->target == list || e->target == combo->edit.get() ||
                    e->target == combo->button.get() || e->target == combo ||
                    (e->target && e->target->GetParent() == list) ||
                    (e->target && e->target->GetCompoundOwner() == list->GetScrollBar());
  if (ours) {
    if (e->type == QEVENT_FOCUS_OUT) {
      dropDown.end = 1;
    } else if (e->type == QEVENT_CLICK && e->target == list) {
      const int i = list->GetSelectedItem();
      if (i >= 0) {
        // The item text is copied first, so the edit is not handed a pointer into the list's data;
        // it is cut at 199 characters.
        char chosen[200];
        snprintf(chosen, sizeof chosen, "%s", list->GetItemText(i).cstr());
        combo->edit->SetText(chosen);
      }
      // Sent even when no item is selected; the list closes in both cases.
      QWidgetSend(combo->edit.get(), QEVENT_CLICK);
      dropDown.end = 1;
    } else if (e->type == QEVENT_CLICK && e->target == combo->button.get()) {
      dropDown.end = 1;
    }
  } else if (e->type == QEVENT_BUTTON_PRESS) {
    dropDown.end = 1;
  }
  return true;
}

bool QCombo::RunDropDown() {
  QApp* app = QCurrentApp();
  if (!app) return true;
  dropDown.open = true;
  dropDown.combo = this;
  dropDown.end = -1;
  const QWindow* shell = app->GetShell();
  // Without a shell the bottom limit is so large that the list stays below the edit.
  const int shellBottom = shell ? shell->GetRect().y + shell->GetHeight() : 1 << 30;
  // Fits the list into the shell: below the edit if possible, else above it, else one row shorter
  // and tried again. With a shell from 0 to 600, an edit at 480 and a list from 500 to 700, the
  // list moves above and starts at 280. A list down to one row is left where it is, which ends the
  // loop.
  for (;;) {
    const QRect lr = list->GetRect();
    if (lr.y + lr.height <= shellBottom) break;
    const int above = edit->GetRect().y - lr.height;
    if (above >= (shell ? shell->GetRect().y : 0)) {
      list->Move(0, -lr.height);
      break;
    }
    if (list->GetRows() < 2) break;
    list->SetRows(list->GetRows() - 1, true);
  }
  list->Show();
  list->Invalidate();
  if (QWindowManager* wm = QWidgetManager()) {
    for (QWindow* w : {static_cast<QWindow*>(this), static_cast<QWindow*>(edit.get()),
                       static_cast<QWindow*>(button.get()), static_cast<QWindow*>(list.get())})
      wm->BringToFront(w);
    wm->UpdateChildPositions(list.get(), false);
  }
  QWidgetModalLoop(DropDownProc, &dropDown.end);
  // The combo may have been deleted by an event handled in the loop.
  const bool alive = dropDown.combo == this;
  dropDown.combo = nullptr;
  if (alive) {
    list->Hide();
    if (GetParent()) {
      const QRect lr = list->GetRelativeRect();
      GetParent()->Invalidate(&lr);
    }
  }
  return alive;
}

bool QCombo::ProcessEvent(QEvent* e) {
  if (e->type != QEVENT_CLICK || e->target != button.get()) return false;
  // The click came through the running loop: a second click on the button closes the list instead
  // of starting another loop.
  if (dropDown.open) {
    DropDownProc(e);
    return true;
  }
  // The loop handles other events in the same record; the click is put back.
  const QEvent click = *e;
  const bool alive = RunDropDown();
  // The record is static, so it can be reset even if the combo is gone.
  dropDown.open = false;
  *e = click;
  if (!alive) return true;
  // The parent's handling then sees the combo, not its inner button, as the source of the click.
  e->target = this;
  return QWindow::ProcessEvent(e);
}

#include "naxo/app/qstatemanager.h"

#include <cstdint>
#include <cstring>

#include "naxo/app/qapp.h"
#include "naxo/app/qbutton.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qstate.h"
#include "naxo/app/qwidgethelp.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qfile.h"

namespace {

bool WriteOffset(QFile* f, int offset) {
  const auto v = static_cast<std::uint32_t>(offset);
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                             static_cast<std::uint8_t>(v >> 16),
                             static_cast<std::uint8_t>(v >> 24)};
  return f->Write(b, 4) == 4;
}

bool ReadOffset(QFile* f, int* offset) {
  std::uint8_t b[4];
  if (f->Read(b, 4) != 4) return false;
  *offset = static_cast<int>(static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                             static_cast<std::uint32_t>(b[2]) << 16 |
                             static_cast<std::uint32_t>(b[3]) << 24);
  return true;
}

std::unique_ptr<QFile> OpenTemp() {
  auto f = std::make_unique<QFile>(QStateManager::kTempTape, QFile::WRITE_UPDATE);
  if (!f->IsOpen()) qerr("Can't open VCR file\n");
  return f;
}

}  // namespace

QStateManager::QStateManager(QWindow* parent, const QRect* r)
    : QWindow(parent, r ? r->x : 0, r ? r->y : 0, r ? r->width : 0, r ? r->height : 0) {
  Create();
  QApp* app = QCurrentApp();
  QWindow* shell = app && app->GetShell() ? app->GetShell() : parent;
  const QRect br(0, 0, 100, 10);
  play = std::make_unique<QButton>(shell, &br, "$PLAY");
  rewind = std::make_unique<QButton>(shell, &br, "$REWIND");
  forward = std::make_unique<QButton>(shell, &br, "$FORWARD");
  reverse = std::make_unique<QButton>(shell, &br, "$REVERSE");
  play->SetShortcut(0x27 | QKEY_CTRL);
  reverse->SetShortcut(0x25 | QKEY_CTRL);
  tape = OpenTemp();
}

QStateManager::~QStateManager() {
  play.reset();
  rewind.reset();
  forward.reset();
  reverse.reset();
  tape.reset();
  for (int i = 0; i < count; i++)
    states[static_cast<size_t>(i)] = nullptr;
}

void QStateManager::Paint(int) {
  if (!rewind) return;
  const QRect r = GetRelativeRect();
  const int w = r.width / 4;
  QButton* order[4] = {rewind.get(), reverse.get(), play.get(), forward.get()};
  for (int i = 0; i < 4; i++) {
    order[i]->Move(r.x + i * w, r.y, true);
    order[i]->Size(w, r.height);
    order[i]->Paint(0);
  }
}

bool QStateManager::Add(QState* state) {
  if (!state) return false;
  if (FindState(state->GetStateName())) {
    qerr("Multiply defined state named '%s'\n", state->GetStateName());
    return false;
  }
  if (count >= kMaxStates) {
    qerr("QStateManager: no room for state '%s' (max %d states)", state->GetStateName(),
         kMaxStates);
    return false;
  }
  states[static_cast<size_t>(count++)] = state;
  return true;
}

bool QStateManager::Remove(QState* state) {
  if (count == 0) {
    qerr("QStateManager:Remove without states");
    return false;
  }
  if (states[static_cast<size_t>(count - 1)] != state) {
    qerr("QStateManager:Remove: state must be the last added");
    return false;
  }
  states[static_cast<size_t>(--count)] = nullptr;
  if (current == state) current = nullptr;
  return true;
}

QState* QStateManager::FindState(const char* wanted) const {
  if (!wanted) return nullptr;
  for (int i = 0; i < count; i++) {
    QState* s = states[static_cast<size_t>(i)];
    if (s->GetStateName() && !strcmp(s->GetStateName(), wanted)) return s;
  }
  return nullptr;
}

void QStateManager::SetState(QState* state, bool noRecord) {
  if (current && current->GetLeaveProc()) current->GetLeaveProc()(this);
  current = state;
  if (current && current->GetEnterProc()) current->GetEnterProc()();
  if (!noRecord) Record();
}

int QStateManager::GetTapePosition() const {
  return tape && tape->IsOpen() ? tape->Tell() : 0;
}

bool QStateManager::IsAtEnd() const {
  return !tape || !tape->IsOpen() || tape->Tell() >= tape->Size();
}

bool QStateManager::Record() {
  if (!current) return true;
  if (!tape || !tape->IsOpen()) return false;
  const int start = tape->Tell();
  char field[kNameBytes] = {};
  snprintf(field, sizeof field, "%s", current->GetStateName() ? current->GetStateName() : "");
  tape->Write(field, kNameBytes);
  if (tapeWrite) tapeWrite(tape.get());
  WriteOffset(tape.get(), start);
  tapeIndex++;
  recorded = tapeIndex;
  return true;
}

int QStateManager::RecordStartBefore(int end) const {
  int start = -1;
  if (end < kNameBytes + 4 || !tape->Seek(end - 4, QFile::S_SET) ||
      !ReadOffset(tape.get(), &start))
    return -1;
  // A record holds at least its name and its offset: anything else does
  // not lead back and would let a damaged tape loop or run off its start.
  if (start < 0 || start > end - kNameBytes - 4) return -1;
  return start;
}

bool QStateManager::Back() {
  if (!tape || !tape->IsOpen()) return false;
  const int position = tape->Tell();
  if (position <= 0) return false;
  const int start = RecordStartBefore(position);
  if (start < 0) {
    qwarn("QStateManager: the tape is damaged before offset %d", position);
    tape->Seek(position, QFile::S_SET);
    return false;
  }
  tape->Seek(start, QFile::S_SET);
  tapeIndex--;
  return true;
}

bool QStateManager::Play(bool stay) {
  if (!tape || !tape->IsOpen()) return false;
  const int start = tape->Tell();
  char field[kNameBytes + 1] = {};
  if (tape->Read(field, kNameBytes) != kNameBytes) {
    tape->Seek(start, QFile::S_SET);
    return false;
  }
  // The name always ends within its field, whatever the tape holds.
  field[kNameBytes - 1] = '\0';
  QState* state = FindState(field);
  if (!state) {
    qerr("State '%s' was not found in this application.", field);
    tape->Seek(start, QFile::S_SET);
    return false;
  }
  if (tapeRead) tapeRead(tape.get());
  if (stay) {
    tape->Seek(start, QFile::S_SET);
  } else {
    tape->Seek(4, QFile::S_CUR);
    tapeIndex++;
  }
  current = state;
  if (state->GetEnterProc()) state->GetEnterProc()();
  state->Start();
  if (QApp* app = QCurrentApp()) app->RunFX();
  qdbg("new pos=%d\n", tape->Tell());
  return true;
}

bool QStateManager::StepBack() {
  if (!Back() || !Back()) return false;
  return Play(false);
}

bool QStateManager::StepForward() {
  if (IsAtEnd()) return false;
  return Play(false);
}

bool QStateManager::NewTape() {
  tape = OpenTemp();
  recorded = tapeIndex = 0;
  return tape->IsOpen();
}

bool QStateManager::SaveTape(const char* path) {
  qdbg("> Saving VCR recording as '%s'", path ? path : "");
  if (!tape || !tape->IsOpen() || !path) return false;
  QFile out(path, QFile::WRITE);
  if (!out.IsOpen()) {
    qwarn("** VCR Save failed");
    return false;
  }
  const int position = tape->Tell();
  tape->Seek(0, QFile::S_SET);
  char buffer[4096];
  for (int left = position; left > 0;) {
    const int n = tape->Read(buffer, left < static_cast<int>(sizeof buffer) ? left : 4096);
    if (n <= 0) break;
    out.Write(buffer, n);
    left -= n;
  }
  out.Close();
  tape->Seek(position, QFile::S_SET);
  qdbg("\n");
  return true;
}

bool QStateManager::UseFile(const char* path) {
  auto file = std::make_unique<QFile>(path, QFile::READ_UPDATE);
  if (!file->IsOpen()) {
    qwarn("VCR file not found");
    return false;
  }
  tape = std::move(file);
  // Count the records from the end; every step must go back, or the tape
  // is damaged and only the records counted so far are used.
  const int size = tape->Size();
  int records = 0;
  for (int end = size; end > 0;) {
    const int start = RecordStartBefore(end);
    if (start < 0) {
      qwarn("VCR_UseFile: '%s' is damaged before offset %d", path, end);
      break;
    }
    records++;
    end = start;
  }
  recorded = records;
  qdbg("VCR_UseFile: %d states in '%s'\n", recorded, path);
  tape->Seek(0, QFile::S_END);
  tapeIndex = recorded;
  if (records > 0 && Back()) Play(false);
  return true;
}

bool VCR_UseFile(const char* path) {
  QApp* app = QCurrentApp();
  QStateManager* sm = app ? app->GetStateManager() : nullptr;
  return sm && sm->UseFile(path);
}

bool QStateManager::ProcessEvent(QEvent* e) {
  if (e->type == QEVENT_CLICK && e->target == reverse.get()) {
    qdbg("Reverse 1 frame\n");
    StepBack();
  } else if (e->type == QEVENT_CLICK && e->target == play.get()) {
    StepForward();
  }
  if (e->type == QEVENT_KEY_PRESS && e->code == (0x53 | QKEY_CTRL)) {
    SaveTape("bc.vcr");
    return true;
  }
  if (e->type == QEVENT_KEY_PRESS && e->code == (0x4C | QKEY_CTRL)) {
    if (UseFile("bc.vcr")) {
      SaveTape(kTempTape);
      UseFile(kTempTape);
    }
    return true;
  }
  if (userEventProc && userEventProc(e)) return true;
  return current && current->GetEventProc() ? current->GetEventProc()(e) : false;
}

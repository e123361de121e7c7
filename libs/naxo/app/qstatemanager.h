// QStateManager: the registered states of the application and the current
// one, which is offered every event nobody else took. Every state change is
// recorded on a tape ("temptape.vcr"): 32 bytes of name, the program's extra
// data, and the record's own offset, so the run can be stepped back and
// forth, saved and replayed. Tapes are read as outside data. It owns its four
// tape buttons and the tape.
#pragma once

#include <array>
#include <memory>

#include "naxo/app/qwindow.h"

class QButton;
class QFile;
class QState;

class QStateManager : public QWindow {
 public:
  using TapeProc = void (*)(QFile* tape);
  using EventProc = bool (*)(QEvent* event);
  static constexpr int kMaxStates = 100;
  static constexpr int kNameBytes = 32;
  static constexpr const char* kTempTape = "temptape.vcr";

  QStateManager(QWindow* parent, const QRect* rect);
  ~QStateManager() override;

  const char* GetClassName() const override { return "QStateManager"; }
  void Paint(int arg) override;
  // Offered every event nobody else took (by QApp).
  bool ProcessEvent(QEvent* event) override;

  // False (with a message) for a duplicate name or a full table.
  bool Add(QState* state);
  // Only the last added state leaves; false (with a message) otherwise.
  bool Remove(QState* state);
  QState* FindState(const char* name) const;
  int GetStateCount() const { return count; }
  void SetState(QState* state, bool noRecord = false);
  QState* GetCurrentState() const { return current; }
  void SetUserData(void* data) { userData = data; }
  void* GetUserData() const { return userData; }
  // Offered events before the current state.
  void SetUserEventProc(EventProc proc) { userEventProc = proc; }
  void SetTapeProcs(TapeProc read, TapeProc write) {
    tapeRead = read;
    tapeWrite = write;
  }

  bool Record();
  bool Play(bool stay);
  bool Back();
  bool StepForward();
  bool StepBack();
  bool IsAtEnd() const;
  bool NewTape();
  bool SaveTape(const char* path);
  // The file becomes the tape; its last record is played.
  bool UseFile(const char* path);
  int GetRecordedCount() const { return recorded; }
  int GetTapeIndex() const { return tapeIndex; }
  int GetTapePosition() const;
  QButton* GetPlayButton() const { return play.get(); }
  QButton* GetReverseButton() const { return reverse.get(); }

 private:
  // The offset stored at the end of the record that ends at `end`; -1 when
  // it does not lead back to an earlier place on the tape.
  int RecordStartBefore(int end) const;

  QState* current = nullptr;
  void* userData = nullptr;
  EventProc userEventProc = nullptr;
  std::array<QState*, kMaxStates> states{};
  int count = 0;
  std::unique_ptr<QButton> play;
  std::unique_ptr<QButton> rewind;
  std::unique_ptr<QButton> forward;
  std::unique_ptr<QButton> reverse;
  TapeProc tapeRead = nullptr;
  TapeProc tapeWrite = nullptr;
  std::unique_ptr<QFile> tape;
  int recorded = 0;
  int tapeIndex = 0;
};

// Makes the file the tape of the application's state manager.
bool VCR_UseFile(const char* path);

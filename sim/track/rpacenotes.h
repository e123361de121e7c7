// RPaceNotes: rally-style hints of a track: each note covers a stretch from a start to an end
// distance and shows a bend of severity 1..5 to the left or right, or a start or finish sign.
// Up to three notes active at the focus car's distance are painted side by side. They are
// recorded by driving in the edit mode's keys and saved to pacenotes.ini of the track folder.
// Owned by the track; console texts and commands go through the two hooks.
#pragma once

#include <functional>

class DTexture;
class QInfo;
struct QEvent;

class RPaceNotes {
 public:
  static constexpr int kMaxNotes = 200;
  static constexpr int kImages = 12;
  enum { EDIT_MODE = 1 };
  enum { IMAGE_START = 10, IMAGE_FINISH = 11 };
  struct Note {
    float start, end;
    int image;
  };

  // Reads the pacenotes.* display keys of the main ini (null: defaults) and, with loadImages
  // (a GL context is current), the images in index order until the first one that is missing.
  RPaceNotes(const QInfo* mainIni, bool loadImages);
  ~RPaceNotes();
  RPaceNotes(const RPaceNotes&) = delete;
  RPaceNotes& operator=(const RPaceNotes&) = delete;

  void Load(const QInfo* info);
  // Sets the keys and writes the file.
  void Save(QInfo* info) const;
  void SetEditMode(bool on);
  bool IsEditMode() const { return (flags & EDIT_MODE) != 0; }
  void Update(float distance);
  // 2D painting on a window of the given height; only with the minimap switch's flag set.
  void Paint(unsigned managerFlags, int windowHeight) const;
  // distance: the first local car's track distance; hasCar false when there is none. True when
  // the key was used.
  bool HandleKey(const QEvent& event, bool hasCar, float distance);
  void PrintCurrent() const;
  void ClearActive();

  // Console text and console commands ("pacenotes exit", "pacenotes save").
  std::function<void(const char* text)> print;
  std::function<void(const char* command)> runCommand;

  int GetCount() const { return count; }
  const Note& GetNote(int i) const { return notes[i]; }
  int GetActive(int i) const { return active[i]; }
  int GetEdited() const { return edited; }
  int GetSide() const { return side; }
  int GetImageNumber() const { return imageNumber; }
  const DTexture* GetImage(int i) const { return images[i]; }
  float GetX() const { return x; }
  float GetWidth() const { return width; }
  // Tests: how many images the last Paint drew, and where the first went.
  int GetImagesPainted() const { return imagesPainted; }
  float GetFirstPaintedX() const { return firstPaintedX; }

 private:
  void Printf(const char* fmt, ...) const __attribute__((format(printf, 2, 3)));
  void ImageUpdate();

  int flags = 0;
  Note notes[kMaxNotes] = {};
  int count = 0;
  DTexture* images[kImages] = {};
  int imageRefs[kImages] = {};
  float x = 400, y = 40, width = 100, height = 100;
  int active[3] = {-1, -1, -1};
  int side = -1;
  int imageNumber = -1;
  int edited = -1;
  mutable int imagesPainted = 0;
  mutable float firstPaintedX = 0;
};

/*
 * Walks the car and track folders once each and keeps an entry for every folder that has a
 * readable ini, up to a fixed limit. A bit in the scanned field marks each finished scan, so later
 * calls return at once and folders added afterwards stay unseen by this object. Lookups by folder
 * start the scan themselves, while sorting works on whatever has been scanned so far. Pointers
 * handed out point into the arrays, and a sort moves other entries underneath them.
 */
#include "sim/race/rglobalinfo.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <utility>

#include "naxo/core/qdebug.h"
#include "naxo/core/qdirectory.h"
#include "naxo/core/qinfo.h"

namespace {

// The stat call comes first because fopen can succeed on a directory and would block on a pipe
// without a writer. Opening the file then proves that this process may read it.
bool IsReadableFile(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

// Only A to Z count, whatever the locale; bytes of accented letters pass unchanged, as they do in
// Lower.
bool HasUpper(const char* s) {
  for (; *s; s++)
    if (*s >= 'A' && *s <= 'Z') return true;
  return false;
}

std::string Lower(const char* s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string Underscores(const char* s) {
  std::string out = s;
  for (char& c : out)
    if (c == ' ') c = '_';
  return out;
}

// A failed rename is only logged, and the scan carries on with the folder under its present name.
void RenameFolder(const std::string& from, const std::string& to) {
  if (tvRenameNoReplace(from.c_str(), to.c_str()))
    qlog("Rename succesful.");
  else
    qwarn("Rename (%s to %s) failed", from.c_str(), to.c_str());
}

}  // namespace

bool tvRenameNoReplace(const char* from, const char* to) {
  if (!from || !to) {
    errno = EINVAL;
    return false;
  }
  // The kernel tests for the target and renames in one step, so no folder can appear between a
  // check and the rename.
  return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0;
}

const char* tvGetEventTypeName(int type) {
  switch (type) {
    case 0: return "Qualifying";
    case 1: return "Qualifying+Racing";
    case 2: return "Racing";
    default: return "<?eventType?>";
  }
}

RGlobalInfo::RGlobalInfo()
    : car(std::make_unique<RCarInfo[]>(kMaxCars)), track(std::make_unique<RTrackInfo[]>(kMaxTracks)) {}

RGlobalInfo::~RGlobalInfo() = default;

void RGlobalInfo::FindAllCars() {
  if (scanned & CARS_SCANNED) return;
  carCount = 0;
  QDirectory dir("data/cars");
  char name[QDirectory::kNameSize];
  while (dir.ReadEntry(name)) {
    // The dot test drops the "." and ".." entries along with hidden folders. Here "default" is
    // skipped in any letter case; the track scan skips only the exact spelling.
    if (name[0] == '.' || Lower(name) == "default") continue;
    const size_t n = std::strlen(name);
    // The length test keeps the pointer from starting before the name when it has fewer than six
    // characters.
    if (n >= 6 && std::strcmp(name + n - 6, "_ghost") == 0) continue;
    const std::string path = std::string("data/cars/") + name;
    if (HasUpper(name)) {
      qwarn("RGlobalInfo:FindAllCars: car '%s' has uppercase characters; renaming to lowercase",
            name);
      RenameFolder(path, "data/cars/" + Lower(name));
    }
    if (std::strchr(name, ' ')) {
      qwarn("RGlobalInfo:FindAllCars: car '%s' has space in directory name; renaming to use "
            "underscores",
            name);
      RenameFolder(path, "data/cars/" + Underscores(name));
    }
    // The entry goes on under its old name: a renamed folder shows in the next scan.
    const std::string ini = path + "/car.ini";
    // A folder that was just renamed drops out here, because its old path is gone; one whose
    // rename failed can still be listed.
    if (!IsReadableFile(ini)) continue;
    // The loop goes on when the list is full, so the remaining folders still get their renames.
    if (carCount >= kMaxCars) continue;
    QInfo info(ini.c_str(), QInfo::QUIET);
    RCarInfo& c = car[carCount++];
    c.folder = name;
    info.GetString("car.name", &c.name, "<untitled>");
    info.GetString("car.year", &c.year, "");
    info.GetString("car.credits", &c.credits, "");
    info.GetString("car.comments", &c.comments, "");
  }
  // Set even when nothing was found, so an empty folder is not read again.
  scanned |= CARS_SCANNED;
}

// Works like the car scan, but leaves upper case alone, has no "_ghost" filter, and warns about a
// missing ini or a full list.
void RGlobalInfo::FindAllTracks() {
  if (scanned & TRACKS_SCANNED) return;
  trackCount = 0;
  QDirectory dir("data/tracks");
  char name[QDirectory::kNameSize];
  while (dir.ReadEntry(name)) {
    if (name[0] == '.' || std::strcmp(name, "default") == 0) continue;
    const std::string path = std::string("data/tracks/") + name;
    if (std::strchr(name, ' ')) {
      qwarn("RGlobalInfo:FindAllTracks: track '%s' has space in directory name; renaming to "
            "use underscores",
            name);
      RenameFolder(path, "data/tracks/" + Underscores(name));
    }
    const std::string ini = path + "/track.ini";
    if (!IsReadableFile(ini)) {
      qwarn("Track directory '%s' does not contain a track.ini file", name);
      continue;
    }
    if (trackCount >= kMaxTracks) {
      qwarn("Too many tracks to fit in list of tracks (max=%d)", kMaxTracks);
      continue;
    }
    QInfo info(ini.c_str(), QInfo::QUIET);
    RTrackInfo& t = track[trackCount++];
    t.folder = name;
    info.GetString("track.name", &t.name, "<untitled>");
    info.GetString("track.year", &t.year, "<unknown year>");
    info.GetString("track.length", &t.length, "<unknown length>");
    info.GetString("track.creator", &t.creator, "<unknown creator>");
    info.GetString("track.id", &t.id, "unknown_trk");
    info.GetString("track.version", &t.version, "010f");
  }
  scanned |= TRACKS_SCANNED;
}

// Compares every pair and swaps whole entries, at most 124750 comparisons for 500 cars. With no
// entries the outer limit is -1 and nothing runs.
void RGlobalInfo::SortCars() {
  for (int i = 0; i < carCount - 1; i++)
    for (int j = i + 1; j < carCount; j++)
      if (std::strcmp(car[i].name.cstr(), car[j].name.cstr()) > 0) std::swap(car[i], car[j]);
}

void RGlobalInfo::SortTracks() {
  for (int i = 0; i < trackCount - 1; i++)
    for (int j = i + 1; j < trackCount; j++)
      if (std::strcmp(track[i].name.cstr(), track[j].name.cstr()) > 0) std::swap(track[i], track[j]);
}

RCarInfo* RGlobalInfo::FindCar(const char* folder) {
  FindAllCars();
  // A null folder ends the loop before the first comparison and gives null, though the scan has
  // already run.
  for (int i = 0; folder && i < carCount; i++)
    if (std::strcmp(car[i].folder.cstr(), folder) == 0) return &car[i];
  return nullptr;
}

RTrackInfo* RGlobalInfo::FindTrack(const char* folder) {
  FindAllTracks();
  for (int i = 0; folder && i < trackCount; i++)
    if (std::strcmp(track[i].folder.cstr(), folder) == 0) return &track[i];
  return nullptr;
}

/*
 * Loads the scoring factors and the high score table into one static TvScoring, which callers read
 * through tvGetScoring. tvLoadScoring resets the state and the records on every call, but a null
 * ini keeps the earlier factors and a missing highscores.txt keeps the earlier table.
 */
#include "apps/tovik/tvscoring.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "naxo/core/qinfo.h"

namespace {

TvScoring scoring;

void ResetRecord(TvScoreRecord* r) {
  *r = TvScoreRecord();
  r->f[4] = 10000.0f;
}

// A line without its line ending; false at the end of the file.
bool ReadLine(FILE* f, char* line, int size) {
  if (!fgets(line, size, f)) return false;
  line[strcspn(line, "\r\n")] = '\0';
  return true;
}

void LoadHighScores() {
  FILE* f = fopen("highscores.txt", "rb");
  if (!f) return;
  char line[1024];
  for (int i = 0; i < TvScoring::kHighScores; i++) {
    TvHighScore& h = scoring.highScores[i];
    if (!ReadLine(f, line, sizeof line)) {
      // A short file clears the remaining entries, so none survive from an earlier load.
      for (int j = i; j < TvScoring::kHighScores; j++)
        scoring.highScores[j] = TvHighScore();
      break;
    }
    h.name = line;
    // Each entry takes three lines, a name and two numbers, and a missing number counts as 0. The
    // numbers 120 and 30 give a total of 150.
    h.first = ReadLine(f, line, sizeof line) ? atoi(line) : 0;
    h.second = ReadLine(f, line, sizeof line) ? atoi(line) : 0;
  }
  for (TvHighScore& h : scoring.highScores)
    h.total = h.first + h.second;
  fclose(f);
}

}  // namespace

void tvLoadScoring(const QInfo* ini) {
  scoring.state = 0;
  if (ini) {
    scoring.speedBaseTime = ini->GetFloat("scoring.speed_base_time", 0);
    scoring.speedFactor = ini->GetFloat("scoring.factors.speed", 0);
    scoring.linesFactor = ini->GetFloat("scoring.factors.lines", 0);
    scoring.offroadFactor = ini->GetFloat("scoring.factors.offroad", 0);
    scoring.fuelFactor = ini->GetFloat("scoring.factors.fuel", 0);
  }
  for (TvScoreRecord& r : scoring.records)
    ResetRecord(&r);
  LoadHighScores();
}

const TvScoring& tvGetScoring() {
  return scoring;
}

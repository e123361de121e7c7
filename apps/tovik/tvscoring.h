// The scoring settings and the high-score table, loaded at every game start.
// Main thread only.
#pragma once

#include "naxo/core/qstring.h"

class QInfo;

struct TvScoreRecord {
  float f[6] = {};
  int i[3] = {};
};

struct TvHighScore {
  qstring name;
  int total = 0;
  int first = 0;
  int second = 0;
};

struct TvScoring {
  static constexpr int kRecords = 4;
  static constexpr int kHighScores = 20;
  float speedBaseTime = 0;
  float speedFactor = 0, linesFactor = 0, offroadFactor = 0, fuelFactor = 0;
  int state = 0;
  TvScoreRecord records[kRecords];
  TvHighScore highScores[kHighScores];
};

// Reads the scoring keys of ini, resets the score records and loads
// "highscores.txt" of the working folder (the table stays as it was when
// the file is absent).
void tvLoadScoring(const QInfo* ini);
const TvScoring& tvGetScoring();

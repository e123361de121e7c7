// The results page that the main menu draws over its background while menu.show_stats is
// set: the last race's results for ten seconds, then for thirteen the all-time best list of
// the main competition for that race's car and track, scrolling, and again. The tables come
// from the statistics server once per menu opening, fetched on a thread of their own within
// menu.stats_timeout ms, so the menu keeps painting meanwhile. One store per program, freed by
// the application's cleanup. Main thread only (the fetch touches none of the page's state).
#pragma once

#include <string>
#include <vector>

#include "naxo/core/qstring.h"
#include "sim/vehicle/rstatsresult.h"

// One table of the page: up to 50 results and the names shown for them.
struct RMenuStatsTable {
  static constexpr int kRows = 50;
  int count = 0;
  qstring text;
  RStatsResult results[kRows];
  qstring names[kRows];
};

// Called by tvMenuOpen: the page fetches at its next paint.
void tvRefreshStats();
// Called by the main menu's paint: takes a finished fetch, starts a requested one, steps the
// page and draws it.
void RMenuStats();
// Waits for a running fetch and frees the store.
void tvFreeStats();

// The page's state as the last RMenuStats left it (tests).
bool tvStatsFetching();
int tvGetStatsShowAllTime();
int tvGetStatsScroll();
int tvGetStatsTrackType();
// The lines the last paint drew: the title, the column names and the rows, a row's columns
// joined by '|'.
const std::vector<std::string>& tvGetStatsLines();

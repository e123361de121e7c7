// The statistics overlay: a header (replay or pause notice, frame rate, gear) and one of
// nine pages of live diagnostics about the focus car and the race, drawn over the picture
// once per frame. Ctrl+digit picks a page (the same digit again its second sub-page),
// Ctrl+I the next page, Ctrl+F and Ctrl+G the frame-rate and gear lines; the console's
// "debug N" and the keys stats.default_info and stats.default_info_sub select pages too.
#pragma once

#include <functional>

class DVector3;

constexpr int kStatsPages = 9;

void tvStatsSetPage(int page, int subPage);
int tvStatsSelectPage(int page);
// Key code with the application's modifier bits (Ctrl = 0x40000); true when it was ours.
bool tvStatsKey(int key);
int tvStatsGetPage();
int tvStatsGetSubPage();
int tvStatsGetFlags();
// The title of a page (1..9) and its sub-page count; null and 0 outside.
const char* tvStatsPageTitle(int page);
int tvStatsSubPageCount(int page);

void tvStatsSetup();
void tvStatsShutdown();
// Draws one line at (x, y) and lowers y by the line height; the step taken.
int tvStatsLine(const char* text, int* y, int* x, float lineHeight);
void tvStatsSkip(int* y, float lineHeight);
void tvStatsPrintString(const char* label, const char* text);
void tvStatsPrintInt(const char* label, int value);
void tvStatsPrintFloat(const char* label, float value);
void tvStatsPrintVector(const char* label, const DVector3& v);
void tvStatsPrintFloat2(const char* label, float a, float b);
// The header and the current page.
void tvStatsPaint();
// The rows of one page for the current focus car (the body of tvStatsPaint).
void tvStatsPaintPage(int page, int subPage);

// Every line the overlay draws also goes here (a log or a test); empty: none.
void tvStatsSetLineSink(std::function<void(const char* text)> sink);
// Whether the replay player runs (the program's; none by default).
void tvStatsSetReplayHook(bool (*running)());

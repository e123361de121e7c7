// The info line: a one-line message centred over the race that stays for a few seconds (car
// loading, race flags, connection progress). Positions are on the 800 x 600 screen, scaled to
// the window. The font lives from first use to race close. Main thread only.
#pragma once

// Reads stats.info_time, stats.info_pos, stats.font and stats.font_scale_x and makes the font
// ("data/fonts/" + name); a font that cannot be made ends the program with a fatal message.
void RInfoPaint();
void RInfoPaintSet(const char* text);
void RInfoPaintClear();
void RInfoPaintFree();
// Paints the current text; y -1: the configured height.
void RInfoPaintPaint(int y);
// Paints the text centred once at y (window pixels from the top).
void RInfoPaintText(int y, const char* text);
// The loading picture and the info line over it (while connecting or waiting for cars).
void RInfoPaintLoading();
// The current text ("" when none).
const char* RInfoPaintGetText();

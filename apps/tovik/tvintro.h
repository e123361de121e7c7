// The intro shown once at program start when gadgets.intro is set: the logo
// fading in, then up to two pages of picture and text with OK and Skip. It
// runs inside the open menus, before the main menu. Main thread only.
#pragma once

#include <memory>

class DBitMapTexture;

// Nothing when gadgets.intro is 0 or the menus are not open.
void tvIntro();
// The page the intro shows now (0 or 1), -1 while no intro runs.
int tvGetIntroPage();

// A picture of the menus over the whole window (one monitor's share in the
// middle of two, the rest black), as the loading screens show theirs; null
// when it cannot be read, and painting null draws nothing.
std::unique_ptr<DBitMapTexture> tvLoadMenuPicture(const char* path);
void tvPaintMenuPicture(DBitMapTexture* picture);

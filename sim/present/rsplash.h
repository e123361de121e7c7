// The splash, an image shown over the race at its start that fades out, and the image screen,
// which paints an image over the whole window at once or fading in from black (the loading
// screen). Main thread only; the splash's texture and timer live until its time is over.
#pragma once

class DTexture;

// Prepares the splash from the image; false when nothing is shown (no path, unreadable image).
bool tvSplash(const char* path);
// Paints the splash once (each race frame) and frees it when its time is over.
void tvSplashPaint();
void tvSplashFree();
// splash.time + splash.fade_time (ms).
int tvSplashEndTime();
// True while a splash exists.
bool tvSplashActive();
// The alpha (0..255) of a splash shown `showMs` and faded over `fadeMs` at `t` ms; -1 once it
// is over.
int tvSplashAlpha(int t, int showMs, int fadeMs);
// Paints the image over the window, swapping when asked; with fade >= 1 ms it fades in from
// black frame by frame. False when the image cannot be read.
bool tvShowImage(const char* path, bool swap, int fadeMs);
// One frame of that: the texture over the window (on two monitors across the middle) on black,
// modulated by alpha; false without a texture or a window.
bool tvPaintImage(DTexture* texture, float alpha);

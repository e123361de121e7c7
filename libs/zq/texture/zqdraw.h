// Free drawing and texture-access functions of the graphics library:
// textures by reference number, immediate-mode primitives and screen
// rectangles, and the fade of the application window to black. They keep no
// state of their own beyond DGlobal. Rendering thread only.
#pragma once

class DTexture;
class DVector3;

// The texture manager's ref of the file (loaded on first use), 0 on failure.
int zqAttachTexture(const char* fileName);
DTexture* zqGetTexture(int ref);

// Mode 1 blends with the texture's alpha; any other mode draws opaque.
void zqPaintTexture(DTexture* texture, int x, int y, int w, int h, int mode);
void zqPaintTextureRef(int ref, int x, int y, int w, int h, int mode);

// Quad strips of n div 2 bands with normals and texture coordinates.
void zqPaintEllipsoid(const DVector3& centre, const DVector3& radii, int n);
// A single point when |n| <= 3 or the radius is 0.
void zqPaintSphere(float x, float y, float z, float radius, int n);
void zqPaintBox(const DVector3& centre, const DVector3& halfSize);
void zqPaintBoxOutline(const DVector3& centre, const DVector3& halfSize);
void zqPaintBoxCorners(const DVector3& centre, const DVector3& halfSize);

// Darkens the application window to black over about 1.5 x ms.
void zqFadeOut(int ms);

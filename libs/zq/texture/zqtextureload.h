// The one road from an image file to a texture picture: zqLoadTextureMap
// reads the file on the DGlobal search path (or, when it is not on disk, the
// member of that name in the model folder's archive) and applies the global
// size limits and quality reduction; DMakeStubImage makes the placeholders used when an
// image is missing or texture loading is off, so nothing is drawn untextured.
#pragma once

class QArchive;
class QBitMap;

// A new 32-bit bitmap owned by the caller, never null. loaded (when given)
// tells whether the picture came from the file. A name that is not on disk
// is read as a member of the archive when one is given (not kept).
QBitMap* zqLoadTextureMap(const char* name, bool* loaded = nullptr, QArchive* archive = nullptr);

// Type 0: the 2 x 2 red/blue stub; type 1: a 1 x 1 stub of the next colour of
// an eight-colour cycle. A new bitmap owned by the caller.
QBitMap* DMakeStubImage(int type);

// Resamples the source picture (32-bit) into the target's size. Uses the GLU
// scaler when an OpenGL context is current (it reads the context's pixel
// store state) and the bitmap's own nearest-pixel scaler otherwise.
void zqScaleImage(const QBitMap* source, QBitMap* target);

// OpenGL rendering contexts of the platform layer, over SDL2: compatibility
// profile (fixed-function OpenGL 1.x works), sharing of display lists and
// textures, buffer swap, swap interval and extension entry points. The OS
// binds the current context to the calling thread; the main thread draws.
#pragma once

struct OsWindow;
struct OsGLContext;

// Null (with osGLError) when no context can be made on the window. With a
// share context, display lists and textures are shared with it.
OsGLContext* osGLCreateContext(OsWindow* window, OsGLContext* share);
void osGLDeleteContext(OsGLContext* context);
const char* osGLError();

// Makes the context current on the window; false when the OS refuses.
bool osGLMakeCurrent(OsWindow* window, OsGLContext* context);
// No context current afterwards.
void osGLClearCurrent();
// The context the OS has current on this thread (as an opaque handle), or null.
void* osGLCurrentHandle();

void osGLSwap(OsWindow* window);
// 0 off, 1 every frame; false when the driver refuses.
bool osGLSetSwapInterval(int interval);
// The entry point of an OpenGL function, or null when it does not resolve.
void* osGLGetProcAddress(const char* name);

// Test hook: the names for which osGLGetProcAddress pretends there is no
// entry point (a list separated by spaces; null clears it).
void osGLSetUnresolvedForTests(const char* names);

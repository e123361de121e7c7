// ZQBuild: the two configurations the graphics library serves. The track
// editor uses GPU programs and every texture unit of the fixed pipeline; the
// simulator makes no GPU programs. The program that starts chooses its build
// (zqSetBuild) before it makes the render pipe and loads shaders.
#pragma once

enum class ZQBuild { Editor, Simulator };

// The build of this process; the editor's until a program chooses. The
// global's GPU-program manager follows it (zqGetGPUShaderManager).
void zqSetBuild(ZQBuild build);
ZQBuild zqGetBuild();

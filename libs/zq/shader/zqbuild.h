// ZQBuild: the two configurations the graphics library serves. The track
// editor uses GPU programs and every texture unit of the fixed pipeline; the
// simulator makes no GPU programs. The programs choose theirs when they make
// the render pipe and the GPU program manager.
#pragma once

enum class ZQBuild { Editor, Simulator };

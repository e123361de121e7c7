// WorldFrameTime: the process-wide time record of the painted frame: the
// simulation time in milliseconds and the seconds since the previous painted
// frame. Made zeroed on first use; the application writes it, the renderer
// and the GPU programs read it. Rendering thread.
#pragma once

struct WorldFrameTime {
  int timeMs = 0;
  float dt = 0.0f;
  float spare = 0.0f;

  static WorldFrameTime& Get() {
    static WorldFrameTime record;
    return record;
  }
};

#include "sim/present/rmusicmanager.h"

int RMusicManager::Load() {
  songs = 0;
  current = 0;
  return songs;
}

// The track editor program.
#include "apps/pelvo/peditor.h"

int main(int argc, char** argv) {
  return PelvoMain(argc, argv);
}

// The simulator program.
#include "apps/tovik/tvstartup.h"

int main(int argc, char** argv) {
  return tvMain(argc, argv);
}

// Program entry.
#include "core.h"

// Hands control to RunGame and reports success once it returns.
int main(int argc, char** argv) {
  RunGame("Tarnwick", 560, 750, argc, argv);
  return 0;
}

// The window's input object; the key types it works on live in the leaf header Key.h.
#ifndef TARNWICK_INPUT_H
#define TARNWICK_INPUT_H

#include "Key.h"

class QuibWindow;

// The window's input object. For now it only takes each frame's batch of records off the Os
// layer's queue; key states and key events are built on top of this step.
class Input {
 public:
  explicit Input(QuibWindow* window) : window_(window) {}

  // The per-frame input step: `reset` drops the frame's records and releases every key.
  void Step(bool reset, int dt);

 private:
  QuibWindow* window_;
};

#endif

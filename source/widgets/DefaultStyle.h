// The default style: installs the default text style and a default view of every widget kind.
#ifndef TARNWICK_DEFAULTSTYLE_H
#define TARNWICK_DEFAULTSTYLE_H

#include "frames/Views.h"

class Font;

// Clears, then installs the default text style and a default view of every kind for the font
// (which may be null).
void InitDefaultFrameStyle(Font* font);

#endif

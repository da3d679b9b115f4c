// Writes a picture (without its padding) as a PNG file at its own depth, 8-bit alpha pictures as
// white RGBA; false when the file cannot be written.
#ifndef TARNWICK_TOOLS_PNGWRITER_H
#define TARNWICK_TOOLS_PNGWRITER_H

#include <string>

class Image;

bool WritePng(const Image& image, const std::string& path);

#endif

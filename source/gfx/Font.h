// Text from TrueType-style fonts through FreeType: per (pixel size, style) the 128 ASCII glyphs
// are packed into one shared alpha atlas. GradientFont shades glyphs from top to bottom and
// ShadowFont adds a drop shadow, both through linear fog.
#ifndef TARNWICK_FONT_H
#define TARNWICK_FONT_H

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "gfx/OpenGl.h"

class Image;
class InputStream;
class Font;
class FontBitmapFactory;
class GlyphBatch;

enum FontStyle { kFontBold = 1, kFontItalic = 2, kFontUnderline = 4 };

// One atlas of the 128 ASCII glyphs at one size and style. Boxes are relative to the pen on the
// baseline, y downwards, inclusive; characters without a glyph have atlas position -1.
struct FontBitmap {
  static const int kChars = 128;
  int ref_count;
  Texture* texture;
  Image* image;
  int atlas_width, atlas_height;
  int atlas_x[kChars], atlas_y[kChars];
  int x1[kChars], y1[kChars], x2[kChars], y2[kChars];
  int advance[kChars];
  int descent, ascent;
  int underline_position, underline_height;

  // The character's texture coordinates: s1, t1, s2, t2.
  void GetTexCoords(int c, float* st) const;
};

class TextRenderer {
 public:
  int GetAscent() const;
  int GetDescent() const;
  int GetHeight() const { return GetAscent() + GetDescent() + 1; }
  // The advance, widened to the glyph's right edge for the last character and less the left
  // bearing for the first.
  int GetCharWidth(char c, bool is_first, bool is_last) const;
  int GetTextWidth(const std::string& text, bool first_flag, bool last_flag) const;
  // Draws the text with its top-left at window pixel (x, y); returns the number of characters.
  int Print(int x, int y, const std::string& text, const Color& color);
  // Texts printed between BeginRun and EndRun share one drawing state (fog and texturing are
  // turned on once) and their glyphs are gathered, reaching OpenGL in one draw per atlas when
  // DrawRun or EndRun hands them over: the same primitives with the same vertices as printing
  // each text alone. Nothing else may draw while a run is open.
  static void BeginRun();
  static void DrawRun();
  static void EndRun();
  // Gives back this reference to the font.
  void Release();

  const FontBitmap* GetBitmap() const { return bitmap_; }

 private:
  friend class Font;
  TextRenderer(Font* font, FontBitmap* bitmap, int size, int flags);
  ~TextRenderer() = default;

  int ref_count_;
  Font* font_;
  FontBitmap* bitmap_;
  int size_;
  int flags_;
};

class Font {
 public:
  // Null when the stream is invalid or the data are not a scalable face.
  static Font* Load(InputStream& stream);
  // Every renderer must have been released first.
  virtual ~Font();

  // Whether a font lives at `address`. Text names fonts by address, so an address read from
  // text is checked here before it is used as a font.
  static bool IsLive(const void* address);

  // Shared per (size, flags) by reference count; release each with ReleaseRenderer or Release.
  // A renderer released by its last holder is kept for reuse, the most recently released first,
  // as long as the atlases kept this way take at most kUnusedAtlasBytes.
  TextRenderer* GetRenderer(int size, int flags);
  void ReleaseRenderer(int size, int flags);
  static const int kUnusedAtlasBytes = 4 << 20;

  virtual int GetCharX1(const FontBitmap* bitmap, int c) const { return bitmap->x1[c]; }
  virtual int GetCharX2(const FontBitmap* bitmap, int c) const { return bitmap->x2[c]; }
  virtual int GetCharAdvance(const FontBitmap* bitmap, int c) const { return bitmap->advance[c]; }
  virtual int GetAscent(const FontBitmap* bitmap) const { return bitmap->ascent; }
  virtual int GetDescent(const FontBitmap* bitmap) const { return bitmap->descent; }
  // Adds the glyph with the pen at window pixel (x, y) on the baseline; z = 1 - b shows at
  // brightness b under the fog that Print sets.
  virtual void RenderChar(const FontBitmap* bitmap, int c, int x, int y, GlyphBatch& glyphs) const;
  // Draws at once, untextured, in the current colour.
  virtual void RenderUnderline(const FontBitmap* bitmap, int x, int y, int width) const;

 protected:
  Font(FontBitmapFactory* factory, bool owns_factory);
  static FontBitmapFactory* LoadFactory(InputStream& stream);

 private:
  // Deletes a renderer nobody holds and gives back its atlas.
  void Discard(TextRenderer* renderer);

  FontBitmapFactory* factory_;
  bool owns_factory_;
  std::map<std::pair<int, int>, TextRenderer*> renderers_;
  // Renderers nobody holds, most recently released first.
  std::vector<TextRenderer*> unused_;
};

class GradientFont : public Font {
 public:
  // Brightness runs from `top` at the top of the ascent through the middle stops (positions
  // strictly between -1 and 1, increasing; 0 is the baseline) to `bottom` below the descent.
  static GradientFont* Load(InputStream& stream, float top, float bottom, const std::vector<float>& mid_pos,
                            const std::vector<float>& mid_brightness);

  void RenderChar(const FontBitmap* bitmap, int c, int x, int y, GlyphBatch& glyphs) const override;
  void RenderUnderline(const FontBitmap* bitmap, int x, int y, int width) const override;

  // (row relative to the baseline, brightness) from y1 to y2 inclusive.
  std::vector<std::pair<int, float>> GetStops(const FontBitmap* bitmap, int y1, int y2) const;

 private:
  GradientFont(FontBitmapFactory* factory, float top, float bottom, const std::vector<float>& mid_pos,
               const std::vector<float>& mid_brightness);

  std::vector<float> positions_;
  std::vector<float> brightnesses_;
};

class ShadowFont : public Font {
 public:
  static ShadowFont* Load(InputStream& stream, float shadow_x_factor, float shadow_y_factor,
                          float shadow_brightness);

  int GetCharX1(const FontBitmap* bitmap, int c) const override;
  int GetCharX2(const FontBitmap* bitmap, int c) const override;
  int GetAscent(const FontBitmap* bitmap) const override;
  int GetDescent(const FontBitmap* bitmap) const override;
  void RenderChar(const FontBitmap* bitmap, int c, int x, int y, GlyphBatch& glyphs) const override;
  void RenderUnderline(const FontBitmap* bitmap, int x, int y, int width) const override;

 private:
  ShadowFont(FontBitmapFactory* factory, float shadow_x_factor, float shadow_y_factor, float shadow_brightness);
  // The shadow's offset in pixels, at least one each way.
  int GetDx(const FontBitmap* bitmap) const;
  int GetDy(const FontBitmap* bitmap) const;

  float shadow_x_factor_;
  float shadow_y_factor_;
  float shadow_brightness_;
};

// Where the glyphs of an atlas go: sizes are (width, rows) per character, (-1, -1) for none.
// The atlas starts at 64 x 64, doubles until everything fits, then drops the unused lower halves.
struct FontAtlasLayout {
  int width, height;
  std::vector<int> x, y;  // -1 for characters without a glyph
};
FontAtlasLayout LayOutFontAtlas(const std::vector<std::pair<int, int>>& sizes);

// Ends the shared FreeType library; the hub calls it when it goes.
void ShutDownFontLibrary();

#endif

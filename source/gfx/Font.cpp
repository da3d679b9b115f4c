// Fonts: FreeType faces, shared glyph atlases, text renderers and the gradient and shadow fonts.
#include "gfx/Font.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

#include "assets/Image.h"
#include "assets/InputStream.h"
#include "base/Base.h"

namespace {

// Turns font files into text on screen. A factory rasterises the 128 characters of a face at one
// size and style into an atlas, a TextRenderer measures and prints with that atlas, and the font
// classes decide how a glyph becomes quads. Glyphs gather in a batch inside one file-wide run
// state and are drawn at the latest when the run ends. Brightness travels as depth, which black
// linear fog turns into shade. Renderers have to be released before their font goes, and fonts
// have to go before ShutDownFontLibrary.
FT_Library gFontLibrary = 0;

const int kFontKeyMask = ~kFontUnderline;  // underline does not change glyphs

// Every font that exists. Never destroyed, so fonts may go at any point of the process's exit.
std::set<const void*>& LiveFonts() {
  static std::set<const void*>* fonts = new std::set<const void*>;
  return *fonts;
}

// A rasterised glyph before packing.
struct Glyph {
  // Stays false when FreeType fails to load or render the character. A space is present although
  // its bitmap is empty, because its advance still counts.
  bool present = false;
  int x1 = 0, y1 = 0, width = 0, rows = 0, advance = 0;
  std::vector<unsigned char> coverage;
};

}  // namespace

// One per font file: the bytes FreeType reads from, the face, and the atlases by (size, style).
class FontBitmapFactory {
 public:
  FontBitmapFactory(void* data, FT_Face face)
      : data_(data), face_(face) {}
  ~FontBitmapFactory() {
    ASSERT_AS(bitmaps_.empty(), "bm_map->size() == 0");
    // FreeType reads a memory face in place without copying it, so the buffer may be freed only
    // after the face is done.
    FT_Done_Face(face_);
    free(data_);
  }
  FontBitmap* GetBitmap(int size, int flags);
  void ReleaseBitmap(int size, int flags);

 private:
  FontBitmap* Build(int size, int flags);

  void* data_;
  FT_Face face_;
  std::map<std::pair<int, int>, FontBitmap*> bitmaps_;
};

void ShutDownFontLibrary() {
  if (gFontLibrary) FT_Done_FreeType(gFontLibrary);
  // Back to null, so that a later LoadFactory starts the library again.
  gFontLibrary = 0;
}

void FontBitmap::GetTexCoords(int c, float* st) const {
  st[0] = (float)atlas_x[c] / atlas_width;
  st[1] = (float)atlas_y[c] / atlas_height;
  // Boxes are inclusive, hence the + 1. A glyph 8 pixels wide at column 16 of a 64-pixel atlas
  // runs from s = 0.25 to 24 / 64 = 0.375.
  st[2] = (float)(atlas_x[c] + x2[c] - x1[c] + 1) / atlas_width;
  st[3] = (float)(atlas_y[c] + y2[c] - y1[c] + 1) / atlas_height;
}

FontBitmap* FontBitmapFactory::GetBitmap(int size, int flags) {
  // Dropping the underline bit makes an underlined renderer share the atlas of its plain twin:
  // flags 5 and flags 1 both give key 1, with one reference for each renderer.
  std::pair<int, int> key(size, flags & kFontKeyMask);
  auto found = bitmaps_.find(key);
  if (found != bitmaps_.end()) {
    found->second->ref_count++;
    return found->second;
  }
  // Build returns the atlas with a count of one, which is this caller's reference.
  FontBitmap* bitmap = Build(size, flags & kFontKeyMask);
  bitmaps_[key] = bitmap;
  return bitmap;
}

void FontBitmapFactory::ReleaseBitmap(int size, int flags) {
  std::pair<int, int> key(size, flags & kFontKeyMask);
  ASSERT_AS(bitmaps_.count(key) > 0, "bm_map->count(key) > 0");
  FontBitmap* bitmap = bitmaps_[key];
  if (--bitmap->ref_count > 0) return;
  delete bitmap->texture;
  delete bitmap->image;
  delete bitmap;
  bitmaps_.erase(key);
}

FontBitmap* FontBitmapFactory::Build(int size, int flags) {
  const int n = FontBitmap::kChars;
  // FreeType takes the size in 64ths of a point and reads a resolution of 0 as 72 dpi, where a
  // point is a pixel. Size 16 gives 1280 / 64 = 20 pixels to the em.
  FT_Set_Char_Size(face_, size * 80, size * 80, 0, 0);
  std::vector<Glyph> glyphs(n);
  for (int c = 0; c < n; c++) {
    Glyph& g = glyphs[c];
    // A nonzero result is an error and leaves the glyph absent. A character that the face lacks
    // maps to index 0, the missing-glyph shape, and so can still be present.
    if (FT_Load_Glyph(face_, FT_Get_Char_Index(face_, c), FT_LOAD_DEFAULT)) continue;
    FT_GlyphSlot slot = face_->glyph;
    if (flags & kFontItalic) {
      // The matrix is in 16.16 fixed point: 19660 / 65536 is about 0.3, so a point 10 pixels above
      // the baseline moves 3 to the right. The outline has to be sheared before it is rendered,
      // and the advance stays as it was.
      FT_Matrix shear = {65536, 19660, 0, 65536};
      if (slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_Outline_Transform(&slot->outline, &shear);
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL)) continue;
    g.present = true;
    g.x1 = slot->bitmap_left;
    // FreeType measures the top upwards from the baseline while boxes here count downwards: a top
    // of 12 becomes y1 = -12.
    g.y1 = -slot->bitmap_top;
    g.width = slot->bitmap.width;
    g.rows = slot->bitmap.rows;
    // The advance comes in 64ths of a pixel; 640 becomes 10.
    g.advance = (int)(slot->advance.x / 64);
    g.coverage.resize((size_t)g.width * g.rows);
    // Rows are copied one at a time because the pitch of the FreeType bitmap may differ from its
    // width, while coverage is packed without gaps.
    for (int y = 0; y < g.rows; y++)
      memcpy(&g.coverage[(size_t)y * g.width], slot->bitmap.buffer + (ptrdiff_t)y * slot->bitmap.pitch, g.width);
  }

  if (flags & kFontBold) {
    int tallest = 0;
    for (const Glyph& g : glyphs)
      if (g.present) tallest = std::max(tallest, (g.rows - 1) / 30);
    // One extra pixel of weight, plus one for each further 30 rows of the tallest glyph: 30 rows
    // give 1, 31 rows give 2. One value serves the whole atlas, so the strokes thicken evenly.
    int e = 1 + tallest;
    for (Glyph& g : glyphs) {
      if (!g.present) continue;
      int width = g.width + e;
      std::vector<unsigned char> smeared((size_t)width * g.rows);
      for (int y = 0; y < g.rows; y++) {
        const unsigned char* in = &g.coverage[(size_t)y * g.width];
        // A running sum over the last e + 1 input pixels smears the row to the right. With e = 1
        // the row 100, 200 becomes 100, 255, 200. Clamping happens on storing, so the sum itself
        // stays exact for the later subtractions.
        int sum = 0;
        for (int x = 0; x < width; x++) {
          if (x < g.width) sum += in[x];
          if (x > e) sum -= in[x - e - 1];
          smeared[(size_t)y * width + x] = (unsigned char)std::min(sum, 255);
        }
      }
      g.coverage.swap(smeared);
      g.width = width;
      // The glyph grew by e columns on the right, so the pen moves as much further and the gaps
      // between letters are kept.
      g.advance += e;
    }
  }

  // Absent glyphs keep the (-1, -1) mark, which the layout skips, leaving their atlas position at
  // -1.
  std::vector<std::pair<int, int>> sizes(n, {-1, -1});
  for (int c = 0; c < n; c++)
    if (glyphs[c].present) sizes[c] = {glyphs[c].width, glyphs[c].rows};
  FontAtlasLayout layout = LayOutFontAtlas(sizes);
  // The empty parentheses zero the members, and the ascent and descent maxima below start from
  // that zero.
  FontBitmap* bitmap = new FontBitmap();
  bitmap->ref_count = 1;
  bitmap->image = new Image(layout.width, layout.height, 8);
  for (int c = 0; c < n; c++) {
    bitmap->atlas_x[c] = layout.x[c];
    bitmap->atlas_y[c] = layout.y[c];
    // An absent glyph has no rows, so its position of -1 is never used to address a pixel.
    for (int row = 0; row < glyphs[c].rows; row++)
      memcpy(bitmap->image->GetPixel(layout.x[c], layout.y[c] + row), &glyphs[c].coverage[(size_t)row * glyphs[c].width],
             glyphs[c].width);
  }
  int width = layout.width, height = layout.height;
  bitmap->atlas_width = width;
  bitmap->atlas_height = height;

  for (int c = 0; c < n; c++) {
    const Glyph& g = glyphs[c];
    if (!g.present) {
      bitmap->x1[c] = bitmap->y1[c] = bitmap->x2[c] = bitmap->y2[c] = bitmap->advance[c] = 0;
      continue;
    }
    bitmap->x1[c] = g.x1;
    bitmap->y1[c] = g.y1;
    // The box is inclusive, so an empty glyph such as a space ends with x2 = x1 - 1.
    bitmap->x2[c] = g.x1 + g.width - 1;
    bitmap->y2[c] = g.y1 + g.rows - 1;
    bitmap->advance[c] = g.advance;
    bitmap->descent = std::max(bitmap->descent, bitmap->y2[c]);
    bitmap->ascent = std::max(bitmap->ascent, -bitmap->y1[c]);
  }
  bitmap->underline_position = bitmap->descent / 3;
  bitmap->underline_height = std::max(bitmap->descent / 2 - bitmap->descent / 3, 1);
  bitmap->texture = new Texture(bitmap->image, GL_LINEAR, GL_LINEAR);
  return bitmap;
}

FontAtlasLayout LayOutFontAtlas(const std::vector<std::pair<int, int>>& sizes) {
  FontAtlasLayout layout;
  layout.width = layout.height = 64;
  int count = (int)sizes.size();
  layout.x.assign(count, -1);
  layout.y.assign(count, -1);
  // Shelf packing in order: a glyph passing the right edge starts a shelf below the tallest of
  // the current one; a glyph that does not fit doubles the atlas and packing starts again.
  for (;;) {
    int x = 0, y = 0, shelf = 0;
    bool fits = true;
    for (int i = 0; i < count && fits; i++) {
      int w = sizes[i].first, h = sizes[i].second;
      if (w < 0) continue;
      // In a 64-pixel atlas, a 40 x 10 glyph goes to (0, 0) and a following 30 x 12 one would
      // reach column 70, so it moves to (0, 10). A glyph wider than the whole atlas also wraps,
      // then fails the width test below and forces a doubling.
      if (x + w > layout.width) {
        x = 0;
        y += shelf;
        shelf = 0;
      }
      fits = w <= layout.width && y + h <= layout.height;
      // Positions from an attempt that did not fit are overwritten by the next pass.
      layout.x[i] = x;
      layout.y[i] = y;
      x += w;
      shelf = std::max(shelf, h);
    }
    if (fits) {
      // Only the height can shrink afterwards, since the line breaks depend on the width. With 22
      // rows used, a height of 64 is halved to 32 and stays there, because 22 is more than 16.
      int used = y + shelf;
      while (layout.height > 4 && used <= layout.height / 2) layout.height /= 2;
      return layout;
    }
    layout.width *= 2;
    layout.height *= 2;
  }
}

TextRenderer::TextRenderer(Font* font, FontBitmap* bitmap, int size, int flags)
    : ref_count_(1), font_(font), bitmap_(bitmap), size_(size), flags_(flags) {}

int TextRenderer::GetAscent() const { return font_->GetAscent(bitmap_); }
int TextRenderer::GetDescent() const { return font_->GetDescent(bitmap_); }

int TextRenderer::GetCharWidth(char c, bool is_first, bool is_last) const {
  // Bytes above 127 have no glyph and take no room.
  if (c < 0) return 0;
  // With advance 8 and a box from 1 to 9, a last character measures max(8, 10) = 10, and one that
  // is also first loses its left bearing and measures 9, exactly the columns it covers.
  int w = font_->GetCharAdvance(bitmap_, c);
  if (is_last) w = std::max(w, font_->GetCharX2(bitmap_, c) + 1);
  if (is_first) w -= font_->GetCharX1(bitmap_, c);
  return w;
}

int TextRenderer::GetTextWidth(const std::string& text, bool first_flag, bool last_flag) const {
  // Passing false for a flag measures a piece that continues a longer line, where the plain
  // advance is wanted at that end. A byte above 127 at an end uses up the adjustment there and
  // adds nothing.
  int width = 0;
  for (size_t i = 0; i < text.size(); i++)
    width += GetCharWidth(text[i], i == 0 && first_flag, i + 1 == text.size() && last_flag);
  return width;
}

// Glyphs gathered for one draw: quads (plain and shadow fonts) or quad strips (the gradient
// font's bands), every vertex with its position and fog depth, texture coordinates and colour.
// Drawn in one call, they make the same primitives from the same vertices as drawing each glyph
// on its own.
class GlyphBatch {
 public:
  // Colour is stored with each vertex, so changing it does not force a draw and texts of several
  // colours can share one.
  void SetColor(const Color& color) { color_ = color; }
  // Starts a primitive; one of another mode first draws what the batch holds.
  void Begin(GLenum mode);
  void Vertex(float x, float y, float z, float s, float t);
  // The count is what was added since the matching Begin, which must have come first because its
  // start index is read back here.
  void End() { counts_.push_back((GLsizei)(vertices_.size() / kFloats) - firsts_.back()); }
  // Draws what was added since the last Draw, with the texturing and fog already set up.
  void Draw();

 private:
  static const int kFloats = 9;  // x, y, z, s, t, red, green, blue, alpha

  GLenum mode_ = GL_QUADS;
  Color color_;
  std::vector<float> vertices_;
  std::vector<GLint> firsts_;
  std::vector<GLsizei> counts_;
};

void GlyphBatch::Begin(GLenum mode) {
  if (mode != mode_) {
    // The gathered primitives have to be drawn under the old mode, so this comes before the
    // change. It also empties the vectors, so the start index below has to be taken afterwards.
    Draw();
    mode_ = mode;
  }
  // An index in vertices, not floats: after two quads the vector holds 72 floats and the next
  // primitive starts at 72 / 9 = 8.
  firsts_.push_back((GLint)(vertices_.size() / kFloats));
}

void GlyphBatch::Vertex(float x, float y, float z, float s, float t) {
  const float vertex[kFloats] = {x, y, z, s, t, color_.red, color_.green, color_.blue, color_.alpha};
  vertices_.insert(vertices_.end(), vertex, vertex + kFloats);
}

void GlyphBatch::Draw() {
  if (counts_.empty()) return;
  // The window keeps the vertex array enabled; texture coordinates and colours join it here.
  const GLsizei stride = kFloats * sizeof(float);
  // These pointers lead straight into the vector, which therefore must not change until the draw
  // call has returned.
  glVertexPointer(3, GL_FLOAT, stride, vertices_.data());
  glTexCoordPointer(2, GL_FLOAT, stride, vertices_.data() + 3);
  glColorPointer(4, GL_FLOAT, stride, vertices_.data() + 5);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glMultiDrawArrays(mode_, firsts_.data(), counts_.data(), (GLsizei)counts_.size());
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  // A colour array leaves the current colour undefined; a text leaves its own, as drawn alone.
  ::SetColor(color_);
  vertices_.clear();
  firsts_.clear();
  counts_.clear();
}

namespace {

// The state of the open run of texts. Turning fog and texturing on and off around every text
// made the driver validate its state and copy its setup for every draw: a few hundred texts
// cost more there than in drawing their pixels.
struct TextRun {
  bool open = false;
  bool drawing = false;  // fog and texturing on
  // Null makes the next Print bind its atlas, whatever was bound before.
  const Texture* texture = nullptr;  // bound for the gathered glyphs
  // The fog the run found, given back at its end.
  GLboolean fog_was_on = GL_FALSE;
  // Filled in only when fog was on at the start of the run.
  GLfloat fog_color[4], fog_start, fog_end;
  GLint fog_mode;
  GlyphBatch glyphs;
} gTextRun;

void StartDrawingText() {
  TextRun& run = gTextRun;
  // The caller's fog is saved once per run. Saving again at a second text would record the run's
  // own black fog in its place.
  if (run.drawing) return;
  run.fog_was_on = glIsEnabled(GL_FOG);
  if (run.fog_was_on) {
    glGetFloatv(GL_FOG_COLOR, run.fog_color);
    glGetFloatv(GL_FOG_START, &run.fog_start);
    glGetFloatv(GL_FOG_END, &run.fog_end);
    glGetIntegerv(GL_FOG_MODE, &run.fog_mode);
  }
  // Between start 0 and end 1, linear fog leaves 1 - z of the colour and fills the rest with
  // black: depth 0.25 shows at brightness 0.75, and depth 0 is unchanged.
  const GLfloat black[4] = {0, 0, 0, 1};
  glEnable(GL_FOG);
  glFogfv(GL_FOG_COLOR, black);
  glFogf(GL_FOG_START, 0);
  glFogf(GL_FOG_END, 1);
  glFogi(GL_FOG_MODE, GL_LINEAR);
  run.drawing = true;
}

}  // namespace

// No OpenGL state changes here. The first text that is not empty sets up the fog, so a run without
// text leaves it alone.
void TextRenderer::BeginRun() { gTextRun.open = true; }

void TextRenderer::DrawRun() { gTextRun.glyphs.Draw(); }

void TextRenderer::EndRun() {
  TextRun& run = gTextRun;
  // The last glyphs need the run's fog and texture, so they are drawn before either is turned off.
  run.glyphs.Draw();
  if (run.drawing) {
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_FOG);
    if (run.fog_was_on) {
      glFogfv(GL_FOG_COLOR, run.fog_color);
      glFogf(GL_FOG_START, run.fog_start);
      glFogf(GL_FOG_END, run.fog_end);
      glFogi(GL_FOG_MODE, run.fog_mode);
    }
  }
  run.drawing = false;
  run.texture = nullptr;
  run.open = false;
}

int TextRenderer::Print(int x, int y, const std::string& text, const Color& color) {
  // Leaving here protects the reads of text[0] below and keeps an empty text from starting the
  // fog.
  if (text.empty()) return 0;
  TextRun& run = gTextRun;
  // Outside a run, the text opens one of its own and closes it at the end.
  bool alone = !run.open;
  if (alone) BeginRun();
  StartDrawingText();

  // Taking off the first glyph's left bearing puts its ink exactly at x: for x = 100 and a bearing
  // of 2 the pen starts at 98. GetCharWidth subtracts the same amount for a first character.
  int pen_x = x - (text[0] >= 0 ? font_->GetCharX1(bitmap_, text[0]) : 0);
  int pen_y = y + GetAscent();
  if (flags_ & kFontUnderline) {
    // The underline is drawn at once, so glyphs gathered earlier go out first to keep the painting
    // order. Texturing is then off, and clearing run.texture makes the test below bind the atlas
    // again.
    run.glyphs.Draw();
    SetColor(color);
    glDisable(GL_TEXTURE_2D);
    font_->RenderUnderline(bitmap_, pen_x, pen_y, GetTextWidth(text, true, true));
    run.texture = nullptr;
  }
  if (run.texture != bitmap_->texture) {
    // Glyphs already gathered belong to the previous atlas and have to be drawn while it is still
    // bound.
    run.glyphs.Draw();
    BindTexture(bitmap_->texture);
    run.texture = bitmap_->texture;
  }
  run.glyphs.SetColor(color);
  for (char c : text) {
    if (c < 0) continue;
    if (bitmap_->atlas_x[(int)c] >= 0) font_->RenderChar(bitmap_, c, pen_x, pen_y, run.glyphs);
    pen_x += font_->GetCharAdvance(bitmap_, c);
  }
  if (alone) EndRun();
  // Counts the bytes of the text, including those skipped above.
  return (int)text.size();
}

void TextRenderer::Release() { font_->ReleaseRenderer(size_, flags_); }

Font::Font(FontBitmapFactory* factory, bool owns_factory)
    : factory_(factory), owns_factory_(owns_factory) {
  LiveFonts().insert(this);
}

Font::~Font() {
  LiveFonts().erase(this);
  // Discard hands atlases back to the factory, so it has to run before the factory is deleted,
  // whose destructor asserts that none are left.
  for (TextRenderer* renderer : unused_) Discard(renderer);
  unused_.clear();
  if (owns_factory_) delete factory_;
  ASSERT_AS(renderers_.empty(), "rend_map->size() == 0");
}

// The address is compared and not followed, so it may be stale. A new font that happens to occupy
// an old address also answers true.
bool Font::IsLive(const void* address) { return LiveFonts().count(address) > 0; }

FontBitmapFactory* Font::LoadFactory(InputStream& stream) {
  if (!stream.IsValid()) return 0;
  if (!gFontLibrary && FT_Init_FreeType(&gFontLibrary)) {
    gFontLibrary = 0;
    return 0;
  }
  int size;
  // The buffer belongs to this function until the factory takes it over, so the failure paths
  // below free it.
  void* data = ReadAllData(stream, &size);
  if (!data) return 0;
  FT_Face face;
  if (FT_New_Memory_Face(gFontLibrary, (const FT_Byte*)data, size, 0, &face)) {
    free(data);
    return 0;
  }
  // Build asks for arbitrary sizes, which a face with fixed bitmaps alone could not supply.
  if (!FT_IS_SCALABLE(face)) {
    FT_Done_Face(face);
    free(data);
    return 0;
  }
  return new FontBitmapFactory(data, face);
}

Font* Font::Load(InputStream& stream) {
  FontBitmapFactory* factory = LoadFactory(stream);
  return factory ? new Font(factory, true) : 0;
}

TextRenderer* Font::GetRenderer(int size, int flags) {
  std::pair<int, int> key(size, flags);
  auto found = renderers_.find(key);
  if (found != renderers_.end()) {
    found->second->ref_count_++;
    return found->second;
  }
  auto unused = std::find_if(unused_.begin(), unused_.end(),
                             [&](const TextRenderer* r) { return r->size_ == size && r->flags_ == flags; });
  TextRenderer* renderer;
  if (unused != unused_.end()) {
    renderer = *unused;
    // A renderer is either in the map with holders or in this list without any. It kept its atlas
    // reference while unused, so reviving it needs no call to the factory.
    unused_.erase(unused);
    renderer->ref_count_ = 1;
  } else {
    renderer = new TextRenderer(this, factory_->GetBitmap(size, flags), size, flags);
  }
  renderers_[key] = renderer;
  return renderer;
}

// Scripts that make and drop text every frame often leave no holder of a size between two
// frames; without the renderers kept here every such frame would rasterise and upload the whole
// atlas again.
void Font::ReleaseRenderer(int size, int flags) {
  std::pair<int, int> key(size, flags);
  ASSERT_AS(renderers_.count(key) > 0, "rend_map->count(key) > 0");
  TextRenderer* renderer = renderers_[key];
  if (--renderer->ref_count_ > 0) return;
  renderers_.erase(key);
  unused_.insert(unused_.begin(), renderer);
  size_t kept = 0;
  long bytes = 0;
  // The limit is 4194304 bytes at one per pixel. Four atlases of 1024 x 1024 fill it exactly; a
  // fifth breaks off the count, and it and the older ones are discarded. Renderers sharing an
  // atlas count it once each, and a single atlas above the limit is not kept at all.
  for (; kept < unused_.size(); kept++) {
    const FontBitmap* bitmap = unused_[kept]->bitmap_;
    bytes += (long)bitmap->atlas_width * bitmap->atlas_height;
    if (bytes > kUnusedAtlasBytes) break;
  }
  for (size_t i = kept; i < unused_.size(); i++) Discard(unused_[i]);
  unused_.resize(kept);
}

void Font::Discard(TextRenderer* renderer) {
  // Copied first, because the atlas key is still needed after the renderer is deleted.
  int size = renderer->size_, flags = renderer->flags_;
  delete renderer;
  factory_->ReleaseBitmap(size, flags);
}

namespace {

// The glyph's quad from (x1, y1) to (x2 + 1, y2 + 1), shifted, at depth z.
void GlyphQuad(const FontBitmap* bitmap, int c, int dx, int dy, float z, GlyphBatch& glyphs) {
  float st[4];
  bitmap->GetTexCoords(c, st);
  float left = (float)(bitmap->x1[c] + dx), right = (float)(bitmap->x2[c] + 1 + dx);
  float top = (float)(bitmap->y1[c] + dy), bottom = (float)(bitmap->y2[c] + 1 + dy);
  glyphs.Begin(GL_QUADS);
  glyphs.Vertex(left, top, z, st[0], st[1]);
  glyphs.Vertex(right, top, z, st[2], st[1]);
  glyphs.Vertex(right, bottom, z, st[2], st[3]);
  glyphs.Vertex(left, bottom, z, st[0], st[3]);
  glyphs.End();
}

void UnderlineQuad(const FontBitmap* bitmap, int x, int y, int width, float z) {
  float top = (float)(y + bitmap->underline_position);
  float bottom = top + bitmap->underline_height;
  glBegin(GL_QUADS);
  glVertex3f((float)x, top, z);
  glVertex3f((float)(x + width), top, z);
  glVertex3f((float)(x + width), bottom, z);
  glVertex3f((float)x, bottom, z);
  glEnd();
}

}  // namespace

void Font::RenderChar(const FontBitmap* bitmap, int c, int x, int y, GlyphBatch& glyphs) const {
  GlyphQuad(bitmap, c, x, y, 0, glyphs);
}

void Font::RenderUnderline(const FontBitmap* bitmap, int x, int y, int width) const {
  FillRectangle(x, y + bitmap->underline_position, x + width - 1,
                y + bitmap->underline_position + bitmap->underline_height - 1);
}

GradientFont::GradientFont(FontBitmapFactory* factory, float top, float bottom, const std::vector<float>& mid_pos,
                           const std::vector<float>& mid_brightness)
    : Font(factory, true) {
  ASSERT(mid_pos.size() == mid_brightness.size());
  // Outer stops at -1 and 1 enclose the middle ones, so the gradient spans the full ascent and
  // descent.
  positions_.push_back(-1);
  brightnesses_.push_back(top);
  for (size_t i = 0; i < mid_pos.size(); i++) {
    ASSERT(mid_pos[i] > positions_.back() && mid_pos[i] < 1);
    positions_.push_back(mid_pos[i]);
    brightnesses_.push_back(mid_brightness[i]);
  }
  positions_.push_back(1);
  brightnesses_.push_back(bottom);
}

GradientFont* GradientFont::Load(InputStream& stream, float top, float bottom, const std::vector<float>& mid_pos,
                                 const std::vector<float>& mid_brightness) {
  FontBitmapFactory* factory = LoadFactory(stream);
  return factory ? new GradientFont(factory, top, bottom, mid_pos, mid_brightness) : 0;
}

std::vector<std::pair<int, float>> GradientFont::GetStops(const FontBitmap* bitmap, int y1, int y2) const {
  std::vector<std::pair<int, float>> stops;
  // Negative positions scale with the ascent and the others with the descent: at ascent 10 and
  // descent 4, -0.5 is row -5 and 0.5 is row 2.
  auto row = [&](size_t k) {
    float p = positions_[k];
    return (int)(p < 0 ? p * bitmap->ascent : p * bitmap->descent);
  };
  auto between = [&](size_t k, int y) {
    // Two stops may round to the same row; taking the later brightness avoids a division by zero.
    if (k == 0 || row(k) == row(k - 1)) return brightnesses_[k];
    float f = (float)(y - row(k - 1)) / (row(k) - row(k - 1));
    return brightnesses_[k - 1] + (brightnesses_[k] - brightnesses_[k - 1]) * f;
  };
  for (size_t k = 0; k < positions_.size(); k++) {
    int y = row(k);
    // The first stop past y1 opens the list with a value interpolated at y1. For rows -10 to 4
    // shading from 1 to 0.5, a glyph from -3 to 4 starts at (-3, 0.75) and ends at (4, 0.5).
    if (y > y1 && stops.empty()) stops.push_back({y1, between(k, y1)});
    if (y > y2) {
      stops.push_back({y2, between(k, y2)});
      return stops;
    }
    if (y >= y1) stops.push_back({y, brightnesses_[k]});
  }
  return stops;
}

void GradientFont::RenderChar(const FontBitmap* bitmap, int c, int x, int y, GlyphBatch& glyphs) const {
  int y1 = bitmap->y1[c], y2 = bitmap->y2[c];
  float st[4];
  bitmap->GetTexCoords(c, st);
  std::vector<std::pair<int, float>> stops = GetStops(bitmap, y1, y2);
  glyphs.Begin(GL_QUAD_STRIP);
  for (size_t k = 0; k < stops.size(); k++) {
    // The first stop lies on the top edge of its row and later ones on the bottom edge, so the
    // strip covers the last row too: stops -3 and 4 with the baseline at 100 span 97 to 105.
    float row = (float)(y + stops[k].first + (k ? 1 : 0)), z = 1 - stops[k].second;
    // The texture row follows the stop's share of the glyph's height; a glyph one row high would
    // divide by zero.
    float t = y2 == y1 ? st[1] : st[1] + (st[3] - st[1]) * (stops[k].first - y1) / (y2 - y1);
    glyphs.Vertex((float)(x + bitmap->x1[c]), row, z, st[0], t);
    glyphs.Vertex((float)(x + bitmap->x2[c] + 1), row, z, st[2], t);
  }
  glyphs.End();
}

void GradientFont::RenderUnderline(const FontBitmap* bitmap, int x, int y, int width) const {
  int top = bitmap->underline_position;
  std::vector<std::pair<int, float>> stops = GetStops(bitmap, top, top + bitmap->underline_height - 1);
  glBegin(GL_QUAD_STRIP);
  for (size_t k = 0; k < stops.size(); k++) {
    float row = (float)(y + stops[k].first + (k ? 1 : 0)), z = 1 - stops[k].second;
    glVertex3f((float)x, row, z);
    glVertex3f((float)(x + width), row, z);
  }
  glEnd();
}

ShadowFont::ShadowFont(FontBitmapFactory* factory, float shadow_x_factor, float shadow_y_factor,
                       float shadow_brightness)
    : Font(factory, true),
      shadow_x_factor_(shadow_x_factor),
      shadow_y_factor_(shadow_y_factor),
      shadow_brightness_(shadow_brightness) {}

ShadowFont* ShadowFont::Load(InputStream& stream, float shadow_x_factor, float shadow_y_factor,
                             float shadow_brightness) {
  FontBitmapFactory* factory = LoadFactory(stream);
  return factory ? new ShadowFont(factory, shadow_x_factor, shadow_y_factor, shadow_brightness) : 0;
}

namespace {

int ShadowOffset(int ascent, float factor) {
  // Rounds away from zero by up to a pixel, so the shadow shows even at small sizes: ascent 20
  // with factor 0.125 gives 3, with -0.125 gives -3, and a factor of 0 gives 1.
  float product = ascent * factor;
  return product >= 0 ? (int)(product + 1) : (int)(product - 1);
}

}  // namespace

int ShadowFont::GetDx(const FontBitmap* bitmap) const { return ShadowOffset(bitmap->ascent, shadow_x_factor_); }
int ShadowFont::GetDy(const FontBitmap* bitmap) const { return ShadowOffset(bitmap->ascent, shadow_y_factor_); }
// A shadow falling to the left widens the box on that side and one to the right moves X2 instead,
// so measured text and the starting pen position make room for it. The advance between characters
// is not widened.
int ShadowFont::GetCharX1(const FontBitmap* bitmap, int c) const { return bitmap->x1[c] + std::min(GetDx(bitmap), 0); }
int ShadowFont::GetCharX2(const FontBitmap* bitmap, int c) const { return bitmap->x2[c] + std::max(GetDx(bitmap), 0); }
int ShadowFont::GetAscent(const FontBitmap* bitmap) const { return bitmap->ascent + std::max(-GetDy(bitmap), 0); }
int ShadowFont::GetDescent(const FontBitmap* bitmap) const { return bitmap->descent + std::max(GetDy(bitmap), 0); }

void ShadowFont::RenderChar(const FontBitmap* bitmap, int c, int x, int y, GlyphBatch& glyphs) const {
  // The shadow goes into the batch first, so the glyph is painted over it. A brightness of 0.25
  // becomes depth 0.75 in the fog.
  GlyphQuad(bitmap, c, x + GetDx(bitmap), y + GetDy(bitmap), 1 - shadow_brightness_, glyphs);
  GlyphQuad(bitmap, c, x, y, 0, glyphs);
}

void ShadowFont::RenderUnderline(const FontBitmap* bitmap, int x, int y, int width) const {
  UnderlineQuad(bitmap, x + GetDx(bitmap), y + GetDy(bitmap), width, 1 - shadow_brightness_);
  UnderlineQuad(bitmap, x, y, width, 0);
}

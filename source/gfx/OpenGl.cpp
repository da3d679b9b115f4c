// Colours, textures, display lists, the context-loss registry, the frame fence and the drawing
// routines.
#include "gfx/OpenGl.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "assets/Image.h"
#include "assets/InputStream.h"
#include "base/Base.h"
#include "platform/Os.h"

const Color kWhite(1, 1, 1), kBlack(0, 0, 0), kRed(1, 0, 0), kGreen(0, 1, 0), kBlue(0, 0, 1), kYellow(1, 1, 0),
    kMagenta(1, 0, 1), kCyan(0, 1, 1);

namespace {

// Never destroyed: the window releases its context during exit, after static objects are gone.
std::list<Texture*>& Textures() {
  static std::list<Texture*>* textures = new std::list<Texture*>;
  return *textures;
}
std::list<DisplayList*>& Lists() {
  static std::list<DisplayList*>* lists = new std::list<DisplayList*>;
  return *lists;
}
std::list<DisplayLists*>& Blocks() {
  static std::list<DisplayLists*>* blocks = new std::list<DisplayLists*>;
  return *blocks;
}

// Whether the window's OpenGL context exists: new textures upload at once only then.
bool gHasContext = false;

}  // namespace

Texture::Texture(Image* image, int mag_filter, int min_filter)
    : gl_id_(0),
      image_(image),
      owns_image_(false),
      mag_filter_(mag_filter),
      min_filter_(min_filter),
      is_opaque_(false) {
  ASSERT(image != 0);
  registry_id_ = Textures().insert(Textures().end(), this);
  if (gHasContext) GlInit();
}

Texture::~Texture() {
  GlShutDown();
  Textures().erase(registry_id_);
  if (owns_image_) delete image_;
}

Texture* Texture::Load(InputStream& stream, int mag_filter, int min_filter) {
  Image* image = Image::Load(stream);
  if (!image) return 0;
  Texture* texture = new Texture(image, mag_filter, min_filter);
  texture->owns_image_ = true;
  return texture;
}

Texture* Texture::LoadColorKeyed(InputStream& stream, const Color& key, int tolerance, int mag_filter,
                                 int min_filter) {
  Image* image = ::LoadColorKeyed(stream, key.red, key.green, key.blue, tolerance);
  if (!image) return 0;
  Texture* texture = new Texture(image, mag_filter, min_filter);
  texture->owns_image_ = true;
  return texture;
}

int Texture::GetWidth() const { return image_->GetWidth(); }
int Texture::GetHeight() const { return image_->GetHeight(); }
int Texture::GetInternalWidth() const { return image_->GetInternalWidth(); }
int Texture::GetInternalHeight() const { return image_->GetInternalHeight(); }

namespace {

// Whether no pixel of the picture (its padding aside) has an alpha below 255.
bool IsOpaquePicture(const Image& image) {
  int bytes = image.GetBpp() / 8;
  if (bytes == 3) return true;
  for (int y = 0; y < image.GetHeight(); y++) {
    const unsigned char* alpha = image.GetPixel(0, y) + bytes - 1;
    for (int x = 0; x < image.GetWidth(); x++, alpha += bytes)
      if (*alpha != 255) return false;
  }
  return true;
}

}  // namespace

void Texture::GlInit() {
  ASSERT(gl_id_ == 0);
  is_opaque_ = IsOpaquePicture(*image_);
  GLenum format = image_->GetBpp() == 8    ? GL_ALPHA
                  : image_->GetBpp() == 16 ? GL_LUMINANCE_ALPHA
                  : image_->GetBpp() == 24 ? GL_RGB
                                           : GL_RGBA;
  glEnable(GL_TEXTURE_2D);
  glGenTextures(1, &gl_id_);
  glBindTexture(GL_TEXTURE_2D, gl_id_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag_filter_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter_);
  int width = image_->GetInternalWidth(), height = image_->GetInternalHeight();
  // An image's rows are packed tight, and so are the smaller levels GLU makes of it: a row of a
  // narrow picture of one to three bytes a pixel is no whole number of words.
  GLint alignment;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Filters that never sample smaller levels show the same picture from the base level alone.
  if (min_filter_ == GL_NEAREST || min_filter_ == GL_LINEAR)
    glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, format, GL_UNSIGNED_BYTE, image_->GetPixels());
  else
    gluBuild2DMipmaps(GL_TEXTURE_2D, format, width, height, format, GL_UNSIGNED_BYTE, image_->GetPixels());
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  glDisable(GL_TEXTURE_2D);
}

void Texture::GlShutDown() {
  if (gl_id_) glDeleteTextures(1, &gl_id_);
  gl_id_ = 0;
}

DisplayList::DisplayList() : gl_id_(0) { registry_id_ = Lists().insert(Lists().end(), this); }

DisplayList::~DisplayList() {
  GlShutDown();
  Lists().erase(registry_id_);
}

void DisplayList::Call() {
  if (gl_id_) {
    glCallList(gl_id_);
    return;
  }
  gl_id_ = glGenLists(1);
  glNewList(gl_id_, GL_COMPILE_AND_EXECUTE);
  Compile();
  glEndList();
}

void DisplayList::GlShutDown() {
  if (gl_id_) glDeleteLists(gl_id_, 1);
  gl_id_ = 0;
}

DisplayLists::DisplayLists(int count) : count_(count), gl_base_(0) {
  registry_id_ = Blocks().insert(Blocks().end(), this);
}

DisplayLists::~DisplayLists() {
  GlShutDown();
  Blocks().erase(registry_id_);
}

void DisplayLists::Call(int count, unsigned int type, const void* lists) {
  if (!gl_base_) {
    gl_base_ = glGenLists(count_);
    for (int i = 0; i < count_; i++) {
      glNewList(gl_base_ + i, GL_COMPILE);
      Compile(i);
      glEndList();
    }
  }
  glListBase(gl_base_);
  glCallLists(count, type, lists);
}

void DisplayLists::GlShutDown() {
  if (gl_base_) glDeleteLists(gl_base_, count_);
  gl_base_ = 0;
}

void GlInitAllTextures() {
  gHasContext = true;
  for (Texture* texture : Textures()) texture->GlInit();
}

void GlShutDownAll() {
  gHasContext = false;
  for (Texture* texture : Textures()) texture->GlShutDown();
  for (DisplayList* list : Lists()) list->GlShutDown();
  for (DisplayLists* block : Blocks()) block->GlShutDown();
}

namespace {

bool ContextHasFences() {
  const char* version = (const char*)glGetString(GL_VERSION);
  int major = 0, minor = 0;
  if (version && sscanf(version, "%d.%d", &major, &minor) == 2 && (major > 3 || (major == 3 && minor >= 2)))
    return true;
  const char* extensions = (const char*)glGetString(GL_EXTENSIONS);
  if (!extensions) return false;
  // A whole word of the space-separated list, not the start of a longer name.
  const char* name = "GL_ARB_sync";
  size_t length = strlen(name);
  for (const char* at = strstr(extensions, name); at; at = strstr(at + 1, name))
    if ((at == extensions || at[-1] == ' ') && (at[length] == ' ' || at[length] == 0)) return true;
  return false;
}

}  // namespace

void FrameFence::GlInit() {
  bool has_fences = ContextHasFences();
  fence_sync_ = has_fences ? Os::GetGlFunction("glFenceSync") : nullptr;
  client_wait_sync_ = has_fences ? Os::GetGlFunction("glClientWaitSync") : nullptr;
  delete_sync_ = has_fences ? Os::GetGlFunction("glDeleteSync") : nullptr;
  if (!client_wait_sync_ || !delete_sync_) fence_sync_ = nullptr;
}

void FrameFence::GlShutDown() {
  if (pending_) ((PFNGLDELETESYNCPROC)delete_sync_)((GLsync)pending_);
  pending_ = nullptr;
  fence_sync_ = nullptr;
}

void FrameFence::Pass() {
  if (!fence_sync_) return;
  GLsync fence = ((PFNGLFENCESYNCPROC)fence_sync_)(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  if (pending_) {
    // The frame after the pending fence was flushed, so the wait needs no flush of its own; a
    // driver stuck for a second does not hold the game's step for longer.
    ((PFNGLCLIENTWAITSYNCPROC)client_wait_sync_)((GLsync)pending_, 0, 1000000000);
    ((PFNGLDELETESYNCPROC)delete_sync_)((GLsync)pending_);
  }
  pending_ = fence;
}

void SetColor(const Color& color) { glColor4fv(color.GetData()); }

void BindTexture(const Texture* texture) {
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture->GetGlId());
}

void DrawLine(int x1, int y1, int x2, int y2) {
  glBegin(GL_LINES);
  glVertex2f(x1 + 0.5f, y1 + 0.5f);
  glVertex2f(x2 + 0.5f, y2 + 0.5f);
  glEnd();
  // Line rasterisation may leave out the last pixel; the points light both ends.
  glBegin(GL_POINTS);
  glVertex2f(x1 + 0.5f, y1 + 0.5f);
  glVertex2f(x2 + 0.5f, y2 + 0.5f);
  glEnd();
}

void DrawRectangle(int x1, int y1, int x2, int y2) {
  glBegin(GL_LINE_LOOP);
  glVertex2f(x1 + 0.5f, y1 + 0.5f);
  glVertex2f(x2 + 0.5f, y1 + 0.5f);
  glVertex2f(x2 + 0.5f, y2 + 0.5f);
  glVertex2f(x1 + 0.5f, y2 + 0.5f);
  glEnd();
}

void DrawRectangle(int x1, int y1, int x2, int y2, const Color& color) {
  SetColor(color);
  DrawRectangle(x1, y1, x2, y2);
}

namespace {

// The quad of FillRectangle: corners in clockwise order (the window's front faces) from the
// top-left one, as x, y and the indices into st = {s1, t1, s2, t2} of their texture coordinates.
struct Corners {
  Corners(int x1, int y1, int x2, int y2)
      : left((float)std::min(x1, x2)),
        right((float)std::max(x1, x2) + 1),
        top((float)std::min(y1, y2)),
        bottom((float)std::max(y1, y2) + 1) {}
  float X(int i) const { return i == 0 || i == 3 ? left : right; }
  float Y(int i) const { return i < 2 ? top : bottom; }
  static int S(int i) { return i == 0 || i == 3 ? 0 : 2; }
  static int T(int i) { return i < 2 ? 1 : 3; }

  float left, right, top, bottom;
};

// With optional texture coordinates at the corners.
void Quad(int x1, int y1, int x2, int y2, const float* st) {
  Corners corners(x1, y1, x2, y2);
  glBegin(GL_QUADS);
  for (int i = 0; i < 4; ++i) {
    if (st) glTexCoord2f(st[Corners::S(i)], st[Corners::T(i)]);
    glVertex2f(corners.X(i), corners.Y(i));
  }
  glEnd();
}

}  // namespace

void FillRectangle(int x1, int y1, int x2, int y2) { Quad(x1, y1, x2, y2, 0); }

void FillRectangle(int x1, int y1, int x2, int y2, const Color& color) {
  SetColor(color);
  FillRectangle(x1, y1, x2, y2);
}

void RenderTexture(int x1, int y1, int x2, int y2, float s1, float t1, float s2, float t2, bool clamp,
                   const Texture* texture, const Color& color) {
  SetColor(color);
  BindTexture(texture);
  if (clamp) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  }
  const float st[4] = {s1, t1, s2, t2};
  Quad(x1, y1, x2, y2, st);
  if (clamp) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  }
  glDisable(GL_TEXTURE_2D);
}

void QuadBatch::Add(int x1, int y1, int x2, int y2, float s1, float t1, float s2, float t2) {
  Corners corners(x1, y1, x2, y2);
  const float st[4] = {s1, t1, s2, t2};
  for (int i = 0; i < 4; ++i) {
    const float vertex[4] = {corners.X(i), corners.Y(i), st[Corners::S(i)], st[Corners::T(i)]};
    vertices_.insert(vertices_.end(), vertex, vertex + 4);
  }
}

int QuadBatch::Draw() {
  int quads = GetSize();
  if (quads == 0) return 0;
  // The window keeps the vertex array enabled; the texture coordinates join it for this draw.
  const GLsizei stride = 4 * sizeof(float);
  glVertexPointer(2, GL_FLOAT, stride, vertices_.data());
  glTexCoordPointer(2, GL_FLOAT, stride, vertices_.data() + 2);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glDrawArrays(GL_QUADS, 0, 4 * quads);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  vertices_.clear();
  return quads;
}

void RenderTexture(int x1, int y1, int x2, int y2, const Texture* texture, const Color& color) {
  RenderTexture(x1, y1, x2, y2, 0, 0, (float)texture->GetWidth() / texture->GetInternalWidth(),
                (float)texture->GetHeight() / texture->GetInternalHeight(), true, texture, color);
}

void RenderTiledTexture(int x1, int y1, int x2, int y2, const Texture* texture, const Color& color) {
  RenderTexture(x1, y1, x2, y2, 0, 0, (float)(x2 - x1 + 1) / texture->GetWidth(),
                (float)(y2 - y1 + 1) / texture->GetHeight(), false, texture, color);
}

void ReadFrameBuffer(Image* image, int x, int y) {
  ASSERT(image->GetBpp() == 24);
  int width = image->GetWidth(), height = image->GetHeight();
  GLint alignment, row_length;
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  glGetIntegerv(GL_PACK_ROW_LENGTH, &row_length);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, image->GetInternalWidth());
  glReadBuffer(GL_BACK);
  glReadPixels(x, y, width, height, GL_RGB, GL_UNSIGNED_BYTE, image->GetPixels());
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);
  glPixelStorei(GL_PACK_ROW_LENGTH, row_length);
  // OpenGL's rows go bottom to top.
  std::vector<unsigned char> row(width * 3);
  for (int y = 0; y < height / 2; y++) {
    unsigned char* top = image->GetPixel(0, y);
    unsigned char* bottom = image->GetPixel(0, height - 1 - y);
    std::copy(top, top + row.size(), row.begin());
    std::copy(bottom, bottom + row.size(), top);
    std::copy(row.begin(), row.end(), bottom);
  }
}

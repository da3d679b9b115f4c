// Colours, textures made from images, display lists compiled once and replayed, the registry
// that lets all of them outlive the window's OpenGL context, the fence that keeps the game a
// frame ahead of the driver at most, and the small drawing routines every frame uses.
// Coordinates are inclusive window pixels with the origin at the top-left.
#ifndef TARNWICK_OPENGL_H
#define TARNWICK_OPENGL_H

#include <list>
#include <vector>

class Image;
class InputStream;

struct Color {
  constexpr Color() : red(0), green(0), blue(0), alpha(1) {}
  constexpr Color(float r, float g, float b, float a = 1) : red(r), green(g), blue(b), alpha(a) {}
  // The four floats in order, as OpenGL takes them.
  const float* GetData() const { return &red; }

  float red, green, blue, alpha;
};

extern const Color kWhite, kBlack, kRed, kGreen, kBlue, kYellow, kMagenta, kCyan;

class Texture {
 public:
  // Does not take the image; uploads at once when the window has a context, else at its Create.
  Texture(Image* image, int mag_filter, int min_filter);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
  // Null when the data do not decode; the texture owns the image it loaded.
  static Texture* Load(InputStream& stream, int mag_filter, int min_filter);
  static Texture* LoadColorKeyed(InputStream& stream, const Color& key, int tolerance, int mag_filter,
                                 int min_filter);

  unsigned int GetGlId() const { return gl_id_; }
  Image* GetImage() const { return image_; }
  int GetWidth() const;
  int GetHeight() const;
  int GetInternalWidth() const;
  int GetInternalHeight() const;
  // Whether every pixel of the picture was fully opaque when it was last uploaded, so that
  // nearest sampling anywhere on it gives alpha 1.
  bool IsOpaque() const { return is_opaque_; }

  void GlInit();
  void GlShutDown();

 private:
  unsigned int gl_id_;
  Image* image_;
  bool owns_image_;
  int mag_filter_;
  int min_filter_;
  bool is_opaque_;
  std::list<Texture*>::iterator registry_id_;
};

// Records what Compile draws on its first Call and replays it afterwards.
class DisplayList {
 public:
  DisplayList();
  virtual ~DisplayList();
  void Call();
  void GlShutDown();

 protected:
  virtual void Compile() = 0;

 private:
  unsigned int gl_id_;
  std::list<DisplayList*>::iterator registry_id_;
};

// A block of `count` consecutive lists, list i recorded by Compile(i) on the first Call.
class DisplayLists {
 public:
  explicit DisplayLists(int count);
  virtual ~DisplayLists();
  // Calls the given list numbers (OpenGL's call-lists with this block as the list base).
  void Call(int count, unsigned int type, const void* lists);
  void GlShutDown();

 protected:
  virtual void Compile(int i) = 0;

 private:
  int count_;
  unsigned int gl_base_;
  std::list<DisplayLists*>::iterator registry_id_;
};

// The window's side of the registry: after a new context exists, every texture is uploaded
// again; before a context goes, every texture and display list releases its OpenGL names.
// Between the two, textures made are uploaded at once.
void GlInitAllTextures();
void GlShutDownAll();

// Keeps the game at most one frame ahead of the driver. Neither a swap without vertical sync nor
// one of an off-screen surface waits for the driver, so a software rasteriser slower than the
// game queues frame after frame; once its queue is full it makes each new batch wait for a
// given old one, and building the next frame no longer overlaps drawing this one. A context
// without fences (before OpenGL 3.2 and without ARB_sync) is left as it was.
class FrameFence {
 public:
  FrameFence() : pending_(nullptr), fence_sync_(nullptr), client_wait_sync_(nullptr), delete_sync_(nullptr) {}
  // After a context is made current.
  void GlInit();
  // Before the context goes: forgets the frame without waiting.
  void GlShutDown();
  // After a frame's last drawing was flushed: waits until the frame before it has been drawn.
  void Pass();

 private:
  void* pending_;
  void* fence_sync_;
  void* client_wait_sync_;
  void* delete_sync_;
};

void SetColor(const Color& color);
void BindTexture(const Texture* texture);
void DrawLine(int x1, int y1, int x2, int y2);
void DrawRectangle(int x1, int y1, int x2, int y2);
void DrawRectangle(int x1, int y1, int x2, int y2, const Color& color);
// Covers min..max of the two corners in both directions, whichever corner comes first.
void FillRectangle(int x1, int y1, int x2, int y2);
void FillRectangle(int x1, int y1, int x2, int y2, const Color& color);
void RenderTexture(int x1, int y1, int x2, int y2, float s1, float t1, float s2, float t2, bool clamp,
                   const Texture* texture, const Color& color);
// Quads of RenderTexture gathered in one vertex array and drawn with one call, in whatever colour
// and texture state is current at the Draw: the same pixels as one quad at a time, for callers
// that draw many quads with one state. The array keeps its memory from one draw to the next.
class QuadBatch {
 public:
  void Add(int x1, int y1, int x2, int y2, float s1, float t1, float s2, float t2);
  int GetSize() const { return (int)vertices_.size() / 16; }
  // Draws the quads added since the last Draw, in order, then forgets them; returns how many.
  int Draw();

 private:
  std::vector<float> vertices_;  // x, y, s, t of each corner
};
// The whole picture, stretched; its padding stays out.
void RenderTexture(int x1, int y1, int x2, int y2, const Texture* texture, const Color& color);
// The picture repeated at its own size from the top-left corner.
void RenderTiledTexture(int x1, int y1, int x2, int y2, const Texture* texture, const Color& color);

// Copies the image-sized part of what has been drawn in the back buffer whose lower-left corner
// is (x, y) in OpenGL's window coordinates into a 24-bit image, rows top to bottom.
void ReadFrameBuffer(Image* image, int x = 0, int y = 0);

#endif

// Draws the demo game's pictures and synthesises its sounds, so that the repository holds no
// art or audio files: every image is built from shapes, every sound from oscillators and noise.
//
//   demo-assets <output dir>
//
// writes <output dir>/<name>.png (RGBA) and <output dir>/<name>.wav (22050 Hz, 16-bit mono).
// The output is the same on every run.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

const float kPi = 3.14159265f;

// Set once by main before anything is drawn; both Save methods put it in front of the file name.
// The directory must exist already, because fopen does not create it.
std::string gOut;

// ---------------------------------------------------------------------------------------------
// Pictures

struct Rgba {
  float r, g, b, a;  // 0..1, not premultiplied
};

Rgba Rgb(int r, int g, int b, float a = 1) { return {r / 255.f, g / 255.f, b / 255.f, a}; }

// Clamping t lets callers pass distances beyond the ends of a gradient: they get the end colour,
// not an extrapolated one. Alpha is mixed like the other channels.
Rgba Mix(Rgba x, Rgba y, float t) {
  t = std::min(1.f, std::max(0.f, t));
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

// Coordinates are in pixels with y growing downwards; pixel (0, 0) covers 0..1 both ways, so its
// centre is (0.5, 0.5).
typedef std::function<bool(float, float)> Shape;       // is the point inside?
typedef std::function<Rgba(float, float)> Paint;       // colour at a point

// Turns the point into the ellipse's own axes and scales them to a unit circle. The angle is in
// radians and, as y grows downwards, a positive one turns the shape clockwise on screen. Both
// radii must be non-zero.
Shape Ellipse(float cx, float cy, float rx, float ry, float angle = 0) {
  float c = std::cos(angle), s = std::sin(angle);
  return [=](float x, float y) {
    float dx = x - cx, dy = y - cy;
    float u = (dx * c + dy * s) / rx, v = (-dx * s + dy * c) / ry;
    return u * u + v * v <= 1;
  };
}

Shape Circle(float cx, float cy, float r) { return Ellipse(cx, cy, r, r); }

// Even-odd rule over the closed outline.
Shape Polygon(std::vector<std::pair<float, float>> points) {
  return [=](float x, float y) {
    bool inside = false;
    // j trails i and starts at the last point, so the closing edge is tested without repeating the
    // first point in the list.
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
      float xi = points[i].first, yi = points[i].second, xj = points[j].first, yj = points[j].second;
      // Only an edge with its ends on different sides of y gets as far as the division, so a
      // horizontal edge never divides by zero. Counting an end exactly at y as one fixed side
      // keeps a shared corner from being counted twice.
      if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
  };
}

// A stroke of the given half-width from (x0, y0) to (x1, y1), round at both ends.
Shape Segment(float x0, float y0, float x1, float y1, float half_width) {
  return [=](float x, float y) {
    float dx = x1 - x0, dy = y1 - y0;
    // Position of the nearest point along the stroke, as a fraction of its length. The clamp to
    // 0..1 makes the ends round; the two end points must differ, or the divisor is zero.
    float t = std::max(0.f, std::min(1.f, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)));
    float ex = x - (x0 + t * dx), ey = y - (y0 + t * dy);
    return ex * ex + ey * ey <= half_width * half_width;
  };
}

Shape Union(Shape a, Shape b) {
  return [=](float x, float y) { return a(x, y) || b(x, y); };
}

// The shape grown by d pixels in every direction (sampled on a ring), for outlines.
Shape Grow(Shape shape, float d) {
  return [=](float x, float y) {
    if (shape(x, y)) return true;
    // Twelve directions, 30 degrees apart. A point outside costs up to 13 tests of the inner
    // shape, and Fill asks 16 times per pixel, so keep grown shapes cheap.
    for (int i = 0; i < 12; ++i) {
      float a = i * kPi / 6;
      if (shape(x + d * std::cos(a), y + d * std::sin(a))) return true;
    }
    return false;
  };
}

class Canvas {
 public:
  // Starts fully transparent, so whatever a sprite does not paint stays see-through.
  Canvas(int width, int height) : width_(width), height_(height), pixels_(width * height, Rgba{0, 0, 0, 0}) {}

  // Paints the shape, each pixel covered by the share of its 4 x 4 samples that fall inside.
  void Fill(const Shape& shape, const Paint& paint) {
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        int hits = 0;
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx) hits += shape(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4);
        // The colour is taken once, at the pixel's centre, even if that centre lies just outside
        // the shape, so a paint must give a usable colour there too. Four hits of 16 give a
        // coverage of 0.25.
        if (hits) Blend(x, y, paint(x + 0.5f, y + 0.5f), hits / 16.f);
      }
    }
  }

  void Fill(const Shape& shape, Rgba colour) {
    Fill(shape, [=](float, float) { return colour; });
  }

  // A cartoon part: a dark rim, then the part itself.
  void Part(const Shape& shape, const Paint& paint, Rgba rim = Rgb(22, 16, 36)) {
    // The rim fills the whole grown shape and not just a ring, so it shows through a translucent
    // part such as the firefly's wings. It has to come first or it would hide the part.
    Fill(Grow(shape, 1.2f), rim);
    Fill(shape, paint);
  }

  void Part(const Shape& shape, Rgba colour, Rgba rim = Rgb(22, 16, 36)) {
    Part(shape, [=](float, float) { return colour; }, rim);
  }

  // Sets every pixel to paint's colour over what is there.
  void Shade(const Paint& paint) {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) Blend(x, y, paint(x + 0.5f, y + 0.5f), 1);
  }

  void Blend(int x, int y, Rgba c, float coverage) {
    // Callers rely on this test: the arms of a star may reach past the picture's edge.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    Rgba& d = pixels_[y * width_ + x];
    float a = c.a * coverage;
    // Source-over for colours that are not premultiplied: the channels are weighted by alpha, then
    // divided by the resulting alpha. Opaque red at coverage 0.5 on an empty pixel gives red 1
    // with alpha 0.5, not a darkened red; a second such layer raises alpha to 0.75.
    float out = a + d.a * (1 - a);
    // Nothing visible on either side: leaving here avoids dividing zero by zero.
    if (out <= 0) return;
    d.r = (c.r * a + d.r * d.a * (1 - a)) / out;
    d.g = (c.g * a + d.g * d.a * (1 - a)) / out;
    d.b = (c.b * a + d.b * d.a * (1 - a)) / out;
    d.a = out;
  }

  void Save(const std::string& name) const {
    std::string path = gOut + "/" + name + ".png";
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
      perror(path.c_str());
      exit(1);
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, 0, 0, 0);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, so it must be set before the writing
    // calls below.
    if (setjmp(png_jmpbuf(png))) {
      fprintf(stderr, "demo-assets: cannot write %s\n", path.c_str());
      exit(1);
    }
    png_init_io(png, f);
    // PNG stores colour that is not premultiplied by alpha, just as the canvas does, so the
    // channels need no conversion but the scaling to 8 bits.
    png_set_IHDR(png, info, width_, height_, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<unsigned char> row(width_ * 4);
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        const Rgba& p = pixels_[y * width_ + x];
        const float channels[4] = {p.r, p.g, p.b, p.a};
        for (int i = 0; i < 4; ++i)
          row[x * 4 + i] = (unsigned char)std::lround(std::min(1.f, std::max(0.f, channels[i])) * 255);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    fclose(f);
  }

 private:
  int width_, height_;
  std::vector<Rgba> pixels_;
};

// A glow fading from `centre` to transparent `edge` over the ellipse (rx, ry) around (cx, cy).
Paint Glow(float cx, float cy, float rx, float ry, Rgba centre, Rgba edge, float power) {
  return [=](float x, float y) {
    float u = (x - cx) / rx, v = (y - cy) / ry;
    // Held at 1 so that 1 - d below cannot turn negative, where a fractional power has no real
    // value.
    float d = std::min(1.f, std::sqrt(u * u + v * v));
    Rgba c = Mix(centre, edge, d);
    // The power shapes the fade: at half the radius, 2 leaves a quarter of the alpha and 0.35
    // about 0.78. A power of 0 leaves alpha alone everywhere, as pow(0, 0) is 1, which makes a
    // plain colour gradient.
    c.a *= std::pow(1 - d, power);
    return c;
  };
}

// Reproducible pseudo-random numbers in 0..1.
struct Random {
  uint32_t state;
  float Next() {
    // A linear congruential step; unsigned overflow supplies the modulus of 2^32. The same seed
    // therefore gives the same sequence everywhere.
    state = state * 1664525u + 1013904223u;
    // Drops the low 8 bits, the least random ones of such a generator. The 24 left fit a float
    // exactly, so the result stays below 1.
    return (state >> 8) / 16777216.f;
  }
};

// The firefly, facing right: a glowing tail, wings up or down.
void Firefly(const std::string& name, bool wings_up) {
  Canvas c(48, 36);
  Rgba wing = Rgb(200, 230, 255, 0.6f), wing_rim = Rgb(120, 160, 220, 0.8f);
  // Raised wings are painted before the body and so lie behind it; lowered ones come last, in
  // front.
  if (wings_up) {
    c.Part(Ellipse(20, 12, 11, 4.5f, -0.45f), wing, wing_rim);
    c.Part(Ellipse(27, 12, 9.5f, 4, -0.95f), wing, wing_rim);
  }
  // Hips are 4 pixels apart and feet 5, so the legs slant from (23, 22)-(21, 29) to an upright
  // last one at x = 31. The body painted later covers their tops.
  for (int i = 0; i < 3; ++i) c.Fill(Segment(23 + 4 * i, 22, 21 + 5 * i, 29, 0.7f), Rgb(40, 30, 60));
  c.Fill(Segment(38, 13, 42, 6, 0.8f), Rgb(60, 50, 90));
  c.Fill(Segment(42, 6, 46, 4, 0.8f), Rgb(60, 50, 90));
  // Power 0 keeps the tail opaque: its glow is only a change of colour.
  c.Part(Ellipse(13, 20, 11, 8, 0.15f), Glow(10, 21, 13, 10, Rgb(255, 255, 220), Rgb(250, 200, 40), 0));
  c.Part(Ellipse(27, 18, 7, 6), Rgb(80, 60, 125));
  c.Part(Circle(36, 17, 5), Rgb(205, 80, 70));
  c.Fill(Circle(38, 16, 2), Rgb(255, 255, 255));
  c.Fill(Circle(38.8f, 16, 1), Rgb(0, 0, 0));
  if (!wings_up) {
    c.Part(Ellipse(21, 22, 11, 4, 0.35f), wing, wing_rim);
    c.Part(Ellipse(26, 24, 10, 3.5f, 0.7f), wing, wing_rim);
  }
  c.Save(name);
}

// A moth, facing right, wings raised or lowered; the lowered wing is the raised one mirrored.
void Moth(const std::string& name, bool wings_up) {
  Canvas c(48, 44);
  // Mirrors about y = 22, the middle of the canvas and the body's centre line, so both frames join
  // the body at the same place. With lowered wings, 7 becomes 37.
  auto flip = [&](float y) { return wings_up ? y : 44 - y; };
  std::vector<std::pair<float, float>> outline = {{31, 22}, {30, 7}, {23, 1}, {11, 2}, {5, 9}, {15, 22}};
  for (auto& p : outline) p.second = flip(p.second);
  Paint dust = [&](float x, float y) {
    // Distance from the body line, 0 at the root and 1 at the wing's tip 21 pixels away. Flipping
    // y makes the shading follow the mirrored wing.
    float d = std::fabs(flip(y) - 22) / 21;
    return Mix(Rgb(225, 205, 165), Rgb(150, 120, 90), d);
  };
  c.Part(Polygon(outline), dust, Rgb(70, 50, 35));
  c.Fill(Circle(18, flip(9), 3.2f), Rgb(110, 80, 60));
  c.Fill(Circle(18, flip(9), 1.4f), Rgb(240, 220, 180));
  // Mirroring reverses the direction of a rotation, so the angle changes sign as well.
  c.Fill(Ellipse(22, flip(16), 7, 1.3f, wings_up ? -0.3f : 0.3f), Rgb(170, 140, 105));
  for (int i = 0; i < 3; ++i) c.Fill(Segment(20 + 5 * i, 26, 18 + 6 * i, 31, 0.7f), Rgb(60, 45, 35));
  c.Part(Ellipse(24, 22, 13, 5), Rgb(130, 105, 80), Rgb(60, 45, 35));
  c.Part(Circle(37, 21, 4.5f), Rgb(150, 120, 90), Rgb(60, 45, 35));
  c.Fill(Circle(39, 20, 1.6f), Rgb(30, 20, 20));
  c.Fill(Segment(39, 17, 45, 9, 0.7f), Rgb(90, 70, 50));
  c.Fill(Segment(37, 17, 40, 8, 0.7f), Rgb(90, 70, 50));
  c.Save(name);
}

// A bat, facing right, wings up or down, their trailing edges scalloped.
void Bat(const std::string& name, bool wings_up) {
  Canvas c(64, 40);
  auto flip = [&](float y) { return wings_up ? y : 40 - y; };
  std::vector<std::pair<float, float>> left = {{28, 20}, {18, 4}, {6, 2}, {0, 10}, {6, 14}, {12, 12},
                                               {18, 17}, {24, 16}, {28, 24}};
  std::vector<std::pair<float, float>> right;
  // Mirrored about x = 32, the canvas's middle: (18, 4) becomes (46, 4). The copy is made before
  // the vertical flip, so the loop below flips each wing exactly once.
  for (auto& p : left) right.push_back({64 - p.first, p.second});
  for (auto* wing : {&left, &right})
    for (auto& p : *wing) p.second = flip(p.second);
  Rgba skin = Rgb(75, 58, 100), rim = Rgb(20, 14, 30);
  c.Part(Polygon(left), skin, rim);
  c.Part(Polygon(right), skin, rim);
  c.Part(Ellipse(32, 22, 8, 7), Rgb(55, 42, 75), rim);
  // Ears and head are joined into one shape so that a single rim runs around them; as separate
  // parts, a dark line would cross each joint.
  Shape ears = Union(Polygon({{36, 14}, {38, 6}, {41, 13}}), Polygon({{40, 13}, {44, 6}, {45, 15}}));
  c.Part(Union(Circle(40, 18, 5.5f), ears), Rgb(62, 48, 84), rim);
  c.Fill(Circle(42.5f, 17, 1.3f), Rgb(255, 80, 80));
  c.Fill(Polygon({{41, 21}, {42, 23.5f}, {43, 21}}), Rgb(240, 240, 240));
  c.Save(name);
}

void Spark() {
  Canvas c(8, 20);
  // The low power keeps the spark bright nearly to its edge.
  c.Fill(Ellipse(4, 10, 4, 10), Glow(4, 10, 4, 10, Rgb(255, 255, 245), Rgb(255, 220, 90), 0.35f));
  c.Save("spark");
}

void Halo() {
  Canvas c(64, 64);
  // Fades twice over, through the edge colour's zero alpha and through the power: halfway out,
  // alpha is 0.225 * 0.25, about 0.06.
  c.Fill(Circle(32, 32, 32), Glow(32, 32, 32, 32, Rgb(255, 240, 150, 0.45f), Rgb(255, 200, 60, 0), 2));
  c.Save("halo");
}

void Wisp() {
  Canvas c(32, 32);
  c.Fill(Circle(16, 16, 16), Glow(16, 16, 16, 16, Rgb(230, 255, 240), Rgb(90, 230, 170), 1.4f));
  c.Save("wisp");
}

void Heart() {
  Canvas c(28, 24);
  // Two round lobes over a triangle, joined so that they share one rim.
  Shape heart = Union(Union(Circle(8, 8, 6.5f), Circle(20, 8, 6.5f)), Polygon({{2, 10}, {26, 10}, {14, 22.5f}}));
  c.Part(heart, Rgb(235, 65, 90), Rgb(60, 10, 25));
  c.Fill(Circle(8, 6.5f, 2.2f), Rgb(255, 190, 200));
  c.Save("heart");
}

void Glint() {
  Canvas c(16, 4);
  c.Fill(Ellipse(8, 2, 8, 2), Glow(8, 2, 8, 2, Rgb(220, 230, 255, 0.8f), Rgb(150, 170, 255), 1));
  c.Save("glint");
}

// Reeds and cattails leaning out of the water, dark against the night.
void Reeds() {
  Canvas c(72, 120);
  Random random{7};
  for (int i = 0; i < 9; ++i) {
    // Each random number is drawn in its own initialiser, which fixes their order. Drawn as
    // arguments of one call, the order would be up to the compiler and the picture could differ.
    // Every reed takes four numbers before the kinds part ways, so changing one kind does not
    // shift the others.
    float x = 4 + i * 7.5f + random.Next() * 4, top = 10 + random.Next() * 50, lean = 6 + random.Next() * 10;
    Rgba stalk = Mix(Rgb(16, 30, 28), Rgb(34, 58, 44), random.Next());
    // Reeds 1, 4 and 7 are leaves; 0, 3 and 6 get a cattail below; the rest stay bare stalks.
    if (i % 3 == 1) {
      // A leaf: a long thin blade bending outwards.
      c.Fill(Polygon({{x - 2, 120}, {x + 2, 120}, {x + lean * 1.6f, top + 10}}), stalk);
      continue;
    }
    c.Fill(Segment(x, 120, x + lean, top, 1.1f), stalk);
    if (i % 3 == 0) c.Part(Ellipse(x + lean * 0.92f, top + 9, 2.8f, 8, -lean / 110), Rgb(92, 60, 40), Rgb(30, 18, 12));
  }
  c.Save("reeds");
}

// The backdrop: sky, stars, the moon, two ridges of hills with pines, and the tarn below with
// the moon's broken reflection.
void Night() {
  const int w = 280, h = 375, horizon = 210;
  Canvas c(w, h);
  c.Shade([&](float x, float y) {
    // The power above 1 holds the dark upper colour longer: halfway down the sky the mix is only
    // about 0.33.
    if (y < horizon) return Mix(Rgb(8, 12, 35), Rgb(70, 42, 95), std::pow(y / horizon, 1.6f));
    return Mix(Rgb(26, 30, 70), Rgb(6, 8, 24), (y - horizon) / (h - horizon));
  });
  Random random{2026};
  // Stars are drawn before the moon and hills, which then cover those that fall behind them. Their
  // lowest row stays 20 pixels above the horizon.
  for (int i = 0; i < 140; ++i) {
    float x = random.Next() * w, y = random.Next() * (horizon - 20), b = 0.3f + random.Next() * 0.7f;
    Rgba star = Rgb(255, 250, 235, b);
    c.Blend((int)x, (int)y, star, 1);
    // About one star in nine is this bright and gets a small cross of half-covered neighbours.
    if (b > 0.92f) {
      for (int d = -1; d <= 1; d += 2) {
        c.Blend((int)x + d, (int)y, star, 0.5f);
        c.Blend((int)x, (int)y + d, star, 0.5f);
      }
    }
  }
  const float mx = 236, my = 44;
  // The order builds the moon up: halo, disc, then the spots. The disc's gradient is centred 6
  // pixels up and left of the moon, which makes it look round.
  c.Fill(Circle(mx, my, 48), Glow(mx, my, 48, 48, Rgb(255, 240, 200, 0.35f), Rgb(200, 160, 220, 0), 2));
  c.Fill(Circle(mx, my, 17), Glow(mx - 6, my - 6, 30, 30, Rgb(255, 252, 230), Rgb(230, 215, 170), 0));
  c.Fill(Circle(mx + 5, my + 4, 4), Rgb(215, 200, 160, 0.6f));
  c.Fill(Circle(mx - 6, my + 7, 2.5f), Rgb(215, 200, 160, 0.6f));
  c.Fill(Circle(mx - 3, my - 7, 3), Rgb(215, 200, 160, 0.5f));

  // The far ridge runs between y = 159 and 197, the near one between 182 and 210, so neither dips
  // below the horizon. The near one is filled second and hides the far one where they overlap.
  auto far = [](float x) { return 178 + 12 * std::sin(x * 0.03f) + 7 * std::sin(x * 0.071f + 1); };
  auto near = [](float x) { return 196 + 9 * std::sin(x * 0.045f + 2) + 5 * std::sin(x * 0.11f); };
  c.Fill([&](float x, float y) { return y >= far(x) && y < horizon; }, Rgb(34, 26, 64));
  c.Fill([&](float x, float y) { return y >= near(x) && y < horizon; }, Rgb(18, 15, 40));
  for (float x = 6; x < w; x += 9 + random.Next() * 22) {
    // The base sits 2 pixels below the ridge line so that no sky shows under a tree on a slope.
    float base = near(x) + 2, height = 8 + random.Next() * 10;
    c.Fill(Polygon({{x - height * 0.3f, base}, {x, base - height}, {x + height * 0.3f, base}}), Rgb(14, 12, 32));
  }

  // Ripples: faint lighter lines, and under the moon a column of broken light.
  for (int y = horizon + 2; y < h; y += 3 + (y - horizon) / 25) {
    float depth = (float)(y - horizon) / (h - horizon);
    for (int x = 0; x < w; ++x) {
      float ripple = std::sin(x * 0.09f + y * 1.7f) * 0.5f + 0.5f;
      c.Blend(x, y, Rgb(120, 130, 200, 0.10f * ripple), 1);
      float spread = 10 + depth * 30;
      // Distance from the column's centre, which sways by up to 6 pixels from row to row; the
      // column's half-width, spread, grows from 10 to 40 pixels.
      float off = std::fabs(x - mx - 6 * std::sin(y * 0.7f));
      // Skipping the troughs of the ripple breaks the column into pieces. The light fades towards
      // the column's sides and with depth: in its middle at half depth, alpha is 0.55 * 0.7 =
      // 0.385.
      if (off < spread && ripple > 0.35f) c.Blend(x, y, Rgb(255, 240, 190, 0.55f * (1 - off / spread) * (1 - depth * 0.6f)), 1);
    }
  }
  // Drawn last, over the seam between hills and water. The second row is only half covered, which
  // softens the line.
  c.Fill([&](float x, float y) { return y >= horizon && y < horizon + 1.5f; }, Rgb(90, 80, 140, 0.7f));
  c.Save("night");
}

// ---------------------------------------------------------------------------------------------
// Sounds

const int kRate = 22050;

class Sound {
 public:
  // The length is fixed here: a tone or noise reaching past it is cut off there, without its
  // fade-out.
  explicit Sound(float seconds) : samples_((size_t)(seconds * kRate), 0.f) {}

  // Adds a tone starting at `start` seconds: its frequency and loudness are functions of the
  // time t since the tone began and of its progress p (0..1); `harmonics` gives the weights of
  // the partials, 1 for a sine.
  void Tone(float start, float seconds, const std::function<float(float, float)>& frequency,
            const std::function<float(float, float)>& loudness, std::vector<float> harmonics = {1}) {
    double phase = 0;
    size_t first = (size_t)(start * kRate), count = (size_t)(seconds * kRate);
    for (size_t i = 0; i < count && first + i < samples_.size(); ++i) {
      float t = (float)i / kRate, p = (float)i / count;
      // Phase is summed step by step, so a changing frequency bends the pitch smoothly. Computing
      // sin(2 * pi * f * t) from the current f would sweep at the wrong pitch. It is a double to
      // keep rounding errors from building up over thousands of samples.
      phase += 2 * kPi * frequency(t, p) / kRate;
      float v = 0;
      // Entry k weighs the partial at k + 1 times the base frequency, so {1, 0, 0.3} is the base
      // plus its third harmonic.
      for (size_t k = 0; k < harmonics.size(); ++k) v += harmonics[k] * (float)std::sin(phase * (k + 1));
      // Added to what is there, so overlapping tones mix. Sums outside -1..1 are kept here and
      // only clipped in Save.
      samples_[first + i] += v * loudness(t, p) * Click(i, count);
    }
  }

  // Adds noise low-passed by a one-pole filter (smooth near 1 is dull, near 0 is hiss).
  void Noise(float start, float seconds, float smooth, const std::function<float(float, float)>& loudness) {
    // Seeded afresh on each call, so every burst starts from the same noise and adding one sound
    // leaves the others unchanged.
    Random random{99};
    float y = 0;
    size_t first = (size_t)(start * kRate), count = (size_t)(seconds * kRate);
    for (size_t i = 0; i < count && first + i < samples_.size(); ++i) {
      // Maps the random number to -1..1 first. The more of the old value is kept, the slower y
      // moves, which also makes the noise quieter.
      y = smooth * y + (1 - smooth) * (random.Next() * 2 - 1);
      samples_[first + i] += y * loudness((float)i / kRate, (float)i / count) * Click(i, count);
    }
  }

  void Save(const std::string& name) const {
    std::string path = gOut + "/" + name + ".wav";
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
      perror(path.c_str());
      exit(1);
    }
    // WAV numbers are little-endian; writing them byte by byte makes the file independent of the
    // machine's byte order.
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) fputc((v >> (8 * i)) & 0xff, f); };
    auto u16 = [&](uint16_t v) { fputc(v & 0xff, f); fputc(v >> 8, f); };
    uint32_t bytes = (uint32_t)samples_.size() * 2;
    fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for the
    // data chunk's header make 36, plus the samples.
    u32(36 + bytes);
    fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kRate);
    // Bytes per second, then bytes per sample frame and bits per sample. All three follow from
    // 16-bit mono and must change together with it.
    u32(kRate * 2);
    u16(2);
    u16(16);
    fwrite("data", 1, 4, f);
    u32(bytes);
    // Clipping comes before the conversion, or a loud mix would wrap round to the opposite sign.
    // The step through int16_t keeps the two's complement bits: -1 becomes -32767, written as 01
    // 80.
    for (float s : samples_) u16((uint16_t)(int16_t)std::lround(std::max(-1.f, std::min(1.f, s)) * 32767));
    fclose(f);
  }

 private:
  // Five milliseconds in and out, so that no tone starts or stops with a click.
  static float Click(size_t i, size_t count) {
    // About 110 samples. A tone shorter than twice this never reaches its full loudness.
    const float ramp = 0.005f * kRate;
    return std::min(1.f, std::min(i / ramp, (count - i) / ramp));
  }

  std::vector<float> samples_;
};

// Exponential decay from 1 at t = 0; at a rate of 30 it is down to about 0.07 after 0.09 seconds.
float Fall(float rate, float t) { return std::exp(-rate * t); }

void Sounds() {
  const std::vector<float> hollow = {1, 0, 0.3f, 0, 0.15f};  // odd partials: a soft square
  const std::vector<float> reed = {1, 0, 0.11f, 0, 0.04f};   // a triangle, nearly

  Sound spark(0.09f);
  spark.Tone(0, 0.09f, [](float, float p) { return 1200 + 900 * p; }, [](float t, float) { return 0.22f * Fall(30, t); }, hollow);
  spark.Save("spark");

  Sound pop(0.25f);
  pop.Noise(0, 0.12f, 0.6f, [](float t, float) { return 0.5f * Fall(35, t); });
  pop.Tone(0, 0.25f, [](float, float p) { return 520 - 400 * p; }, [](float t, float) { return 0.4f * Fall(14, t); });
  pop.Save("pop");

  Sound hurt(0.45f);
  // The pitch slides from 300 down to 90 Hz while a 30 Hz wobble of 6 percent roughens it.
  hurt.Tone(0, 0.45f, [](float t, float p) { return (300 - 210 * p) * (1 + 0.06f * std::sin(2 * kPi * 30 * t)); },
            [](float t, float) { return 0.35f * Fall(4, t); }, hollow);
  hurt.Noise(0, 0.1f, 0.8f, [](float t, float) { return 0.4f * Fall(30, t); });
  hurt.Save("hurt");

  Sound dive(0.4f);
  dive.Tone(0, 0.4f, [](float, float p) { return 1500 - 1000 * p; }, [](float, float p) { return 0.16f * (1 - p); });
  dive.Save("dive");

  const float arpeggio[] = {523.25f, 659.25f, 783.99f, 1046.5f};
  Sound start(0.55f);
  for (int i = 0; i < 4; ++i) {
    // Notes start every 0.08 seconds but last 0.09, so the fade-out of one overlaps the fade-in of
    // the next. The last ends at 0.24 + 0.3 = 0.54, just inside the buffer; longer notes need a
    // longer Sound.
    float length = i == 3 ? 0.3f : 0.09f;
    start.Tone(i * 0.08f, length, [&, i](float, float) { return arpeggio[i]; },
               [](float t, float) { return 0.3f * Fall(6, t); }, reed);
  }
  start.Save("start");

  Sound bonus(0.4f);
  const float bright[] = {880, 1108.7f, 1318.5f, 1760};
  // Notes last four times their spacing and pile up into a chord. When the last one enters, the
  // four add up to at most 0.25 * (1 + 0.55 + 0.30 + 0.17), about 0.5, so nothing is clipped.
  for (int i = 0; i < 4; ++i)
    bonus.Tone(i * 0.05f, 0.2f, [&, i](float, float) { return bright[i]; }, [](float t, float) { return 0.25f * Fall(12, t); });
  bonus.Save("bonus");

  Sound wave(0.8f);
  wave.Tone(0, 0.5f, [](float, float) { return 784; }, [](float t, float) { return 0.3f * Fall(7, t); }, {1, 0.3f, 0.1f});
  // Enters while the first note still rings and ends at 0.76 seconds, within the 0.8 of the
  // buffer.
  wave.Tone(0.16f, 0.6f, [](float, float) { return 1174.7f; }, [](float t, float) { return 0.3f * Fall(6, t); }, {1, 0.3f, 0.1f});
  wave.Save("wave");

  const float falling[] = {523.25f, 440, 349.23f, 261.63f};
  Sound over(1.3f);
  for (int i = 0; i < 4; ++i) {
    float length = i == 3 ? 0.7f : 0.2f;
    // A slow 5 Hz wobble of 1 percent, heard as vibrato. i is captured by value; the array by
    // reference, which is fine because Tone uses the function only during the call.
    over.Tone(i * 0.19f, length, [&, i](float t, float) { return falling[i] * (1 + 0.01f * std::sin(2 * kPi * 5 * t)); },
              [](float t, float) { return 0.3f * Fall(3, t); }, reed);
  }
  over.Save("over");
}

}  // namespace

int main(int argc, char** argv) {
  // A usage error exits with 2; a file that cannot be written ends the program with 1 from within
  // Save, leaving the files written before it in place.
  if (argc != 2) {
    fprintf(stderr, "usage: %s <output dir>\n", argv[0]);
    return 2;
  }
  gOut = argv[1];
  Firefly("firefly1", true);
  Firefly("firefly2", false);
  Moth("moth1", true);
  Moth("moth2", false);
  Bat("bat1", true);
  Bat("bat2", false);
  Spark();
  Halo();
  Wisp();
  Heart();
  Glint();
  Reeds();
  Night();
  Sounds();
  return 0;
}

// What the three pictures share: number and p-value formatting, axes with
// round ticks, text with an estimated extent, and labels that take the first
// free place among candidates so that none covers another or leaves the canvas.
#pragma once

#include <string>
#include <vector>

namespace qt::plot {

extern const char* const font;  // the font-family attribute of every text
extern const char* const halo;  // a white outline that keeps a label readable over points

std::string fmt(const char* format, double x);
std::string num(double x);  // a coordinate: two decimals
std::string escape(const std::string& text);

// A p-value as a reader expects it: "0.031" down to 0.001, "2.4×10⁻⁵" below.
std::string p_text(double p);

struct Axis {
  double lo, hi, step;  // the drawn range; ticks at the multiples of step within it
  int decimals;
};
// Ticks at 1, 2 or 5 times a power of ten, at most about `ticks` of them;
// with `widen` the range grows to the ticks around it.
Axis nice_axis(double lo, double hi, int ticks, bool widen);

struct Box {
  double x0, y0, x1, y1;
  bool overlaps(const Box& b) const { return x0 < b.x1 && b.x0 < x1 && y0 < b.y1 && b.y0 < y1; }
  bool inside(const Box& b) const { return x0 >= b.x0 && x1 <= b.x1 && y0 >= b.y0 && y1 <= b.y1; }
};

// A generous estimate of the box of a line of text at baseline y, so that
// the real glyphs fall inside it (DejaVu Sans digits are 0.64 em wide).
// anchor: 's'tart, 'm'iddle or 'e'nd.
Box text_box(const std::string& utf8, double x, double y, double size, char anchor);

// The words of text in lines at most width wide (by text_box's estimate);
// a word longer than the width has a line of its own.
std::vector<std::string> wrap_text(const std::string& text, double width, double size);

// text, cut at the end with an ellipsis to fit width (by text_box's estimate).
std::string fit_text(const std::string& text, double width, double size);

// A <text> element; extra is added to its attributes as is.
std::string text(const std::string& cls, double x, double y, double size, char anchor, const std::string& content,
                 const std::string& extra = "");

// A straight line from (x0, y0) to (x1, y1), such as a label's leader.
struct Segment {
  double x0, y0, x1, y1;
};
// Whether the segment passes through the box (its ends included).
bool crosses(const Segment& s, const Box& b);

// Boxes taken so far, within a region: labels and error bars (hard: never
// covered), the bands of the threshold lines (hard for labels, crossed by
// leaders), leaders (never covered by a label), and points (soft: a label
// avoids them where it can).
class Placer {
 public:
  explicit Placer(Box region) : region_(region) {}
  bool free(const Box& b, bool avoid_soft = true) const;
  void take(const Box& b) { taken_.push_back(b); }
  void take_soft(const Box& b) { soft_.push_back(b); }
  void take_line(const Box& b) { lines_.push_back(b); }
  void take_segment(const Segment& s) { segments_.push_back(s); }
  // A leader may be drawn along s: it crosses no hard box.
  bool segment_free(const Segment& s) const;
  bool try_take(const Box& b, bool avoid_soft = true) {
    if (!free(b, avoid_soft)) return false;
    take(b);
    return true;
  }

 private:
  Box region_;
  std::vector<Box> taken_, soft_, lines_;
  std::vector<Segment> segments_;
};

// A plotting area and its two axes.
struct Frame {
  double x0, y0, w, h;
  Axis x, y;
  double px(double v) const { return x0 + (v - x.lo) / (x.hi - x.lo) * w; }
  double py(double v) const { return y0 + h - (v - y.lo) / (y.hi - y.lo) * h; }
  Box box() const { return {x0, y0, x0 + w, y0 + h}; }
};
// The white area with its border and horizontal grid lines, the y ticks
// (class ytick, data-value) and the rotated y label.
std::string y_axis(const Frame& f, const std::string& label);
// x ticks (class xtick, data-value) and the x label below the area.
std::string x_axis(const Frame& f, const std::string& label);

// A horizontal line across the frame at height v (a threshold), its label
// right-aligned above it inside the frame, clear of the line; nothing when v
// is off the axis. The line's band is taken: no later label sits on it.
std::string threshold_line(const Frame& f, const std::string& cls, double v, const char* colour, const char* dash,
                           const std::string& label, Placer& labels);

// The marks the pictures use, drawn at (x, y) in a colour (a triangle is
// centred on (x, y) between its apex and its base); extra attributes come
// first, inner (a <title>) inside the element.
enum class Mark { dot, triangle, ring, dashed, solid, bar, faint, shade };
std::string mark(Mark m, double x, double y, const std::string& colour, double size = 3.5,
                 const std::string& extra = "", const std::string& inner = "");

// Legend entries laid out left to right, wrapped to a width.
class Legend {
 public:
  // size: the mark's size as the picture draws it (a dot's radius).
  void add(Mark m, const std::string& colour, const std::string& label, double size = 3.5) {
    items_.push_back({m, colour, label, size});
  }
  int rows(double width) const;
  static constexpr double row_height = 19;
  // The entries (class legend-entry) with their first row's baseline at y.
  std::string draw(double x, double y, double width) const;

 private:
  struct Item {
    Mark mark;
    std::string colour, label;
    double size;
  };
  double item_width(const Item& item) const;
  std::vector<Item> items_;
};

// At most this many SNPs are drawn one by one: past it (a table whose p-values
// are nearly all small), only the smallest are, and the others join the
// thinned band, so that a picture's size stays bounded whatever the table.
constexpr std::size_t kMostSinglePoints = 50000;

// Thinning of a dense band: the area cut into square cells, each taking the
// first mark that falls in it; a cell already taken refuses the later ones.
class Cells {
 public:
  Cells(Box area, double cell);
  bool claim(double x, double y);

 private:
  Box area_;
  double cell_;
  long columns_, rows_;
  std::vector<char> taken_;
};

// Marks as one path: each a zero-length stroke with round ends, a few bytes
// where a circle element takes sixty.
class Dots {
 public:
  void add(double x, double y);
  std::size_t size() const { return count_; }
  std::string path(const std::string& cls, const std::string& colour, double radius) const;

 private:
  std::string d_;
  std::size_t count_ = 0;
};

// "1,234,567"
std::string thousands(std::size_t n);
// "1 SNP", "2,000 SNPs"
std::string plural(std::size_t n, const std::string& one, const std::string& many);

// The document's opening: the root element, its title, a white background.
std::string svg_open(double width, double height, const std::string& title);

// A vertical error bar over -log10 p from p + se to p - se at x, capped at
// both ends; a bar whose upper end passes the frame's top (p - se near 0: the
// value is only known to be small) stops there, open. box: where it is drawn,
// caps included, for the labels to keep clear of.
std::string se_bar(const Frame& f, double x, double p, double se, const std::string& attributes, Box* box = nullptr);

}  // namespace qt::plot

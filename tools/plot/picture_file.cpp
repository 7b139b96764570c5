#include "picture_file.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "plotdata.h"
#include "support/regular_file.h"
#include "support/staged_output.h"

extern char** environ;

namespace qt::plot {
namespace {

namespace fs = std::filesystem;

std::string lower_ending(const std::string& file) {
  const std::string name = fs::path(file).filename().string();
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return "";
  std::string e = name.substr(dot + 1);
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

const char* format_name(PictureFormat f) { return f == PictureFormat::png ? "PNG" : f == PictureFormat::pdf ? "PDF" : "SVG"; }
// "an SVG", "a PNG", "a PDF"
std::string a_picture(PictureFormat f) { return std::string(f == PictureFormat::svg ? "an " : "a ") + format_name(f) + " picture"; }

// Whether the file's first bytes are those of a picture of format f.
bool looks_like(const std::string& file, PictureFormat f) {
  char head[8] = {};
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (in == nullptr) return false;
  const std::size_t got = std::fread(head, 1, sizeof head, in);
  std::fclose(in);
  const std::string h(head, got);
  switch (f) {
    case PictureFormat::png: return h == "\x89PNG\r\n\x1a\n";
    case PictureFormat::pdf: return h.rfind("%PDF-", 0) == 0;
    case PictureFormat::svg: return h.rfind("<?xml", 0) == 0 || h.rfind("<svg", 0) == 0;
  }
  return false;
}

// A picture replaces only an earlier picture: -o naming one of the inputs
// (the run's parameters, a collected table) or a device, FIFO or folder
// would put the picture in its place.
void refuse_unless_picture(const std::string& out, PictureFormat f) {
  std::error_code ec;
  if (!fs::exists(out, ec)) return;
  std::string found = qt::irregular_kind(out);
  if (found.empty()) {
    if (looks_like(out, f)) return;
    found = "a file that is not " + a_picture(f);
  }
  refuse(out + ": expected " + a_picture(f) + " to replace, or a new name, found " + found +
         ": choose another -o");
}

// rsvg-convert -f FORMAT --zoom 3 -o TO FROM; false when the program is not
// there, else refuses when it fails.
bool render(const std::string& from, const std::string& to, PictureFormat f, const std::string& out) {
  const std::string format = f == PictureFormat::png ? "png" : "pdf";
  std::vector<std::string> args = {"rsvg-convert", "-f", format};
  // PNG at three times the SVG's pixel size: about 300 dpi where the SVG is
  // shown at its own size; PDF stays vector.
  if (f == PictureFormat::png) args.insert(args.end(), {"--zoom", "3"});
  args.insert(args.end(), {"-o", to, from});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, "rsvg-convert", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return false;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    refuse(out + ": rsvg-convert could not render the picture as " + format_name(f) + " (exit status " +
           std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)) + ")");
  return true;
}

}  // namespace

PictureFormat picture_format(const std::string& file) {
  const std::string e = lower_ending(file);
  if (e == "png") return PictureFormat::png;
  if (e == "pdf") return PictureFormat::pdf;
  for (const char* other : {"jpg", "jpeg", "gif", "tif", "tiff", "bmp", "webp", "eps", "ps", "emf", "wmf"})
    if (e == other)
      refuse(file + ": qtshare-plot writes SVG, PNG and PDF pictures, not ." + e +
             ": name the picture .svg, .png or .pdf");
  return PictureFormat::svg;
}

void write_picture(const std::string& out, const std::string& svg) {
  const PictureFormat f = picture_format(out);
  refuse_unless_picture(out, f);
  if (f == PictureFormat::svg) {
    // Renamed over the picture only when complete: a failed write never
    // leaves half a picture.
    if (const qt::FileWriteFailure failed = qt::write_whole_files({{out, svg}})) refuse(failed.message());
    return;
  }
  // The SVG and the rendering are staged beside the picture, which the
  // rendering replaces only when it is complete.
  const fs::path at = fs::path(out).parent_path();
  const std::string stem = (at / ("." + fs::path(out).filename().string())).string();
  const std::string staged_svg = stem + ".svg.partial", staged = stem + ".partial";
  if (const qt::FileWriteFailure failed = qt::write_whole_files({{staged_svg, svg}})) refuse(failed.message());
  const bool rendered = render(staged_svg, staged, f, out);
  std::remove(staged_svg.c_str());
  if (!rendered) {
    std::remove(staged.c_str());
    refuse(out + ": writing " + format_name(f) +
           " needs rsvg-convert, which is not installed (Debian package librsvg2-bin): install it, or write SVG "
           "with -o FILE.svg");
  }
  std::error_code ec;
  fs::rename(staged, out, ec);
  if (ec) {
    std::remove(staged.c_str());
    refuse(out + ": cannot write it: " + ec.message());
  }
}

}  // namespace qt::plot

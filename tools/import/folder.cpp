/*
 * Writes an analysis folder for a range of markers. pedigree_lines first fixes which members are
 * written and in what order, code_marker then fills in the allele codes of one marker for those
 * lines, and write_folder puts both together with the parameters and the marker table. Line l
 * means the same member in every array of PedigreeLines and in CodedMarkers, so the codes must
 * come from the same PedigreeLines that is written. Marker numbers are 1-based and ranges include
 * both ends.
 */
#include "folder.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <utility>

#include "driver/input.h"
#include "error.h"
#include "textfile.h"

namespace qt::import {
namespace {

// An output file that reports failure once, in close(). Single writes go unchecked because the
// stream remembers an error until then.
class OutFile {
 public:
  explicit OutFile(const std::string& name) : name_(name), f_(std::fopen(name.c_str(), "w")) {
    if (f_ == nullptr) file_error(name, "create it");
  }
  // Closes the file when an exception skips close(); errors are ignored here because a destructor
  // must not throw.
  ~OutFile() {
    if (f_ != nullptr) std::fclose(f_);
  }
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;
  std::FILE* get() { return f_; }
  // Call it once, after the last write; get() returns null afterwards.
  void close() {
    // The error flag has to be read before fclose ends the stream. fclose can itself fail, as it
    // writes out what is still buffered.
    const bool bad = std::ferror(f_) != 0;
    const int closed = std::fclose(f_);
    // Cleared before file_error throws, or the destructor would close the stream a second time.
    f_ = nullptr;
    if (bad || closed != 0) file_error(name_, "write it");
  }

 private:
  std::string name_;
  std::FILE* f_;
};

void write_parameters(const std::string& file, const ImportResult& r, int first, int last, const Settings& s,
                      int nindiv, int families) {
  ParametersFile p;
  p.title = "Parameters of the family-based haplotype sharing analysis (written by qtshare-import)";
  p.FT = s.FT;
  p.pedigree_file = "pedigree.dat";
  p.output = "result.txt";
  p.Indicator = s.Indicator;
  // Positions and allele counts are added in the order of the pedigree's genotype columns.
  for (int m = first; m <= last; ++m) {
    p.positions.push_back(std::to_string(r.variants[r.markers[m - 1].variant].pos));
    p.alleles.push_back(std::to_string(r.markers[m - 1].alleles.size()));
  }
  p.permu = s.permu;
  p.nindiv = nindiv;
  p.families = families;
  p.block = s.block;
  p.merge = s.merge;
  p.alpha = s.alpha;
  OutFile out(file);
  std::fputs(parameters_text(p).c_str(), out.get());
  out.close();
}

// The written genotype of `member` (of family `family`) at marker mk: its
// two codes, the smaller first (a .bed cannot say which allele came first,
// so every route writes the same line), -1 for a missing allele.
void code_member(const ImportResult& r, const Marker& mk, int member, bool blank, std::int16_t* out) {
  int code[2];
  for (int s = 0; s < 2; ++s) {
    const int a = allele_of(r.variants[mk.variant], r.fam.members[member], s);
    // Calls hold allele indices of the variant; code_of turns them into the marker's written
    // codes. A blanked family gets -1 for both alleles.
    code[s] = blank || a < 0 ? -1 : mk.code_of[a];
  }
  // A missing allele sorts first: 3 and -1 are written as -1 3.
  if (code[1] < code[0]) std::swap(code[0], code[1]);
  out[0] = static_cast<std::int16_t>(code[0]);
  out[1] = static_cast<std::int16_t>(code[1]);
}

// A parent without a pedigree line or without a trait gets "-9".
std::string parent_trait(const ImportResult& r, int member) {
  const int p = r.fam.members[member].person;
  return p >= 0 && r.ped.people[p].has_trait ? r.ped.people[p].trait : "-9";
}

// Appends " a" for a code of -1 or more.
char* put_code(char* p, int code) {
  *p++ = ' ';
  if (code < 0) {
    *p++ = '-', *p++ = '1';
  } else if (code < 10) {
    *p++ = static_cast<char>('0' + code);
  } else {
    // to_chars adds no terminator and returns the end of what it wrote, which is where the next
    // code goes.
    p = std::to_chars(p, p + 8, code).ptr;
  }
  return p;
}

// text serves as a reusable buffer: its size is the room available and used is how much of it is
// filled. The header is already in it and goes out with the first block.
void write_pedigree(const std::string& file, const ImportResult& r, const PedigreeLines& lines,
                    const CodedMarkers& coded, int first, int last) {
  std::string text = "famid id fatid motid trait";
  for (int m = first; m <= last; ++m) {
    const std::string& id = r.variants[r.markers[m - 1].variant].id;
    text += " " + id + "_a " + id + "_b";
  }
  text += '\n';
  OutFile out(file);
  std::size_t used = text.size();
  // A code takes at most 6 characters with its space (32766).
  const std::size_t genotypes = 12 * static_cast<std::size_t>(last - first + 1) + 1;
  for (std::size_t l = 0; l < lines.starts.size(); ++l) {
    const std::string& start = lines.starts[l];
    // Room for the whole line is made here, because the writes below go through a bare pointer
    // without checks. For 3 markers that is the start plus 37 characters.
    if (text.size() < used + start.size() + genotypes) text.resize(std::max(2 * text.size(), used + start.size() + genotypes));
    // Taken anew for each line, since the resize above can move the buffer.
    char* p = text.data() + used;
    p = std::copy(start.begin(), start.end(), p);
    for (int m = first; m <= last; ++m) {
      const std::int16_t* codes = coded.line(m, l);
      p = put_code(put_code(p, codes[0]), codes[1]);
    }
    *p++ = '\n';
    used = static_cast<std::size_t>(p - text.data());
    // Writes out about a mebibyte at a time; only used is reset, so the buffer keeps its size for
    // the next lines.
    if (used >= (1u << 20)) {
      std::fwrite(text.data(), 1, used, out.get());
      used = 0;
    }
  }
  // The rest, including the header when there are few or no lines.
  std::fwrite(text.data(), 1, used, out.get());
  out.close();
}

}  // namespace

PedigreeLines pedigree_lines(const ImportResult& r, bool on_x) {
  PedigreeLines out;
  // One member line: the family ordinal; the individual's, the father's and
  // the mother's positions among the pedigree's individuals (1 for the
  // first, 0 for someone the pedigree does not list, and father and mother 0
  // for a parent); the trait; then two alleles per marker.
  const auto ordinal = [&](int m) { return m < 0 ? 0 : r.fam.members[m].person + 1; };
  // Uses out.families as the family ordinal, so the count must be raised before a family's first
  // line is added.
  const auto add = [&](int family, int member, int father, int mother, const std::string& trait, int sex) {
    out.starts.push_back(std::to_string(out.families) + " " + std::to_string(ordinal(member)) + " " +
                         std::to_string(ordinal(father)) + " " + std::to_string(ordinal(mother)) + " " + trait);
    out.member.push_back(member);
    // The index in r.fam.families, which can differ from the written ordinal once a family has
    // been dropped.
    out.family.push_back(family);
    if (on_x) out.sex.push_back(sex);
  };
  // On X, offspring of unknown sex are left out; otherwise everyone is kept.
  const auto known = [&](int c) { return !on_x || r.fam.members[c].sex != 0; };
  for (std::size_t i = 0; i < r.fam.families.size(); ++i) {
    const Family& fm = r.fam.families[i];
    const int fi = static_cast<int>(i);
    // A family with no offspring left is dropped before it is counted, so ordinals have no gaps:
    // if the second of three is dropped, the third is written as 2.
    if (std::none_of(fm.offspring.begin(), fm.offspring.end(), known)) continue;
    ++out.families;
    // Parents get the sex of their role, not the code stored in their member entry.
    add(fi, fm.father, -1, -1, parent_trait(r, fm.father), 1);
    add(fi, fm.mother, -1, -1, parent_trait(r, fm.mother), 2);
    for (int c : fm.offspring)
      if (known(c))
        add(fi, c, fm.father, fm.mother, r.ped.people[r.fam.members[c].person].trait, r.fam.members[c].sex);
  }
  return out;
}

// blanked lists the families whose genotypes at this marker are written as missing. It holds
// indices into r.fam.families and must be in ascending order.
void code_marker(const ImportResult& r, const PedigreeLines& lines, int m, const std::vector<int>& blanked,
                 CodedMarkers& coded) {
  const Marker& mk = r.markers[m - 1];
  // Lines are in ascending family order too, so one pass over both lists is enough. The iterator
  // stays on a match, as a family has several lines.
  auto next_blank = blanked.begin();
  for (std::size_t l = 0; l < lines.member.size(); ++l) {
    const int family = lines.family[l];
    while (next_blank != blanked.end() && *next_blank < family) ++next_blank;
    const bool blank = next_blank != blanked.end() && *next_blank == family;
    code_member(r, mk, lines.member[l], blank, coded.line(m, l));
  }
}

void write_marker_table(const std::string& file, const ImportResult& r, int first, int last) {
  OutFile out(file);
  std::FILE* f = out.get();
  std::fprintf(f, "# %s\n", kCodingRule);
  std::fprintf(f, "index\tid\tchrom\tpos\talleles\n");
  for (int m = first; m <= last; ++m) {
    const Marker& mk = r.markers[m - 1];
    const Variant& v = r.variants[mk.variant];
    std::string alleles;
    for (const std::string& a : mk.alleles) add_to_list(alleles, a);
    // The index restarts in each folder: markers 11 to 20 are listed as 1 to 10.
    std::fprintf(f, "%d\t%s\t%s\t%ld\t%s\n", m - first + 1, v.id.c_str(), v.chrom.c_str(), v.pos, alleles.c_str());
  }
  out.close();
}

void write_family_table(const std::string& file, const Families& fam) {
  OutFile out(file);
  std::FILE* f = out.get();
  std::fprintf(f, "family\tfid\tfather\tmother\toffspring\n");
  for (std::size_t i = 0; i < fam.families.size(); ++i) {
    const Family& fm = fam.families[i];
    std::string kids;
    for (int c : fm.offspring) add_to_list(kids, fam.members[c].iid);
    // The family number is the position in fam, counted from 1.
    std::fprintf(f, "%zu\t%s\t%s\t%s\t%s\n", i + 1, fm.fid.c_str(), fam.members[fm.father].iid.c_str(),
                 fam.members[fm.mother].iid.c_str(), kids.c_str());
  }
  out.close();
}

// dir must already exist, since fopen creates no directories.
void write_folder(const std::string& dir, const ImportResult& r, const PedigreeLines& lines, const CodedMarkers& coded,
                  int first, int last, const Settings& s) {
  write_pedigree(dir + "/pedigree.dat", r, lines, coded, first, last);
  // The number of individuals is the number of lines, so someone who belongs to two families
  // counts twice.
  write_parameters(dir + "/parameters", r, first, last, s, static_cast<int>(lines.starts.size()), lines.families);
  write_marker_table(dir + "/markers.tsv", r, first, last);
  // Sexes are filled only for an X import, so other folders get no such file.
  if (!lines.sex.empty()) {
    OutFile out(dir + "/" + kSexesFile);
    std::string text;
    for (std::size_t l = 0; l < lines.sex.size(); ++l) {
      const std::string& start = lines.starts[l];
      // The text before the first space is the family ordinal: a start of "12 5 0 0 1.3" with sex
      // 1 gives "12 1".
      text += start.substr(0, start.find(' ')) + " " + std::to_string(lines.sex[l]) + "\n";
    }
    std::fputs(text.c_str(), out.get());
    out.close();
  }
}

}  // namespace qt::import

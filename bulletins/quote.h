// The random thought and tagline bulletin ("-Q").
//
// Two files in the current directory, written by the sysop with any
// editor, hold the entries: Vestran.Dat the thoughts and Vestran.qts the
// taglines.  "~" separates the entries; an entry is the text between two
// "~" and may span lines (its CR LF reach the bulletin as they stand).
// Text before the first "~" is never shown, and the last entry needs a
// closing "~":  ~first entry~second entry~ ... ~last entry~
//
// Each file has a margin, a number of bytes at its end in which a drawn
// position never lies (310 for the thoughts, 1551 for the taglines); a file
// must be at least as long as its margin.  The entry shown is the one that
// follows the first "~" at or after a position drawn uniformly below
// (length - margin).  An entry's chance is thus the distance from the "~"
// before it to the one that opens it: the entry after a long one comes up
// more often, and the first entry of a file that starts with "~" only from
// position 0.
#ifndef VESTRAN_BULLETINS_QUOTE_H_
#define VESTRAN_BULLETINS_QUOTE_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/job_files.h"
#include "core/run_context.h"
#include "filesystem/file_system.h"

namespace vestran {

inline constexpr uint64_t kThoughtMargin = 310;
inline constexpr uint64_t kTaglineMargin = 1551;

// What the quote bulletin uses (core/job_files.h).  An entry may span
// lines, and its line ends reach the bulletin.
struct QuoteFiles {
  JobFile thoughts;  // Vestran.Dat, at least its margin long
  // The thoughts as the job finds them before it reads them, "Vestran.dat":
  // the same file, the name matched without regard to case.
  JobFile thoughts_found;
  JobFile taglines;  // Vestran.qts, at least its margin long
  std::optional<JobFile> sysop_log;
  JobFiles All() const;
};
QuoteFiles QuoteFilesOf(const JobFileSource& run);

// A position drawn uniformly below (length - margin); 0 when the length is
// the margin.  A file shorter than its margin is a read past the end of the
// file: error 100.
uint64_t DrawEntryPosition(RandomSource& random, File& file, uint64_t margin);

// Hands `write` the entry that follows the first "~" at or after
// `position`, without its closing "~", in pieces of a few kilobytes as it
// reads them: an entry of any length passes through the same small memory.
// It reads from the position in small blocks only as far as the entry goes,
// so its cost is the entry's, not the file's.  A file that ends before the
// closing "~" is error 100; `write` has then had what was copied, as a copy
// byte by byte would have left it.
void PickEntry(File& file, uint64_t position, const std::function<void(const std::string&)>& write);

// The same, appending the entry to `out`.
void PickEntry(File& file, uint64_t position, std::string& out);

void RunQuoteJob(RunContext& ctx);

}  // namespace vestran

#endif  // VESTRAN_BULLETINS_QUOTE_H_

// Times the random pick of one thought from a quote file of 100 MB against
// one of 10 kB.  A pick reads from its drawn position only as far as the
// entry goes, so both should take about the same time.
//
//   build/pick-entry-bench [DIRECTORY [PICKS]]
//
// The two files are written into DIRECTORY (a fresh folder under /tmp when
// none is given, removed afterwards) and then picked from PICKS times each
// (default 20000), as the quote job does it: open, draw a position below
// the length less the margin, copy the entry, close.  The files are fresh,
// so they sit in the page cache; the figures are the tool's own cost.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bulletins/quote.h"
#include "filesystem/posix_file_system.h"
#include "system/clock.h"
#include "system/environment.h"
#include "system/error.h"
#include "system/random.h"

namespace {

using vestran::File;

// Entries of 40 to 200 bytes of text, "~" before each and at the end.
void WriteQuoteFile(const std::string& path, uint64_t size) {
  std::mt19937 generator(1994);
  std::uniform_int_distribution<int> length(40, 200);
  std::string block;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  uint64_t written = 0;
  while (written < size) {
    block.clear();
    while (block.size() < 1 << 20 && written + block.size() < size) {
      block += '~';
      block += std::string(static_cast<size_t>(length(generator)), 'x');
      block += "\r\n";
    }
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
    written += block.size();
  }
  out << '~';
}

struct Figures {
  double mean_us;
  double median_us;
  double max_us;
  uint64_t bytes_copied;
};

Figures TimePicks(vestran::FileSystem& fs, vestran::RandomSource& random, const std::string& path,
                  int picks) {
  std::vector<double> times;
  times.reserve(static_cast<size_t>(picks));
  uint64_t copied = 0;
  for (int i = 0; i < picks; ++i) {
    auto start = std::chrono::steady_clock::now();
    std::unique_ptr<File> file = fs.Open(path, vestran::OpenMode::kRead);
    uint64_t position = vestran::DrawEntryPosition(random, *file, vestran::kThoughtMargin);
    std::string entry;
    vestran::PickEntry(*file, position, entry);
    file->Close();
    auto end = std::chrono::steady_clock::now();
    copied += entry.size();
    times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  std::sort(times.begin(), times.end());
  double sum = 0;
  for (double t : times) sum += t;
  return {sum / picks, times[times.size() / 2], times.back(), copied};
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::string dir;
  bool own_dir = argc < 2;
  if (own_dir) {
    std::string pattern = (fs::temp_directory_path() / "pick-entry-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      return 1;
    }
    dir = pattern;
  } else {
    dir = argv[1];
  }
  int picks = argc >= 3 ? std::max(1, std::atoi(argv[2])) : 20000;

  const std::string big = dir + "/big.qts";
  const std::string small = dir + "/small.qts";
  WriteQuoteFile(big, 100ull * 1024 * 1024);
  WriteQuoteFile(small, 10 * 1024);

  vestran::ProcessEnvironment env;
  vestran::PosixFileSystem files(env);
  vestran::SystemClock clock;
  vestran::ClockSeededRandom random(clock);
  int status = 0;
  try {
#ifndef __OPTIMIZE__
    std::printf(
        "(an unoptimised build: configure with -DCMAKE_BUILD_TYPE=RelWithDebInfo "
        "for figures to compare)\n");
#endif
    std::printf("%d picks each, times per pick (open, draw, copy, close):\n", picks);
    for (const auto& [label, path] : {std::pair{"100 MB", big}, std::pair{"10 kB", small}}) {
      Figures f = TimePicks(files, random, path, picks);
      std::printf(
          "  %-7s %10ju bytes  mean %7.2f us  median %7.2f us  max %8.2f us  (%.0f bytes/entry)\n",
          label, static_cast<uintmax_t>(fs::file_size(path)), f.mean_us, f.median_us, f.max_us,
          static_cast<double>(f.bytes_copied) / picks);
    }
  } catch (const vestran::RunError& e) {
    std::fprintf(stderr, "%s\n", e.Report().c_str());
    status = 1;
  }
  if (own_dir) {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  } else {
    fs::remove(big);
    fs::remove(small);
  }
  return status;
}

// make-sample-bbs [--release 1990s|y2ka2|1.x] DRIVE_DIR WORK_DIR
//
// Writes a complete sample BBS, dated today: the BBS and FrontDoor under
// DRIVE_DIR (map it as drive C with VESTRAN_DRIVE_C) and the tool's own
// files in WORK_DIR (the current directory of a run).  --release picks the
// BBS release whose files it writes, the mid-1990s one unless told.  It
// never overwrites a file.
#include <ctime>
#include <iostream>
#include <string>

#include "fixtures/sample_bbs.h"

namespace {

constexpr char kUsage[] = "usage: make-sample-bbs [--release 1990s|y2ka2|1.x] DRIVE_DIR WORK_DIR\n";

bool ParseRelease(const std::string& name, vestran::SampleRelease& release) {
  if (name == "1990s") {
    release = vestran::SampleRelease::kMid1990s;
  } else if (name == "y2ka2") {
    release = vestran::SampleRelease::kY2Ka2;
  } else if (name == "1.x") {
    release = vestran::SampleRelease::k1x;
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  vestran::SampleRelease release = vestran::SampleRelease::kMid1990s;
  int first = 1;
  if (argc > 1 && std::string(argv[1]) == "--release") {
    if (argc < 3 || !ParseRelease(argv[2], release)) {
      std::cerr << kUsage;
      return 2;
    }
    first = 3;
  }
  if (argc - first != 2) {
    std::cerr << kUsage;
    return 2;
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::chrono::year_month_day today{std::chrono::year(local.tm_year + 1900),
                                          std::chrono::month(local.tm_mon + 1),
                                          std::chrono::day(local.tm_mday)};
  try {
    vestran::WriteSampleBbs(vestran::BuildSampleBbs(today, release), argv[first], argv[first + 1]);
  } catch (const std::exception& e) {
    std::cerr << "make-sample-bbs: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

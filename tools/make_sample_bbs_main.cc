// make-sample-bbs DRIVE_DIR WORK_DIR
//
// Writes a complete sample BBS, dated today: the BBS and FrontDoor under
// DRIVE_DIR (map it as drive C with VESTRAN_DRIVE_C) and the tool's own
// files in WORK_DIR (the current directory of a run).  It never overwrites
// a file.
#include <ctime>
#include <iostream>

#include "fixtures/sample_bbs.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make-sample-bbs DRIVE_DIR WORK_DIR\n";
    return 2;
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::chrono::year_month_day today{std::chrono::year(local.tm_year + 1900),
                                          std::chrono::month(local.tm_mon + 1),
                                          std::chrono::day(local.tm_mday)};
  try {
    vestran::WriteSampleBbs(vestran::BuildSampleBbs(today), argv[1], argv[2]);
  } catch (const std::exception& e) {
    std::cerr << "make-sample-bbs: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

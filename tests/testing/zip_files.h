// ZIP archives in tests: what an archive holds, read back and checked by
// libzip and by Info-ZIP's unzip, and an older archive to start from.
#ifndef VESTRAN_TESTS_TESTING_ZIP_FILES_H_
#define VESTRAN_TESTS_TESTING_ZIP_FILES_H_

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vestran {

// The entries of the archive at `path`: name (its bytes as stored) ->
// contents.  libzip checks the archive's consistency and every entry's
// CRC-32 and size as it reads it whole; where unzip is installed, the
// archive must pass `unzip -t` too.  What fails is a test failure.
std::map<std::string, std::string> ReadZipEntries(const std::string& path);

// Whether `unzip -t` finds no fault in the archive; true where unzip is
// not installed.
bool UnzipFindsNoFault(const std::string& path);

// Writes an archive of `entries` (name, contents) at `path`, each name
// stored as its bytes stand (code page 437), as a DOS zip writes them.
void WriteZip(const std::string& path,
              const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace vestran

#endif  // VESTRAN_TESTS_TESTING_ZIP_FILES_H_

/*
 * Reads a ZIP archive back into a map from entry name to contents, and writes one from a list of
 * such pairs, both through libzip. Failures become gtest failures instead of error returns.
 * Reading first puts the archive to the external unzip and then opens it with libzip whatever the
 * verdict, so one bad archive can be reported by both. Writing only queues the entries; the
 * archive's bytes reach the disk when it is closed.
 */
#include "tests/testing/zip_files.h"

#include <unistd.h>
#include <zip.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace vestran {

std::map<std::string, std::string> ReadZipEntries(const std::string& path) {
  EXPECT_TRUE(UnzipFindsNoFault(path)) << "unzip -t " << path;
  std::map<std::string, std::string> entries;
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (zip == nullptr) {
    ADD_FAILURE() << "cannot open " << path << ": libzip error " << error;
    return entries;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t st;
    if (zip_stat_index(zip, index, 0, &st) != 0) {
      ADD_FAILURE() << path << ": no entry " << i;
      continue;
    }
    // The raw flag keeps libzip from converting the name to UTF-8, so a code page 437 name comes
    // back byte for byte.
    const std::string name = zip_get_name(zip, index, ZIP_FL_ENC_RAW);
    zip_file_t* file = zip_fopen_index(zip, index, 0);
    if (file == nullptr) {
      ADD_FAILURE() << path << ": cannot open " << name;
      continue;
    }
    // One byte more than the entry holds: an entry with more data than its
    // size says is a fault too.
    std::string bytes(st.size + 1, '\0');
    EXPECT_EQ(zip_fread(file, bytes.data(), bytes.size()), static_cast<zip_int64_t>(st.size))
        << path << ": " << name;
    bytes.resize(st.size);
    zip_fclose(file);
    entries[name] = bytes;
  }
  zip_close(zip);
  return entries;
}

bool UnzipFindsNoFault(const std::string& path) {
  if (::access("/usr/bin/unzip", X_OK) != 0) return true;
  const std::string command = "/usr/bin/unzip -tq '" + path + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

void WriteZip(const std::string& path,
              const std::vector<std::pair<std::string, std::string>>& entries) {
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(zip, nullptr) << path << ": libzip error " << error;
  for (const auto& [name, bytes] : entries) {
    // With 0 as the last argument libzip neither copies nor frees the buffer: the strings in
    // `entries` must stay alive and unchanged until zip_close has read them.
    zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
    ASSERT_GE(zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_CP437), 0) << name;
  }
  ASSERT_EQ(zip_close(zip), 0) << path;
}

}  // namespace vestran

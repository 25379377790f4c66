// many-files-bench: the two halves of scripts/benchmark-many-files.
//
//   many-files-bench make DIR COUNT
//       fills DIR with COUNT small message files, 00000001.MSG and on, of
//       a few hundred bytes of text each, as a Fido-style netmail folder
//       holds them (the same bytes on every run);
//   many-files-bench libzip ARCHIVE DIR
//       writes a new ZIP archive of every regular file of DIR with libzip
//       alone (its own file sources, deflate at its default level): the
//       yardstick that the backup's time and memory for the same files are
//       measured against.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "many-files-bench: %s\n", what.c_str());
  std::exit(1);
}

int Make(const std::string& dir, long count) {
  ::mkdir(dir.c_str(), 0755);
  for (long i = 1; i <= count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/%08ld.MSG", i);
    std::string text = "From: Point " + std::to_string(i % 977) + "\r\nTo: Sysop\r\nSubj: Netmail " +
                       std::to_string(i) + "\r\n\r\n";
    for (long line = 0; line < 4 + i % 7; ++line) {
      text += "Message " + std::to_string(i) + ", line " + std::to_string(line) +
              ": the echo was tossed and the nodelist came in.\r\n";
    }
    const std::string path = dir + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
        ::close(fd) != 0) {
      Die("cannot write " + path + ": " + std::strerror(errno));
    }
  }
  return 0;
}

int Libzip(const std::string& archive, const std::string& dir) {
  int error = 0;
  zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (zip == nullptr) Die("cannot create " + archive);
  DIR* listing = ::opendir(dir.c_str());
  if (listing == nullptr) Die("cannot list " + dir);
  while (const dirent* entry = ::readdir(listing)) {
    const std::string path = dir + "/" + entry->d_name;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    zip_source_t* source = zip_source_file(zip, path.c_str(), 0, -1);
    if (source == nullptr || zip_file_add(zip, entry->d_name, source, 0) < 0) {
      Die("cannot add " + path + ": " + zip_strerror(zip));
    }
  }
  ::closedir(listing);
  if (zip_close(zip) != 0) Die("cannot write " + archive + ": " + zip_strerror(zip));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "make") return Make(argv[2], std::atol(argv[3]));
  if (argc == 4 && std::string(argv[1]) == "libzip") return Libzip(argv[2], argv[3]);
  std::fprintf(stderr,
               "usage: many-files-bench make DIR COUNT\n"
               "       many-files-bench libzip ARCHIVE DIR\n");
  return 64;
}

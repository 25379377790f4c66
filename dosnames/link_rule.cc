/*
 * Judges a directory entry by comparing the owner of a link with the effective user, the
 * directory's owner and root. JudgeLinkAt gathers both stats, asks LinkIsTrusted, and has the
 * refusal put into words by DescribeUntrustedLink, which looks up account names.
 */
#include "dosnames/link_rule.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace vestran {
namespace {

// The account's name, or empty when the system has none for it.  Names
// are anybody's to choose on some systems: only printable ASCII is kept.
std::string AccountName(uid_t uid) {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 4096);
  struct passwd entry;
  struct passwd* found = nullptr;
  // ERANGE means the buffer was too small, so it doubles: from 4096 bytes, eight times at most, up
  // to 1 MiB. After that the name counts as unknown.
  while (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (found == nullptr || found->pw_name == nullptr) return {};
  std::string name = found->pw_name;
  // One byte outside 0x21..0x7E, a space included, drops the whole name, and the caller shows the
  // uid instead.
  for (char c : name) {
    if (c < 0x21 || c > 0x7E) return {};
  }
  return name;
}

}  // namespace

bool LinkIsTrusted(const struct stat& link, const struct stat& dir) {
  return link.st_uid == ::geteuid() || link.st_uid == dir.st_uid || link.st_uid == 0;
}

LinkVerdict JudgeLinkAt(int dir_fd, const char* name, std::string* cause) {
  struct stat link;
  // Without AT_SYMLINK_NOFOLLOW this would describe the link's target, and S_ISLNK below could not
  // see the link.
  if (::fstatat(dir_fd, name, &link, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? LinkVerdict::kNoLink : LinkVerdict::kUnknown;
  }
  if (!S_ISLNK(link.st_mode)) return LinkVerdict::kNoLink;
  struct stat dir;
  if (::fstat(dir_fd, &dir) != 0) return LinkVerdict::kUnknown;
  if (LinkIsTrusted(link, dir)) return LinkVerdict::kTrusted;
  if (cause != nullptr) *cause = DescribeUntrustedLink(link, dir);
  return LinkVerdict::kUntrusted;
}

std::string DescribeUntrustedLink(const struct stat& link, const struct stat& dir) {
  const std::string uid = "uid " + std::to_string(link.st_uid);
  const std::string link_owner = AccountName(link.st_uid);
  std::string dir_owner = AccountName(dir.st_uid);
  if (dir_owner.empty()) dir_owner = "uid " + std::to_string(dir.st_uid);
  return "a symbolic link owned by " + (link_owner.empty() ? uid : link_owner + " (" + uid + ")") +
         ", in a directory owned by " + dir_owner;
}

}  // namespace vestran

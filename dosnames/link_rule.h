// Which symbolic links a run follows.
//
// Anyone who can write into a directory of the BBS tree can plant a link
// there, and a program that follows it reads or writes the link's target
// with its own rights: a link planted as TEXT\BULL1.ASC would make a run
// of root's truncate any file of the system.  A symbolic link is therefore
// followed only when following it gives its owner nothing they do not have
// already:
//
//   - it is owned by the user the program runs as (geteuid), who made it
//     or took it over;
//   - it is owned by the owner of the directory that holds it, who could
//     put any file under that name anyway (the rule of the kernel's
//     fs.protected_symlinks for sticky directories, here in every
//     directory);
//   - it is owned by root, who can read and write every file already.
//
// Every link met on the way to a file counts, in the directories on the
// way as well as the file's own name (trusted_path.h walks a path so).
#ifndef VESTRAN_DOSNAMES_LINK_RULE_H_
#define VESTRAN_DOSNAMES_LINK_RULE_H_

#include <sys/stat.h>

#include <string>

namespace vestran {

// Whether the symbolic link `link` (its lstat), which lies in the
// directory `dir` (its stat), may be followed.
bool LinkIsTrusted(const struct stat& link, const struct stat& dir);

enum class LinkVerdict {
  kNoLink,     // the entry is no symbolic link (or does not exist)
  kTrusted,    // a symbolic link that may be followed
  kUntrusted,  // a symbolic link that must not be followed
  kUnknown,    // the entry or the directory could not be looked at (errno is set)
};

// The verdict on the entry `name` of the open directory `dir_fd` (an
// O_PATH descriptor will do).  With kUntrusted, `cause` (when given) gets
// the description of DescribeUntrustedLink.
LinkVerdict JudgeLinkAt(int dir_fd, const char* name, std::string* cause = nullptr);

// "a symbolic link owned by nobody (uid 65534), in a directory owned by
// root": the cause part of the line that reports a link not followed.
std::string DescribeUntrustedLink(const struct stat& link, const struct stat& dir);

// The hint that follows it: "remove it or make it yours".
inline constexpr char kUntrustedLinkHint[] = "remove it or make it yours";

}  // namespace vestran

#endif  // VESTRAN_DOSNAMES_LINK_RULE_H_

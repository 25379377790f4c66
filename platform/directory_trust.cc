/*
 * Finds a directory, on the way to a given one, that an account other than root can write, and
 * refuses to run as root there. RefuseRootInDirectoriesOthersCanWrite asks a DirectoryTrust about
 * each check and throws a Refusal for the first directory found. PosixDirectoryTrust walks the
 * chain from DirectoriesUpTo twice, by the path as given and then by its real path. For each
 * directory it reads owner, mode and ACL, lets WritersBesidesRoot reduce them to the foreign
 * writers, and passes over a sticky directory that guards a root-owned entry below.
 * UntrustedDirectoryCause words the finding and its remedy.
 */
#include "platform/directory_trust.h"

#include <acl/libacl.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "platform/error.h"

namespace vestran {
namespace {

// User and group 0 alike. The masks below are octal mode bits: a mode of 01777 has all three of
// them set.
constexpr unsigned kRoot = 0;
constexpr unsigned kGroupWrite = 020;
constexpr unsigned kOthersWrite = 02;
constexpr unsigned kSticky = 01000;

// Works on the text alone, so "." and ".." and links stay as they are. "//srv//c/" becomes
// "/srv/c"; "/" and the empty string are unchanged. DirectoriesUpTo depends on this form when it
// compares a path with its stop.
std::string Normalized(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// Compares whole components of normalized paths: with stop "/srv/c", "/srv/c/RG" has a slash at
// index 6 and lies under it, "/srv/cx" has an x there and does not. "/" needs its own branch,
// because it already ends in the slash that the general test looks for behind it.
bool LiesUnder(const std::string& path, const std::string& stop) {
  if (stop == "/") return !path.empty() && path[0] == '/';
  return path == stop || (path.size() > stop.size() && path.compare(0, stop.size(), stop) == 0 &&
                          path[stop.size()] == '/');
}

// The directory's owner, group, mode and access ACL, judged by what the
// path leads to; nothing when it is no directory that can be opened.
std::optional<DirectoryFacts> InspectDirectory(const std::string& path) {
  // A directory is opened without side effects; O_DIRECTORY keeps anything
  // else (a FIFO, a device) from being opened at all.
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat st;
  // Mode and ACL are both read through the one descriptor, so they describe the same directory
  // even if the path is renamed in between.
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  DirectoryFacts facts;
  facts.owner = st.st_uid;
  facts.group = st.st_gid;
  // Drops the file type and keeps the sticky bit: 041777 becomes 01777.
  facts.mode = st.st_mode & 07777;
  // A file system without ACLs (ENOTSUP) has the mode bits only.
  acl_t acl = ::acl_get_fd(fd);
  ::close(fd);
  if (acl == nullptr) return facts;
  std::vector<AclEntry> entries;
  acl_entry_t entry;
  // acl_get_entry gives 1 for an entry, 0 at the end and -1 on an error, so both of the latter end
  // the loop.
  for (int got = ::acl_get_entry(acl, ACL_FIRST_ENTRY, &entry); got == 1;
       got = ::acl_get_entry(acl, ACL_NEXT_ENTRY, &entry)) {
    acl_tag_t tag;
    acl_permset_t permset;
    if (::acl_get_tag_type(entry, &tag) != 0 || ::acl_get_permset(entry, &permset) != 0) continue;
    AclEntry e;
    e.write = ::acl_get_perm(permset, ACL_WRITE) == 1;
    switch (tag) {
      case ACL_USER_OBJ:
        e.tag = AclEntry::kUserObj;
        break;
      case ACL_GROUP_OBJ:
        e.tag = AclEntry::kGroupObj;
        break;
      case ACL_MASK:
        e.tag = AclEntry::kMask;
        break;
      case ACL_OTHER:
        e.tag = AclEntry::kOther;
        break;
      case ACL_USER:
      case ACL_GROUP: {
        e.tag = tag == ACL_USER ? AclEntry::kUser : AclEntry::kGroup;
        void* qualifier = ::acl_get_qualifier(entry);
        if (qualifier == nullptr) continue;
        // The qualifier is a uid_t for a named user and a gid_t for a named group, in memory that
        // libacl allocated; the id is copied out before it is freed.
        e.id = tag == ACL_USER ? *static_cast<uid_t*>(qualifier) : *static_cast<gid_t*>(qualifier);
        ::acl_free(qualifier);
        break;
      }
      default:
        continue;
    }
    entries.push_back(e);
  }
  ::acl_free(acl);
  // Three entries are the mode bits themselves.
  if (entries.size() > 3) facts.acl = std::move(entries);
  return facts;
}

// The owner of the entry at `path` itself (a link's own owner); nothing
// when there is no such entry.
std::optional<unsigned> EntryOwner(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return st.st_uid;
}

std::string Canonical(const std::string& path) {
  // With a null buffer realpath allocates the result with malloc, hence the deleter. An empty
  // string means that the path could not be resolved, for example because a part of it is missing.
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

size_t NameBufferSize(int which) {
  // sysconf gives -1 when there is no fixed limit. The size is just a start, since the callers
  // double it on ERANGE.
  long size = ::sysconf(which);
  return size > 0 ? static_cast<size_t>(size) : 16384;
}

// Falls back to the number in decimal when the id has no name or the lookup fails, so the result
// is never empty. The buffer doubles while it is under 1 MiB: from 16384 bytes, six doublings
// reach 1048576, and an ERANGE there ends in the fallback. pw_name points into the buffer, so it
// is copied into the returned string.
std::string UserName(unsigned uid) {
  std::vector<char> buffer(NameBufferSize(_SC_GETPW_R_SIZE_MAX));
  for (;;) {
    struct passwd pw;
    struct passwd* found = nullptr;
    int err = ::getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &found);
    if (err == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (err == 0 && found != nullptr && found->pw_name[0] != '\0') return found->pw_name;
    return std::to_string(uid);
  }
}

std::string GroupName(unsigned gid) {
  std::vector<char> buffer(NameBufferSize(_SC_GETGR_R_SIZE_MAX));
  for (;;) {
    struct group gr;
    struct group* found = nullptr;
    int err = ::getgrgid_r(gid, &gr, buffer.data(), buffer.size(), &found);
    if (err == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (err == 0 && found != nullptr && found->gr_name[0] != '\0') return found->gr_name;
    return std::to_string(gid);
  }
}

// The first directory of `chain` (nearest first) that others can write.
std::optional<UntrustedDirectory> FirstWritableByOthers(const std::vector<std::string>& chain) {
  for (size_t i = 0; i < chain.size(); ++i) {
    std::optional<DirectoryFacts> facts = InspectDirectory(chain[i]);
    // A directory that does not exist yet is passed over and its parents are judged, since that is
    // where it would be made.
    if (!facts) continue;
    DirectoryWriters writers = WritersBesidesRoot(*facts);
    if (!writers.Any()) continue;
    // The sticky bit matters only for a directory above the first: there the question is whether
    // others can swap the entry leading down. In the first one they could simply add files. A
    // root-owned 01777 directory thus passes as a parent of a root-owned entry, but not as
    // chain[0].
    if (i > 0) {
      // A missing entry below is no entry that the sticky bit keeps: others
      // could make it.
      std::optional<unsigned> child_owner = EntryOwner(chain[i - 1]);
      if (child_owner && StickyGuardsEntry(*facts, *child_owner)) continue;
    }
    UntrustedDirectory found;
    found.path = chain[i];
    found.facts = *facts;
    found.writers = writers;
    found.owner_name = UserName(facts->owner);
    if (writers.group) found.group_name = GroupName(*writers.group);
    if (writers.acl_grant) {
      found.acl_name = writers.acl_grant->tag == AclEntry::kUser ? UserName(writers.acl_grant->id)
                                                                 : GroupName(writers.acl_grant->id);
    }
    return found;
  }
  return std::nullopt;
}

}  // namespace

DirectoryWriters WritersBesidesRoot(const DirectoryFacts& facts) {
  DirectoryWriters writers;
  writers.foreign_owner = facts.owner != kRoot;
  // Read from the mode even with an ACL: its entry for others equals these bits, and the mask does
  // not limit it.
  writers.world = (facts.mode & kOthersWrite) != 0;
  // Without an ACL the mode's group bits are the owning group's: mode 0775 with group 50 gives
  // group 50, with group 0 none. With an ACL those bits show the mask instead, so the entries must
  // be read.
  if (facts.acl.empty()) {
    if ((facts.mode & kGroupWrite) != 0 && facts.group != kRoot) writers.group = facts.group;
    return writers;
  }
  // With an ACL, the owning group's entry and the named entries give only
  // what the mask lets through (an ACL without a mask has no named entries).
  bool mask_write = true;
  // A pass of its own, so that the mask is known before an entry is judged, wherever it stands in
  // the list.
  for (const AclEntry& e : facts.acl) {
    if (e.tag == AclEntry::kMask) mask_write = e.write;
  }
  if (!mask_write) return writers;
  for (const AclEntry& e : facts.acl) {
    if (!e.write) continue;
    if (e.tag == AclEntry::kGroupObj && facts.group != kRoot) writers.group = facts.group;
    // Keeps the first named grant and ignores later ones; the report has room for one.
    if ((e.tag == AclEntry::kUser || e.tag == AclEntry::kGroup) && e.id != kRoot &&
        !writers.acl_grant) {
      writers.acl_grant = e;
    }
  }
  return writers;
}

bool StickyGuardsEntry(const DirectoryFacts& facts, unsigned child_owner) {
  // In a sticky directory an entry can be renamed or removed by its own owner, the directory's
  // owner or a privileged process, so both owners have to be root for the entry to stay put.
  return facts.owner == kRoot && (facts.mode & kSticky) != 0 && child_owner == kRoot;
}

std::vector<std::string> DirectoriesUpTo(const std::string& path, const std::string& stop) {
  std::string p = Normalized(path);
  const std::string s = Normalized(stop);
  std::vector<std::string> chain;
  if (p.empty()) return chain;
  // "/srv/c/RG" with stop "/srv" gives "/srv/c/RG", "/srv/c", "/srv". A stop that is empty or not
  // above the path does not bound the walk, which then goes up to "/", or to the first component
  // of a relative path.
  const bool bounded = !s.empty() && LiesUnder(p, s);
  for (;;) {
    chain.push_back(p);
    if ((bounded && p == s) || p == "/") break;
    const size_t slash = p.rfind('/');
    if (slash == std::string::npos) break;
    // The parent of "/srv" is "/"; substr(0, 0) would give an empty string.
    p = slash == 0 ? "/" : p.substr(0, slash);
  }
  return chain;
}

bool PosixDirectoryTrust::RunsAsRoot() { return ::geteuid() == 0; }

std::optional<UntrustedDirectory> PosixDirectoryTrust::FindWritableByOthers(
    const std::string& directory, const std::string& stop) {
  if (auto found = FirstWritableByOthers(DirectoriesUpTo(directory, stop))) return found;
  // The real path, when links lead elsewhere: the directories above the
  // place a link leads to are on the way too.
  const std::string real = Canonical(directory);
  if (real.empty()) return std::nullopt;
  // The stop is resolved as well: a real path need not lie under a stop still spelled through a
  // link, and the walk would then run on to "/".
  const std::string real_stop = Canonical(stop);
  return FirstWritableByOthers(DirectoriesUpTo(real, real_stop.empty() ? stop : real_stop));
}

std::string UntrustedDirectoryCause(const UntrustedDirectory& found, const std::string& program,
                                    StartedBy started_by) {
  const DirectoryWriters& w = found.writers;
  std::string cause =
      "owned by " + found.owner_name + " (uid " + std::to_string(found.facts.owner) + ")";
  std::string remedy;
  auto add_remedy = [&](const std::string& command) {
    remedy += (remedy.empty() ? "" : ", ") + command;
  };
  if (w.group) {
    cause += ", group-writable by " + found.group_name + " (gid " + std::to_string(*w.group) + ")";
    add_remedy("chmod g-w");
  }
  if (w.world) {
    cause += ", world-writable";
    add_remedy("chmod o-w");
  }
  if (w.acl_grant) {
    const bool user = w.acl_grant->tag == AclEntry::kUser;
    cause += std::string(", writable by ") + (user ? "user " : "group ") + found.acl_name + " (" +
             (user ? "uid " : "gid ") + std::to_string(w.acl_grant->id) + ") through its ACL";
    add_remedy(std::string("setfacl -x ") + (user ? "u:" : "g:") + found.acl_name);
  }
  // A foreign owner outranks the collected commands, which are dropped here: taking the others'
  // access away would still leave the owner able to write.
  if (w.foreign_owner) {
    const std::string& owner = found.owner_name;
    return cause + "; run " + program + " as " + owner + " instead (" +
           (started_by == StartedBy::kSchedule
                ? std::string("in that user's crontab, or with User= in the systemd unit")
                : "sudo -u " + owner + " " + program) +
           ")";
  }
  return cause + "; take that access away (" + remedy + ")";
}

void RefuseRootInDirectoriesOthersCanWrite(DirectoryTrust& trust, const std::string& program,
                                           StartedBy started_by,
                                           const std::vector<TrustedDirectoryCheck>& checks) {
  if (!trust.RunsAsRoot()) return;
  // The first finding ends the run of checks by throwing, so their order decides which directory
  // is reported.
  for (const TrustedDirectoryCheck& check : checks) {
    std::optional<UntrustedDirectory> found = trust.FindWritableByOthers(check.path, check.stop);
    if (!found) continue;
    throw Refusal(
        kExitNoPermission,
        DiagnosticLine(program, "will not run as root in a directory another account can write",
                       found->path, UntrustedDirectoryCause(*found, program, started_by)));
  }
}

}  // namespace vestran

#include "dosnames/directory_trust.h"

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
#include <new>

#include "system/error.h"

namespace vestran {
namespace {

constexpr unsigned kRoot = 0;
constexpr unsigned kGroupWrite = 020;
constexpr unsigned kOthersWrite = 02;
constexpr unsigned kSticky = 01000;

std::string Normalized(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// The owner, group, mode and access ACL of what the open descriptor `fd`
// leads to (closed here).
DirectoryFacts FactsOf(int fd, const struct stat& st) {
  DirectoryFacts facts;
  facts.owner = st.st_uid;
  facts.group = st.st_gid;
  facts.mode = st.st_mode & 07777;
  // A file system without ACLs (ENOTSUP) has the mode bits only.  Memory
  // that runs out is no such answer: taken for "no ACL" it would pass a
  // directory that an ACL opens to others, so it ends the run (203).
  acl_t acl = ::acl_get_fd(fd);
  const int acl_error = errno;
  ::close(fd);
  if (acl == nullptr) {
    if (acl_error == ENOMEM) throw std::bad_alloc();
    return facts;
  }
  std::vector<AclEntry> entries;
  acl_entry_t entry;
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
        if (qualifier == nullptr) {
          ::acl_free(acl);
          throw std::bad_alloc();  // the one way it fails on an entry of this tag
        }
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

// The facts of the directory `path` leads to; nothing when it is no
// directory that can be opened.
std::optional<DirectoryFacts> InspectDirectory(const std::string& path) {
  // A directory is opened without side effects; O_DIRECTORY keeps anything
  // else (a FIFO, a device) from being opened at all.
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  return FactsOf(fd, st);
}

// The facts of the regular file `path` leads to; nothing when it is
// missing or of another kind.
std::optional<DirectoryFacts> InspectFile(const std::string& path) {
  // Looked at before it is opened: opening a device or a FIFO can act.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // Its mode bits tell what they can.
    DirectoryFacts facts;
    facts.owner = st.st_uid;
    facts.group = st.st_gid;
    facts.mode = st.st_mode & 07777;
    return facts;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  return FactsOf(fd, st);
}

// The owner of the entry at `path` itself (a link's own owner); nothing
// when there is no such entry.
std::optional<unsigned> EntryOwner(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return st.st_uid;
}

std::string Canonical(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

size_t NameBufferSize(int which) {
  long size = ::sysconf(which);
  return size > 0 ? static_cast<size_t>(size) : 16384;
}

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

UntrustedEntry Describe(const std::string& path, bool is_file, const DirectoryFacts& facts,
                        const DirectoryWriters& writers) {
  UntrustedEntry found;
  found.path = path;
  found.is_file = is_file;
  found.facts = facts;
  found.writers = writers;
  found.owner_name = UserName(facts.owner);
  if (writers.group) found.group_name = GroupName(*writers.group);
  if (writers.acl_grant) {
    found.acl_name = writers.acl_grant->tag == AclEntry::kUser ? UserName(writers.acl_grant->id)
                                                               : GroupName(writers.acl_grant->id);
  }
  return found;
}

// The first entry of `chain` (nearest first) that others can write.  The
// first is a file when `file_first`, every other one a directory; each
// directory after the first is above the entry before it, whose owner
// decides whether its sticky bit keeps it.
std::optional<UntrustedEntry> FirstWritableByOthers(const std::vector<std::string>& chain,
                                                    bool file_first) {
  for (size_t i = 0; i < chain.size(); ++i) {
    const bool is_file = file_first && i == 0;
    std::optional<DirectoryFacts> facts =
        is_file ? InspectFile(chain[i]) : InspectDirectory(chain[i]);
    if (!facts) continue;
    DirectoryWriters writers = WritersBesidesRoot(*facts);
    if (!writers.Any()) continue;
    if (i > 0) {
      // A missing entry below is no entry that the sticky bit keeps: others
      // could make it.
      std::optional<unsigned> child_owner = EntryOwner(chain[i - 1]);
      if (child_owner && StickyGuardsEntry(*facts, *child_owner)) continue;
    }
    return Describe(chain[i], is_file, *facts, writers);
  }
  return std::nullopt;
}

// The directory that holds `path`, as written ("." for a bare name).
std::string ParentOf(const std::string& path) {
  const std::string p = Normalized(path);
  const size_t slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : p.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const std::string p = Normalized(path);
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// `file` and the directories above it, nearest first.
std::vector<std::string> FileChain(const std::string& file, const std::string& parent) {
  std::vector<std::string> chain = {file};
  const std::vector<std::string> above = DirectoriesUpTo(parent);
  chain.insert(chain.end(), above.begin(), above.end());
  return chain;
}

// Whether posix_spawnp would start the file `path`: a regular file this
// process may execute.
bool Runnable(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string OctalMode(unsigned mode) {
  std::string text;
  for (int shift = 9; shift >= 0; shift -= 3)
    text += static_cast<char>('0' + ((mode >> shift) & 7));
  return text;
}

}  // namespace

DirectoryWriters WritersBesidesRoot(const DirectoryFacts& facts) {
  DirectoryWriters writers;
  writers.foreign_owner = facts.owner != kRoot;
  writers.world = (facts.mode & kOthersWrite) != 0;
  if (facts.acl.empty()) {
    if ((facts.mode & kGroupWrite) != 0 && facts.group != kRoot) writers.group = facts.group;
    return writers;
  }
  // With an ACL, the owning group's entry and the named entries give only
  // what the mask lets through (an ACL without a mask has no named entries).
  bool mask_write = true;
  for (const AclEntry& e : facts.acl) {
    if (e.tag == AclEntry::kMask) mask_write = e.write;
  }
  if (!mask_write) return writers;
  for (const AclEntry& e : facts.acl) {
    if (!e.write) continue;
    if (e.tag == AclEntry::kGroupObj && facts.group != kRoot) writers.group = facts.group;
    if ((e.tag == AclEntry::kUser || e.tag == AclEntry::kGroup) && e.id != kRoot &&
        !writers.acl_grant) {
      writers.acl_grant = e;
    }
  }
  return writers;
}

bool StickyGuardsEntry(const DirectoryFacts& facts, unsigned child_owner) {
  return facts.owner == kRoot && (facts.mode & kSticky) != 0 && child_owner == kRoot;
}

std::vector<std::string> DirectoriesUpTo(const std::string& path) {
  std::string p = Normalized(path);
  std::vector<std::string> chain;
  if (p.empty()) return chain;
  for (;;) {
    chain.push_back(p);
    if (p == "/") break;
    const size_t slash = p.rfind('/');
    if (slash == std::string::npos) break;
    p = slash == 0 ? "/" : p.substr(0, slash);
  }
  return chain;
}

bool PosixDirectoryTrust::RunsAsRoot() { return ::geteuid() == 0; }

std::optional<UntrustedEntry> PosixDirectoryTrust::FindWritableByOthers(
    const std::string& directory) {
  if (auto found = FirstWritableByOthers(DirectoriesUpTo(directory), /*file_first=*/false)) {
    return found;
  }
  // The real path, when links lead elsewhere: the directories above the
  // place a link leads to are on the way too.
  const std::string real = Canonical(directory);
  if (real.empty()) return std::nullopt;
  return FirstWritableByOthers(DirectoriesUpTo(real), /*file_first=*/false);
}

std::optional<UntrustedEntry> PosixDirectoryTrust::FindFileWritableByOthers(
    const std::string& file) {
  if (auto found = FirstWritableByOthers(FileChain(file, ParentOf(file)), /*file_first=*/true)) {
    return found;
  }
  // The real path: where a link of the file's own name leads, or for a
  // file yet to be made, the real place of its directory.
  std::string real = Canonical(file);
  if (real.empty()) {
    const std::string real_parent = Canonical(ParentOf(file));
    if (real_parent.empty()) return std::nullopt;
    real = (real_parent == "/" ? "" : real_parent) + "/" + BaseOf(file);
  }
  return FirstWritableByOthers(FileChain(real, ParentOf(real)), /*file_first=*/true);
}

ProgramFinding PosixDirectoryTrust::FindProgramWritableByOthers(const std::string& program) {
  ProgramFinding finding;
  if (program.find('/') != std::string::npos) {
    if (Runnable(program)) finding.path = program;
    finding.untrusted = FindFileWritableByOthers(program);
    return finding;
  }
  // posix_spawnp's search: each directory of PATH in turn ("" is the
  // current directory), the first file there that may be executed.
  const char* search = ::getenv("PATH");
  const std::string path_list = search != nullptr ? search : "/bin:/usr/bin";
  std::vector<std::string> searched;
  for (size_t at = 0;;) {
    const size_t colon = path_list.find(':', at);
    std::string directory =
        path_list.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
    if (directory.empty()) directory = ".";
    const std::string candidate = directory + (directory.ends_with("/") ? "" : "/") + program;
    if (Runnable(candidate)) {
      finding.path = candidate;
      break;
    }
    searched.push_back(directory);
    if (colon == std::string::npos) break;
    at = colon + 1;
  }
  for (const std::string& directory : searched) {
    finding.untrusted = FindWritableByOthers(directory);
    if (finding.untrusted) return finding;
  }
  if (!finding.path.empty()) finding.untrusted = FindFileWritableByOthers(finding.path);
  return finding;
}

namespace {

// Who can write, as the cause names them: ", group-writable by dosbox (gid
// 2000)" and so on, each with its remedy.
std::string NameWriters(const UntrustedEntry& found, const char* group_remedy,
                        const char* world_remedy, std::vector<std::string>& remedies) {
  const DirectoryWriters& w = found.writers;
  std::string cause;
  auto add_remedy = [&](const std::string& command) {
    for (const std::string& r : remedies) {
      if (r == command) return;
    }
    remedies.push_back(command);
  };
  if (w.group) {
    cause += ", group-writable by " + found.group_name + " (gid " + std::to_string(*w.group) + ")";
    add_remedy(group_remedy);
  }
  if (w.world) {
    cause += ", world-writable";
    add_remedy(world_remedy);
  }
  if (w.acl_grant) {
    const bool user = w.acl_grant->tag == AclEntry::kUser;
    cause += std::string(", writable by ") + (user ? "user " : "group ") + found.acl_name + " (" +
             (user ? "uid " : "gid ") + std::to_string(w.acl_grant->id) + ") through its ACL";
    add_remedy(std::string("setfacl -x ") + (user ? "u:" : "g:") + found.acl_name);
  }
  return cause;
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

std::string OwnedBy(const UntrustedEntry& found) {
  return "owned by " + found.owner_name + " (uid " + std::to_string(found.facts.owner) + ")";
}

std::string DirectoryCause(const UntrustedEntry& found, const std::string& program,
                           StartedBy started_by) {
  std::vector<std::string> remedies;
  const std::string cause = OwnedBy(found) + NameWriters(found, "chmod g-w", "chmod o-w", remedies);
  if (found.writers.foreign_owner) {
    const std::string& owner = found.owner_name;
    return cause + "; run " + program + " as " + owner + " instead (" +
           (started_by == StartedBy::kSchedule
                ? std::string("in that user's crontab, or with User= in the systemd unit")
                : "sudo -u " + owner + " " + program) +
           ")";
  }
  return cause + "; take that access away (" + Joined(remedies) + ")";
}

// A file of another account's is given to root: the run is root's, and
// whoever owns the file can change it whatever its mode says.
std::string FileCause(const UntrustedEntry& found) {
  std::vector<std::string> remedies;
  if (found.writers.foreign_owner) remedies.push_back("chown root");
  const bool others_write = found.writers.group || found.writers.world || found.writers.acl_grant;
  const std::string cause = OwnedBy(found) + ", mode " + OctalMode(found.facts.mode) +
                            NameWriters(found, "chmod go-w", "chmod go-w", remedies);
  const std::string what =
      found.writers.foreign_owner
          ? (others_write ? "make it root's and take that access away" : "make it root's")
          : "take that access away";
  return cause + "; " + what + " (" + Joined(remedies) + ")";
}

}  // namespace

std::string UntrustedEntryCause(const UntrustedEntry& found, const std::string& program,
                                StartedBy started_by) {
  return found.is_file ? FileCause(found) : DirectoryCause(found, program, started_by);
}

void RefuseRootWhereOthersCanWrite(DirectoryTrust& trust, const std::string& program,
                                   StartedBy started_by, const std::vector<TrustCheck>& checks) {
  if (!trust.RunsAsRoot()) return;
  for (const TrustCheck& check : checks) {
    std::optional<UntrustedEntry> found;
    const char* what = kRootInDirectory;
    switch (check.kind) {
      case TrustCheck::kDirectory:
        found = trust.FindWritableByOthers(check.path);
        break;
      case TrustCheck::kFile:
        found = trust.FindFileWritableByOthers(check.path);
        if (found && found->is_file) what = kRootWithFile;
        break;
      case TrustCheck::kProgram:
        found = trust.FindProgramWritableByOthers(check.path).untrusted;
        what = kRootWithProgram;
        break;
    }
    if (!found) continue;
    throw Refusal(kExitNoPermission,
                  DiagnosticLine(program, what, found->path,
                                 UntrustedEntryCause(*found, program, started_by)));
  }
}

}  // namespace vestran

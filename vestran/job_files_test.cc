// Each job's files are described once, beside the job (core/job_files.h),
// and the check run lists that description: on the sample BBS of each
// release, every job uses exactly the names that the check run lists for
// it, spelled as the check run spells them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "bbsdata/bbs_release.h"
#include "bbsdata/config_record.h"
#include "bbsdata/history_record.h"
#include "core/bulletin.h"
#include "dosnames/dos_path.h"
#include "fixtures/sample_bbs.h"
#include "system/cp437.h"
#include "tests/testing/fake_bbs.h"
#include "vestran/check_run.h"
#include "vestran/job_table.h"

namespace vestran {
namespace {

const std::chrono::year_month_day kToday(std::chrono::year(1994) / 8 / 14);

// A name as the file system finds it: without regard to case, separator
// or a directory's closing backslash.
std::string Key(const std::string& dos_name) {
  std::string key;
  for (char c : dos_name) key += c == '/' ? '\\' : AsciiUpper(c);
  while (!key.empty() && key.back() == '\\') key.pop_back();
  return key;
}

// The fake BBS holding the sample tree of `release`, with a run context as
// start-up leaves it (tonight's bulletin begun).
struct SampleRun : testing::FakeBbs {
  explicit SampleRun(SampleRelease release) {
    const SampleBbs sample = BuildSampleBbs(kToday, release);
    auto dos = [](std::string path) {
      std::replace(path.begin(), path.end(), '/', '\\');
      return path;
    };
    for (const std::string& directory : sample.directories)
      fs.AddDirectory("C:\\" + dos(directory));
    for (const SampleFile& file : sample.files) {
      fs.AddFile((file.in_work_folder ? "" : "C:\\") + dos(file.path), file.bytes);
    }
    ctx.base_name = "BULL1";
    ctx.bbs_directory = kSampleBbsDirectory;
    ctx.release = FindRelease(fs, ctx.bbs_directory);
    ctx.config = ReadConfigRecord(fs, ctx.bbs_directory, ctx.bbs().config);
    ctx.latest_history = LoadLatestHistory(fs, ctx.config.DataPath(), ctx.bbs().history);
    BeginBulletinFile(ctx);
  }

  // Runs the job of `job`, recording what it uses.
  void Run(const JobEntry& job) {
    fs.ForgetNamesUsed();
    job.run(ctx);
  }

  RunContext ctx{platform};
};

struct Release {
  const char* name;
  SampleRelease release;
};
constexpr Release kReleases[] = {
    {"mid-1990s", SampleRelease::kMid1990s},
    {"Y2Ka2", SampleRelease::kY2Ka2},
    {"1.x", SampleRelease::k1x},
};

TEST(JobFilesTest, EachJobUsesTheNamesTheCheckRunListsForIt) {
  for (const Release& release : kReleases) {
    for (const JobEntry& job : kJobTable) {
      for (const char* job_switch : {job.upper_switch, job.lower_switch}) {
        SCOPED_TRACE(std::string(release.name) + " " + job_switch);
        SampleRun bbs(release.release);
        const std::vector<CheckedName> listed = CheckedJobNames(bbs.ctx, job_switch);
        bbs.Run(job);

        // Files by their spellings; the directories a job works in by the
        // names it uses in them.
        std::set<std::string> used(bbs.fs.names_used().begin(), bbs.fs.names_used().end());
        std::set<std::string> pattern_directories;
        for (const std::string& call : bbs.archiver.calls) {
          const std::string archive = call.substr(0, call.find(' '));
          used.insert(archive);
          pattern_directories.insert(Key(DosDirectoryOf(call.substr(archive.size() + 1))));
        }
        std::set<std::string> used_directories = pattern_directories;
        for (const std::string& name : used) used_directories.insert(Key(DosDirectoryOf(name)));

        std::set<std::string> files;
        std::set<std::string> directories;
        for (const CheckedName& name : listed) {
          ASSERT_NE(name.dos_name, "COMSPEC");  // not listed for a run that is not root's
          if (name.directory) {
            directories.insert(Key(name.dos_name));
            EXPECT_EQ(used_directories.count(Key(name.dos_name)), 1u)
                << "no name used in " << name.dos_name;
          } else {
            files.insert(name.spellings.begin(), name.spellings.end());
          }
        }
        EXPECT_EQ(used, files);
        for (const std::string& directory : pattern_directories) {
          EXPECT_EQ(directories.count(directory), 1u) << "archived, not listed: " << directory;
        }
        EXPECT_FALSE(files.empty() && directories.empty());
      }
    }
  }
}

// Where COMSPEC names a program, the ranking's copy and the backup's
// archives are its work: the check run of a run as root lists the program
// for the jobs that start it, and for no other.
TEST(JobFilesTest, TheProgramComspecNamesIsListedForTheJobsThatStartIt) {
  for (const JobEntry& job : kJobTable) {
    SCOPED_TRACE(job.upper_switch);
    SampleRun bbs(SampleRelease::kMid1990s);
    bbs.directories.root = true;
    bbs.env.Set("COMSPEC", "/usr/bin/dos-command");
    const std::vector<CheckedName> listed = CheckedJobNames(bbs.ctx, job.upper_switch);
    bbs.Run(job);
    const bool lists_program =
        std::any_of(listed.begin(), listed.end(),
                    [](const CheckedName& name) { return name.dos_name == "COMSPEC"; });
    EXPECT_EQ(lists_program, !bbs.processes.runs.empty());
  }
}

}  // namespace
}  // namespace vestran

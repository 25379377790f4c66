#include "jobs/night_keeping.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <stdexcept>

namespace vestran {
namespace {

// A folder in memory: each name holds a file, known by a number that
// stands for its contents (one night's archive), or something else.  Every
// link, rename and removal counts as a step; `stop_after` steps in, the
// next one throws, as a kill would end the run there.
class MemoryFolder : public NightFolder {
 public:
  struct Stopped {};

  const std::string& file_name() const override { return file_; }
  std::string PathOf(const std::string& entry) const override { return "/bbs/" + entry; }

  FolderEntry Look(const std::string& entry) override {
    FolderEntry look;
    if (others.count(entry) > 0) {
      look.kind = FolderEntry::kOther;
      look.what = others[entry];
    } else if (files.count(entry) > 0) {
      look.kind = FolderEntry::kFile;
      look.inode = static_cast<uint64_t>(files[entry]);
    }
    return look;
  }
  int Link(const std::string& from, const std::string& to) override {
    Count();
    if (!hard_links) return EPERM;
    if (files.count(to) > 0) return EEXIST;
    files[to] = files.at(from);
    return 0;
  }
  int Rename(const std::string& from, const std::string& to) override {
    Count();
    if (files.count(from) == 0) return ENOENT;
    files[to] = files[from];
    files.erase(from);
    return 0;
  }
  int Remove(const std::string& entry) override {
    Count();
    return files.erase(entry) > 0 ? 0 : ENOENT;
  }
  std::optional<std::string> ReadSmallFile(const std::string& entry) override {
    if (entry != kNightsFile || !nights_file) return std::nullopt;
    return nights_file;
  }
  int ReplaceSmallFile(const std::string& entry, const std::string& bytes) override {
    Count();
    if (entry != kNightsFile) return EINVAL;
    nights_file = bytes;
    return 0;
  }

  // Tonight's file written beside the older one and renamed over it.
  void WriteTonight(int night) {
    Count();
    files[file_] = night;
  }

  std::map<std::string, int> files;
  std::map<std::string, std::string> others;
  std::optional<std::string> nights_file;
  bool hard_links = true;
  int stop_after = -1;
  int steps = 0;

 private:
  void Count() {
    if (stop_after >= 0 && steps == stop_after) throw Stopped{};
    ++steps;
  }
  std::string file_ = "KORVDATA.ZAR";
};

// One night's run: keeping around the write of night `night`'s archive
// (none when `changed` is false: the archive stays as it is).
std::vector<std::string> RunNight(MemoryFolder& folder, int nights, const std::string& day,
                                  int night, bool changed = true,
                                  NightKeeper::Way way = NightKeeper::Way::kLink) {
  NightKeeper keeper(folder, "KORVDATA.ZAR", nights, day);
  keeper.Begin(way);
  if (changed) folder.WriteTonight(night);
  keeper.Finish();
  EXPECT_TRUE(keeper.problems().empty());
  return keeper.report();
}

using Names = std::map<std::string, int>;

TEST(KeptNightNameTest, TheExtensionsFirstLetterAndTwoDigits) {
  EXPECT_EQ(KeptNightName("KORVDATA.ZAR", 1), "KORVDATA.Z01");
  EXPECT_EQ(KeptNightName("Users.Bak", 2), "USERS.B02");
  EXPECT_EQ(KeptNightName("C:\\RG\\korvmsgs.zar", 99), "KORVMSGS.Z99");
  EXPECT_EQ(KeptNightName("NOEXT", 3), "NOEXT.N03");
}

TEST(NightsToKeepTest, NumbersFromZeroToNinetyNine) {
  struct Case {
    std::optional<std::string> value;
    int nights;
    bool warned;
  };
  const Case cases[] = {
      {std::nullopt, 0, false}, {"", 0, false},     {"0", 0, false},      {"1", 1, false},
      {"07", 7, false},         {"99", 99, false},  {"100", 0, true},     {"-1", 0, true},
      {"2 ", 0, true},          {"seven", 0, true}, {"\x1b[2J", 0, true},
  };
  for (const Case& c : cases) {
    const NightsSetting setting = NightsToKeep(c.value);
    SCOPED_TRACE(c.value.value_or("(unset)"));
    EXPECT_EQ(setting.nights, c.nights);
    EXPECT_EQ(!setting.warning.empty(), c.warned);
    if (c.warned) {
      EXPECT_EQ(setting.warning.find('\x1b'), std::string::npos);
      EXPECT_EQ(setting.warning.rfind("VESTRAN_KEEP_NIGHTS=", 0), 0u);
    }
  }
}

TEST(NightKeeperTest, ThreeNightsWithTwoKept) {
  MemoryFolder folder;
  RunNight(folder, 2, "01/01/27", 1);
  EXPECT_EQ(folder.files, (Names{{"KORVDATA.ZAR", 1}}));
  const std::vector<std::string> second = RunNight(folder, 2, "01/02/27", 2);
  EXPECT_EQ(folder.files, (Names{{"KORVDATA.ZAR", 2}, {"KORVDATA.Z01", 1}}));
  EXPECT_EQ(second, (std::vector<std::string>{"  Kept: KORVDATA.ZAR of 01/01/27 as KORVDATA.Z01"}));
  RunNight(folder, 2, "01/03/27", 3);
  EXPECT_EQ(folder.files, (Names{{"KORVDATA.ZAR", 3}, {"KORVDATA.Z01", 2}, {"KORVDATA.Z02", 1}}));
  const std::vector<std::string> fourth = RunNight(folder, 2, "01/04/27", 4);
  EXPECT_EQ(folder.files, (Names{{"KORVDATA.ZAR", 4}, {"KORVDATA.Z01", 3}, {"KORVDATA.Z02", 2}}));
  EXPECT_EQ(fourth, (std::vector<std::string>{"  Removed: KORVDATA.Z02, beyond the 2 nights kept",
                                              "  Kept: KORVDATA.ZAR of 01/03/27 as KORVDATA.Z01"}));
  EXPECT_EQ(folder.nights_file, "KORVDATA.ZAR 01/04/27\r\n");
}

TEST(NightKeeperTest, LaterRunsOfTheDayReplaceOnlyTonights) {
  MemoryFolder folder;
  RunNight(folder, 2, "01/01/27", 1);
  RunNight(folder, 2, "01/02/27", 2);
  EXPECT_TRUE(RunNight(folder, 2, "01/02/27", 3).empty());
  EXPECT_EQ(folder.files, (Names{{"KORVDATA.ZAR", 3}, {"KORVDATA.Z01", 1}}));
}

TEST(NightKeeperTest, AnUnchangedNightIsTheSameFileUnderBothNames) {
  MemoryFolder folder;
  RunNight(folder, 3, "01/01/27", 1);
  RunNight(folder, 3, "01/02/27", 0, /*changed=*/false);
  RunNight(folder, 3, "01/03/27", 3);
  EXPECT_EQ(folder.files, (Names{{"KORVDATA.ZAR", 3}, {"KORVDATA.Z01", 1}, {"KORVDATA.Z02", 1}}));
}

TEST(NightKeeperTest, FewerNightsRemoveTheSurplusAtOnce) {
  MemoryFolder folder;
  for (int night = 1; night <= 4; ++night)
    RunNight(folder, 3, "01/0" + std::to_string(night) + "/27", night);
  EXPECT_EQ(folder.files.size(), 4u);
  const std::vector<std::string> report = RunNight(folder, 1, "01/04/27", 5);
  EXPECT_EQ(folder.files, (Names{{"KORVDATA.ZAR", 5}, {"KORVDATA.Z01", 3}}));
  EXPECT_EQ(report, (std::vector<std::string>{"  Removed: KORVDATA.Z03, beyond the 1 night kept",
                                              "  Removed: KORVDATA.Z02, beyond the 1 night kept"}));
}

TEST(NightKeeperTest, WithoutHardLinksOrForAnotherProgramTheOlderFileIsRenamed) {
  for (bool links : {false, true}) {
    MemoryFolder folder;
    folder.hard_links = links;
    RunNight(folder, 2, "01/01/27", 1);
    NightKeeper keeper(folder, "KORVDATA.ZAR", 2, "01/02/27");
    keeper.Begin(links ? NightKeeper::Way::kRename : NightKeeper::Way::kLink);
    // Nothing stands in the file's place for a program that writes in place.
    EXPECT_EQ(folder.files, (Names{{"KORVDATA.Z00", 1}}));
    folder.WriteTonight(2);
    keeper.Finish();
    EXPECT_EQ(folder.files, (Names{{"KORVDATA.ZAR", 2}, {"KORVDATA.Z01", 1}}));
  }
}

// Without hard links an archive the archiver still reads is renamed to its
// kept name only when tonight's is about to take its place; a night on
// which it does not (nothing changed) keeps nothing, and records no day.
TEST(NightKeeperTest, WithoutHardLinksTheArchiveIsKeptJustBeforeItIsReplaced) {
  MemoryFolder folder;
  folder.hard_links = false;
  RunNight(folder, 2, "01/01/27", 1);
  {
    NightKeeper keeper(folder, "KORVDATA.ZAR", 2, "01/02/27");
    keeper.Begin(NightKeeper::Way::kLinkOrLater);
    EXPECT_TRUE(keeper.deferred());
    EXPECT_EQ(folder.files, (Names{{"KORVDATA.ZAR", 1}}));
    keeper.Finish();  // nothing changed: the archiver never replaced it
    EXPECT_EQ(folder.files, (Names{{"KORVDATA.ZAR", 1}}));
    EXPECT_TRUE(keeper.problems().empty());
  }
  NightKeeper keeper(folder, "KORVDATA.ZAR", 2, "01/02/27");
  keeper.Begin(NightKeeper::Way::kLinkOrLater);
  ASSERT_TRUE(keeper.deferred());
  keeper.KeepBeforeReplacing();
  EXPECT_EQ(folder.files, (Names{{"KORVDATA.Z00", 1}}));
  folder.WriteTonight(2);
  keeper.Finish();
  EXPECT_EQ(folder.files, (Names{{"KORVDATA.ZAR", 2}, {"KORVDATA.Z01", 1}}));
  EXPECT_EQ(folder.nights_file, "KORVDATA.ZAR 01/02/27\r\n");
}

TEST(NightKeeperTest, ADamagedOlderArchiveIsNoNight) {
  MemoryFolder folder;
  RunNight(folder, 2, "01/01/27", 1);
  RunNight(folder, 2, "01/02/27", 2);
  NightKeeper keeper(folder, "KORVDATA.ZAR", 2, "01/03/27");
  keeper.Begin(NightKeeper::Way::kLink);
  folder.WriteTonight(3);
  keeper.Finish(/*older_damaged=*/true);
  EXPECT_EQ(folder.files, (Names{{"KORVDATA.ZAR", 3}, {"KORVDATA.Z01", 1}}));
  EXPECT_EQ(keeper.report(),
            (std::vector<std::string>{"  Not kept: KORVDATA.ZAR of 01/02/27, which was damaged"}));
}

TEST(NightKeeperTest, AKeptNameHoldingAnotherKindIsLeftAlone) {
  MemoryFolder folder;
  RunNight(folder, 2, "01/01/27", 1);
  RunNight(folder, 2, "01/02/27", 2);
  folder.others["KORVDATA.Z02"] = "a directory";
  NightKeeper keeper(folder, "KORVDATA.ZAR", 2, "01/03/27");
  keeper.Begin(NightKeeper::Way::kLink);
  folder.WriteTonight(3);
  keeper.Finish();
  EXPECT_EQ(folder.files, (Names{{"KORVDATA.ZAR", 3}, {"KORVDATA.Z01", 1}}));
  ASSERT_EQ(keeper.problems().size(), 1u);
  EXPECT_EQ(keeper.problems()[0].what, "KORVDATA.Z02 not kept");
  EXPECT_EQ(keeper.problems()[0].path, "/bbs/KORVDATA.Z02");
  EXPECT_EQ(keeper.problems()[0].cause,
            "a directory stands in its place; KORVDATA.ZAR written without keeping its nights");
}

// A run stopped after any step: every name holds one night's file, older
// nights have higher numbers, at most one night has two kept names, and
// the next run (of the same day, and of the next) comes to what runs never
// stopped come to.
TEST(NightKeeperTest, ARunStoppedAtAnyStepIsRepairedByTheNext) {
  const int kNights = 3;
  auto three_nights = [&](MemoryFolder& folder) {
    for (int night = 1; night <= 4; ++night) {
      RunNight(folder, kNights, "01/0" + std::to_string(night) + "/27", night);
    }
  };
  MemoryFolder control;
  three_nights(control);
  RunNight(control, kNights, "01/05/27", 5);
  RunNight(control, kNights, "01/06/27", 6);
  const Names expected = control.files;

  for (int stop = 0;; ++stop) {
    MemoryFolder folder;
    three_nights(folder);
    folder.steps = 0;
    folder.stop_after = stop;
    bool stopped = false;
    try {
      RunNight(folder, kNights, "01/05/27", 5);
    } catch (const MemoryFolder::Stopped&) {
      stopped = true;
    }
    folder.stop_after = -1;
    if (!stopped) break;
    SCOPED_TRACE("stopped after " + std::to_string(stop) + " steps");
    // Newest first: the archive, then night 0 (the older file being kept),
    // then nights 1 to 3.
    std::vector<int> ages;
    for (const char* name : {"KORVDATA.ZAR", "KORVDATA.Z00", "KORVDATA.Z01", "KORVDATA.Z02",
                             "KORVDATA.Z03", "KORVDATA.Z04"}) {
      if (folder.files.count(name) > 0) ages.push_back(folder.files[name]);
    }
    int twice = 0;
    for (size_t k = 1; k < ages.size(); ++k) {
      EXPECT_LE(ages[k], ages[k - 1]);
      if (ages[k] == ages[k - 1]) ++twice;
    }
    EXPECT_LE(twice, 1);
    EXPECT_EQ(folder.files.count("KORVDATA.Z04"), 0u);

    RunNight(folder, kNights, "01/05/27", 5);
    RunNight(folder, kNights, "01/06/27", 6);
    EXPECT_EQ(folder.files, expected);
  }
}

}  // namespace
}  // namespace vestran

/*
 * Encodes a small board into the fake file system, which LoadedContext then reads back through the
 * program's own loaders, so a test can alter the files between construction and loading.
 */
#include "tests/testing/fake_bbs.h"

namespace vestran::testing {

ConfigRecord SampleConfig() {
  ConfigRecord config;
  config.SetDataPath(kDataDir);
  config.SetTextPath(kTextDir);
  config.SetLogsPath(kLogsDir);
  config.SetMsgPath(kMsgDir);
  config.SetBbsName("The Test Board");
  return config;
}

FakeBbs::FakeBbs() {
  fs.AddFile(std::string(kBbsDir) + "Renegade.dat", EncodeConfigFile(SampleConfig()));
  std::vector<HistoryRecord> days(3);
  days[0].date = "08/12/94";
  days[1].date = "08/13/94";
  days[2].date = "08/14/94";
  days[2].calls = 7;
  fs.AddFile(std::string(kDataDir) + "History.Dat", EncodeHistoryFile(days));
  fs.AddFile(kSysopLog, "");
  // AddFile creates a file's parents, but no file is put here, so this directory is added by
  // itself.
  fs.AddDirectory(kTextDir);
  fs.AddFile("Vestran.tpl", "@C@N@L@B@T\r\n");
}

RunContext FakeBbs::LoadedContext() {
  RunContext ctx(platform);
  ctx.base_name = "BULL1";
  ctx.bbs_directory = kBbsDir;
  ctx.config = ReadConfigRecord(fs, kBbsDir);
  ctx.latest_history = LoadLatestHistory(fs, kDataDir);
  ctx.activity_percent = ActivityPercent(ctx.latest_history.active_minutes);
  return ctx;
}

}  // namespace vestran::testing

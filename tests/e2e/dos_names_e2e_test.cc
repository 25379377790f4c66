// Trees as DOS leaves them: names in any case, and names no DOS could hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "fixtures/record_writers.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/testing/bulletin_bytes.h"

namespace vestran::e2e {
namespace {

std::set<std::string> Entries(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.insert(e.path().filename().string());
  }
  return names;
}

// Everything on disk in upper case, the configuration and the command line
// spelling it otherwise: every name is still found, and the bulletin that
// is there already is rewritten where it stands.
TEST(DosNamesE2eTest, UpperCaseNamesOnDisk) {
  Tree tree;
  ConfigRecord config = StandardConfig();
  config.SetDataPath("C:\\Rg\\Data\\");
  config.SetTextPath("c:\\rg\\text\\");
  config.SetLogsPath("C:\\RG\\Logs\\");
  tree.Write("C:\\RG\\RENEGADE.DAT", EncodeConfigFile(config));
  std::vector<HistoryRecord> days(2);
  days[0].date = "08/13/94";
  days[1].date = "08/14/94";
  tree.Write("C:\\RG\\DATA\\HISTORY.DAT", EncodeHistoryFile(days));
  tree.Write("C:\\RG\\LOGS\\SYSOP.LOG", "");
  tree.Write("C:\\RG\\TEXT\\bull1.asc", "%CLlast night's bulletin\r\n%PA\r\n");
  tree.Write("VESTRAN.TPL", "@C@N@L@B@T\r\n");

  RunResult run = tree.RunVestran({"-I", "BULL1", "c:\\rg\\"});

  namespace bytes = testing::bulletin_bytes;
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Entries(tree.Path("C:\\RG\\TEXT")), std::set<std::string>{"bull1.asc"});
  EXPECT_EQ(tree.Read("C:\\RG\\TEXT\\bull1.asc"),
            bytes::AccountInfoScreen("Vestran Test BBS") + bytes::Credit() + "%PA\r\n");
  EXPECT_EQ(Entries(tree.Path("C:\\RG\\LOGS")), std::set<std::string>{"SYSOP.LOG"});
  const std::string log = tree.Read("C:\\RG\\LOGS\\SYSOP.LOG");
  ASSERT_EQ(log.size(), 53u + bytes::kAccountInfoLog.size() + 39u) << log;
  EXPECT_EQ(log.substr(0, 43), "|15[VESTRAN 1.8\xE1   ] Started on 08/14/94 @ ");
  EXPECT_EQ(log.substr(53),
            bytes::kAccountInfoLog + "\xFE VESTRAN 1.8\xE1    Operation Complete!\r\n");
  EXPECT_EQ(Entries(tree.work()), std::set<std::string>{"VESTRAN.TPL"});
}

// A LogsPath that holds a zero byte, which no DOS name can: the path is not
// found and nothing is created, and the line for the sysop shows the byte
// as "?".
TEST(DosNamesE2eTest, ANulByteInAPathIsAPathNotFound) {
  Tree tree;
  WriteStandardBbs(tree);
  ConfigRecord config = StandardConfig();
  config.SetLogsPath(std::string("C:\\RG\\LO\0GS\\", 11));
  tree.Write("C:\\RG\\Renegade.dat", EncodeConfigFile(config));

  RunResult run = tree.RunVestran({"-L", "BULL1", "C:\\RG\\"});

  EXPECT_EQ(run.status, 3);
  const size_t report_end = run.err.find('\n') + 1;
  const std::string report = run.err.substr(0, report_end);
  const std::string line = run.err.substr(report_end);
  const std::string head = "Runtime error 3 at append ";
  const std::string tail = "Sysop.log.\n";
  ASSERT_GT(report.size(), head.size() + tail.size());
  EXPECT_EQ(report.substr(0, head.size()), head);
  EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
  const std::string line_head = "vestran: cannot append ";
  const std::string line_tail = ": the name holds a NUL byte\n";
  ASSERT_GT(line.size(), line_head.size() + line_tail.size());
  EXPECT_EQ(line.substr(0, line_head.size()), line_head);
  EXPECT_EQ(line.substr(line.size() - line_tail.size()), line_tail);
  EXPECT_EQ(line.find('\0'), std::string::npos);
  EXPECT_EQ(Entries(tree.work()), std::set<std::string>{"Vestran.tpl"});
}

}  // namespace
}  // namespace vestran::e2e

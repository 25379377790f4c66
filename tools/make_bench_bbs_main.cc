// make-bench-bbs DIR USERS: a BBS tree for timing the user-file jobs.
//
// DIR/c is drive C (C:\RG\ with DATA, TEXT, LOGS, MSGS), DIR/work the
// current directory of the runs, holding the template and the settings of
// the bonus and the ranking.  Users.dat gets USERS users plus record 0,
// written in pieces so that the tool itself stays small.  One user in a
// thousand is named like the only caller of Laston.dat; the levels and
// message counts spread over the whole ranking table, so that the ranking
// changes most records.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/record_writers.h"

namespace {

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "make-bench-bbs: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make-bench-bbs DIR USERS\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  const long users = std::atol(argv[2]);
  const std::filesystem::path rg = dir / "c" / "RG";
  const std::filesystem::path work = dir / "work";

  vestran::ConfigRecord config;
  config.SetDataPath("C:\\RG\\DATA\\");
  config.SetTextPath("C:\\RG\\TEXT\\");
  config.SetLogsPath("C:\\RG\\LOGS\\");
  config.SetMsgPath("C:\\RG\\MSGS\\");
  config.SetBbsName("Benchmark BBS");
  WriteFile(rg / "Renegade.dat", vestran::EncodeConfigFile(config));
  std::vector<vestran::HistoryRecord> days(1);
  days[0].date = "08/14/94";
  WriteFile(rg / "DATA" / "History.Dat", vestran::EncodeHistoryFile(days));
  vestran::LastCallerRecord caller;
  caller.name = "Lucky Caller";
  WriteFile(rg / "DATA" / "Laston.dat", vestran::EncodeLastCallerFile({caller}));
  WriteFile(rg / "LOGS" / "Sysop.log", "");
  std::filesystem::create_directories(rg / "TEXT");
  std::filesystem::create_directories(rg / "MSGS");

  WriteFile(work / "Vestran.tpl", "@C@N@L@B@T\r\n");
  WriteFile(work / "RandUset.dat", "25\r\n30\r\n");
  WriteFile(work / "Plevorin.cfg",
            "10\r\nValidated\r\n100\r\n50\r\nMember\r\n120\r\n100\r\nRegular\r\n140\r\n"
            "200\r\nVeteran\r\n160\r\n400\r\nElite\r\n180\r\n800\r\nLegend\r\n200\r\n"
            "C:\\RG\\DATA\\Users.dat\r\n200\r\n20\r\n");

  std::ofstream out(rg / "DATA" / "Users.dat", std::ios::binary | std::ios::trunc);
  std::vector<vestran::UserRecord> piece;
  for (long i = 0; i <= users; ++i) {
    vestran::UserRecord user;
    user.SetName(i % 1000 == 7 ? "LUCKY CALLER" : "USER " + std::to_string(i));
    user.SetSecurityLevel(static_cast<uint8_t>(21 + i % 180));
    user.SetMessageCount(static_cast<uint16_t>((i * 37) % 900));
    user.SetLevelName("New User");
    user.SetCredits(static_cast<int32_t>(i));
    piece.push_back(user);
    if (piece.size() == 1000 || i == users) {
      const std::string bytes = vestran::EncodeUserFile(piece);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      piece.clear();
    }
  }
  if (!out) {
    std::fprintf(stderr, "make-bench-bbs: cannot write Users.dat\n");
    return 1;
  }
  return 0;
}

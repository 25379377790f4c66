// Writes a few seed inputs for each fuzz target into DIR/<target>/, built
// with the project's own record writers: make-fuzz-seeds DIR
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "fixtures/record_writers.h"
#include "fuzz/fuzz_support.h"
#include "settings/bonus_settings.h"
#include "settings/network_list.h"

using namespace vestran;

namespace {

// Files joined as the multi-file targets split them.
std::string Files(const std::vector<std::string>& files) {
  // Separators go only between files: three files get two. One at the end would give SplitFiles an
  // extra empty file or, with all files present, become part of the last one.
  std::string out;
  for (size_t i = 0; i < files.size(); ++i) {
    if (i > 0) out += fuzz::kFileSeparator;
    out += files[i];
  }
  return out;
}

// Colours(4) gives the lines |1 to |4, each ended by CR LF; the modulo would turn a sixteenth line
// into |0.
std::string Colours(int n) {
  std::string out;
  for (int i = 1; i <= n; ++i) out += "|" + std::to_string(i % 16) + "\r\n";
  return out;
}

// Appending one digit to "10:0" keeps the time at five characters for up to ten callers. Only the
// third is highlighted, so a list of two has none.
std::string LastCallers(int n) {
  std::vector<LastCallerRecord> callers(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    LastCallerRecord& c = callers[static_cast<size_t>(i)];
    c.caller_number = 100 + i;
    c.name = "Caller " + std::to_string(i);
    c.location = "Town";
    c.speed = "14400";
    c.call_time = "10:0" + std::to_string(i);
    c.highlight_flag = i == 2;
  }
  return EncodeLastCallerFile(callers);
}

// The three zones are written in different forms: a plain decimal, a number followed by words, and
// hexadecimal.
std::string NetworkList() {
  NetworkListFields fields;
  fields.front_door_path = "C:\\FD";
  fields.zones[0] = "1";
  fields.descriptions[0] = "FidoNet";
  fields.zones[1] = "2 the second one";
  fields.descriptions[1] = "ZoneTwo";
  fields.zones[2] = "$FFFF";
  fields.descriptions[2] = "Hex";
  return EncodeNetworkListFile(fields);
}

// Zones cycle through 0, 1 and 2, so three records include both zones that NetworkList gives in
// decimal and one, 0, that it sets nowhere.
std::string MailHistory(int n) {
  std::vector<MailHistoryRecord> records(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    MailHistoryRecord& r = records[static_cast<size_t>(i)];
    r.hour = 23;
    r.minute = static_cast<uint16_t>(i);
    r.zone = static_cast<uint16_t>(i % 3);
    r.net = 106;
    r.node = 2;
    r.system_name = "Fido Hub " + std::to_string(i);
  }
  return EncodeMailHistoryFile(records);
}

std::string MailerStats() {
  // Seven records, because the mailer fuzzer reads record 6 and expects success only from a file
  // of at least seven.
  std::vector<MailerStatsRecord> records(7);
  records[6].inbound_mail_calls = 11;
  records[6].outbound_mail_calls = 12;
  records[6].human_calls = 65535;
  records[6].bytes_received = -5;
  records[6].bytes_sent = 34567;
  return EncodeMailerStatsFile(records);
}

// A ranking table of six rows over C:\RG\DATA\Users.dat.
std::string RankTable() {
  std::string out;
  for (int row = 1; row <= 6; ++row) {
    out += std::to_string(row * 10) + "\r\nLevel " + std::to_string(row) + "\r\n" +
           std::to_string(row * 20) + "\r\n";
  }
  // The path is the one user_jobs_fuzzer.cc stores its user file under, so that ranking rewrites
  // the file whose bytes the fuzzer compares.
  return out + "C:\\RG\\DATA\\Users.dat\r\n200\r\n5\r\n";
}

// Users whose security levels and message counts fall in the ranking rows,
// one of them named like the second caller of LastCallers.
std::string RankedUsers() {
  // Record 0 stays as constructed, since users start at record 1. Users 1 to 3 get levels 10, 20
  // and 30 with 15, 30 and 45 messages.
  std::vector<UserRecord> users(4);
  users[1].SetName("CALLER 1");
  users[1].SetBirthDate("08/01/71");
  for (size_t i = 1; i < users.size(); ++i) {
    if (i > 1) users[i].SetName("USER " + std::to_string(i));
    users[i].SetSecurityLevel(static_cast<uint8_t>(10 * i));
    users[i].SetMessageCount(static_cast<uint16_t>(15 * i));
    users[i].SetCredits(-1);
    // Adding the 9 minutes of the bonus seed makes 65539, more than the two-byte field holds.
    users[i].SetExtraMinutes(65530);
  }
  return EncodeUserFile(users);
}

// Keys become directory names under DIR. A seed must begin with the header bytes its fuzzer
// parses, if it has any, so a change to a fuzzer's input layout needs the same change here.
std::map<std::string, std::vector<std::string>> Seeds() {
  ConfigRecord config;
  config.SetDataPath("C:\\RG\\DATA\\");
  config.SetTextPath("C:\\RG\\TEXT\\");
  config.SetBbsName("The Test Board");
  std::string config_file = EncodeConfigFile(config);
  std::vector<HistoryRecord> days(3);
  days[0].date = "08/12/94";
  days[2].date = "08/14/94";
  days[2].active_minutes = 1440;
  std::vector<UserRecord> users(3);
  users[1].SetName("SYSOP");
  users[1].SetBirthDate("08/14/70");
  users[2].SetName("A USER");
  users[2].SetLevelName("Newbie");
  std::string thoughts = "~First~Second\r\nthought~" + std::string(320, '.') + "~";
  std::string taglines = "~Tag one~Tag two~" + std::string(1560, '-') + "~";
  std::string tpl = "@C @N @L @B @T\r\n@C @N @L @B @T\r\n@X@";
  // Literals containing a zero byte carry an explicit length, as a conversion from const char*
  // would stop at the zero. The second user_rewrite seed starts with 0x19, or 25: blocks of 2
  // records, read-then-test, writes failing; 0xa0 then puts the limit at 160/256 of the file. In
  // file_io the literal is split after \x1A because the a and f of "after" would otherwise extend
  // the hex escape.
  return {
      {"value_reader",
       {std::string("\x06\x00\x01\x02\xfd\x03\x04", 7) + NetworkList(),
        "\x03\x01\x01\x01 -12 x\r\n\r\n$7fffffff\r\n+7"}},
      {"parse_number_word", {"123", "-2147483648", "$FFFFFFFF", "+7", "$0000000FF"}},
      {"dos_pattern",
       {Files({"*.*", "Users.dat"}), Files({"DATA*.*", "data"}), Files({"?SER*.D?T", "users.dat"}),
        Files({"*a*b*.*", "xaxxbx.zip"})}},
      {"network_list", {NetworkList(), "C:\\FD\r\n\r\nFidoNet\r\n"}},
      {"config_record", {config_file, config_file.substr(0, 400)}},
      {"history_record", {EncodeHistoryFile(days), EncodeHistoryFile(days).substr(0, 50)}},
      {"user_file",
       {"\x01" + EncodeUserFile(users), "\x02" + EncodeUserFile(users).substr(0, 1600)}},
      {"last_caller_file", {"\x08" + LastCallers(8), "\x08" + LastCallers(3).substr(0, 200)}},
      {"mailer_records", {MailHistory(2), MailerStats()}},
      {"file_io",
       {std::string("\x03\x01line one\r\nline two\nthree\rfour\r\x1A"
                    "after"),
        std::string("\x00\x00\r\r\n\n\x1A", 7)}},
      {"last_callers",
       {Files({tpl, Colours(15), LastCallers(8)}), Files({tpl, Colours(4), LastCallers(2)})}},
      {"quote", {Files({thoughts, taglines, std::string("\x05\x00\x00\x00\x10\x00\x00\x00", 8)})}},
      {"user_jobs",
       {Files({RankedUsers(), RankTable(),
               EncodeBonusSettings({.credit_award = 7, .minutes_award = 9}), LastCallers(3),
               std::string("\x01\x00\x00\x00", 4)}),
        Files({RankedUsers().substr(0, 2 * UserRecord::kSize + 100), RankTable().substr(0, 60),
               "-5\r\n$FFFF\r\n", LastCallers(1)})}},
      {"user_rewrite",
       {std::string("\x03\x00\x05\x00\x00\x00\x00\x00\x00\x00", 10) + RankedUsers(),
        std::string("\x19\xa0\xff\xff\x00\x00\x00\x00\x00\x00", 10) + RankedUsers() +
            std::string(100, 'x')}},
      {"front_door",
       {Files({NetworkList(), Colours(12), MailHistory(3), MailHistory(1), MailerStats()}),
        Files({NetworkList(), Colours(12), MailHistory(1)})}},
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make-fuzz-seeds DIR\n";
    return 2;
  }
  for (const auto& [target, seeds] : Seeds()) {
    std::filesystem::path dir = std::filesystem::path(argv[1]) / target;
    std::filesystem::create_directories(dir);
    for (size_t i = 0; i < seeds.size(); ++i) {
      // Binary mode keeps CR LF as built on platforms that translate line ends. A second run
      // overwrites the same names.
      std::ofstream out(dir / ("seed-" + std::to_string(i + 1)), std::ios::binary);
      out << seeds[i];
      if (!out) {
        std::cerr << "make-fuzz-seeds: cannot write " << dir.string() << "\n";
        return 1;
      }
    }
  }
  return 0;
}

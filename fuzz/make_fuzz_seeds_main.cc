// Writes a few seed inputs for each fuzz target into DIR/<target>/, built
// with the project's own record writers: make-fuzz-seeds DIR
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "fixtures/later_release_files.h"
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

// The byte that picks a release (fuzz_support.h): 1 Y2Ka2, 2 1.x; 0 the
// mid-1990s release.
constexpr char kMid1990s = '\x00';
constexpr char kY2Ka2 = '\x01';
constexpr char k1x = '\x02';

std::string Little(uint64_t value, size_t width) {
  std::string out;
  for (size_t i = 0; i < width; ++i) out += static_cast<char>(value >> (8 * i));
  return out;
}

LaterConfig LaterBoard() {
  LaterConfig c;
  c.data_path = "C:\\RG\\DATA\\";
  c.misc_path = "C:\\RG\\TEXT\\";
  c.logs_path = "C:\\RG\\LOGS\\";
  c.msg_path = "C:\\RG\\MSGS\\";
  c.bbs_name = "The Test Board";
  c.version = "1.25/DOS";
  c.last_date = "10-25-2021";
  c.days_online = 400;
  c.total_calls = 1234;
  c.total_posts = 56;
  return c;
}

// Record 0, then users near the ends of their credits and bonus minutes,
// one whose birth month is the history's (08), one who gave no birth date
// (in 1.x), and two named as the one caller of LaterCallers that may be
// drawn, the second marked deleted.  Their levels suit RankTable.
std::vector<LaterUser> LaterUsers() {
  std::vector<LaterUser> users(5);
  users[1].name = "SYSOP";
  users[1].birth_date = PackLocalDateTime(1970, 8, 14, 0, 0, 1);
  users[1].security_level = 10;
  users[1].message_count = 15;
  users[2].name = "CALLER 0";
  users[2].birth_date = PackLocalDateTime(1971, 12, 1, 0, 0, 1);
  users[2].security_level = 20;
  users[2].message_count = 30;
  users[2].credit = INT32_MAX - 3;
  users[2].time_bank = 65530;
  users[3].name = "CALLER 0";
  users[3].security_level = 30;
  users[3].status_flags = LaterUser::kDeleted;
  users[4].name = "USER 4";
  users[4].birth_date = k1xBirthDateAsk;
  users[4].security_level = 40;
  users[4].credit = INT32_MIN + 3;
  users[4].time_bank = -5;
  return users;
}

std::vector<LaterHistoryDay> LaterDays() {
  std::vector<LaterHistoryDay> days(3);
  for (unsigned i = 0; i < days.size(); ++i) {
    days[i].date = std::chrono::year{2021} / 10 / std::chrono::day{23 + i};
    days[i].callers = static_cast<int32_t>(10 + i);
  }
  days[2].active_minutes = 1440;
  days[2].downloads = -1;
  return days;
}

// Three calls, oldest first: the second caller unseen, the third still on
// line, its logoff time as the release stores it then.
std::string LaterCallers(bool y2ka2) {
  std::vector<LaterLastCall> calls(3);
  for (int i = 0; i < 3; ++i) {
    LaterLastCall& c = calls[static_cast<size_t>(i)];
    c.user_name = "Caller " + std::to_string(i);
    c.location = "Town";
    c.caller_number = 200 + i;
    c.user_id = i + 1;
    c.speed = i == 0 ? 0 : 33600;
    c.logon_time = PackLocalDateTime(2021, 10, 25, 11 + i, 5 * i, 0);
    c.logoff_time = c.logon_time + 600;
  }
  calls[0].new_user = true;
  calls[1].invisible = true;
  calls[2].logoff_time = y2ka2 ? calls[2].logon_time : 0;
  return EncodeLaterLastCallers(calls);
}

// The user_rewrite target's header: flags, the failure's place, which
// users change and the award.
std::string RewriteHeader(uint8_t flags, uint8_t fail_at, uint8_t mask, int32_t award) {
  return std::string(1, static_cast<char>(flags)) + static_cast<char>(fail_at) +
         std::string(8, static_cast<char>(mask)) + Little(static_cast<uint32_t>(award), 4);
}

// A small archive of two stored entries, laid out field by field, with
// every size and offset in Zip64 fields and a Zip64 end record where
// `zip64` asks.
std::string StoredZip(bool zip64, const std::string& comment) {
  const std::vector<std::pair<std::string, std::string>> entries = {{"USERS.DAT", "users"},
                                                                    {"HISTORY.DAT", "history"}};
  std::string out, central;
  for (const auto& [name, data] : entries) {
    const uint64_t offset = out.size();
    const uint32_t crc = 0;  // the reader does not look at it
    out += Little(0x04034b50, 4) + Little(20, 2) + Little(0, 4) + Little(0, 4) + Little(crc, 4) +
           Little(data.size(), 4) + Little(data.size(), 4) + Little(name.size(), 2) + Little(0, 2) +
           name + data;
    const std::string extra = zip64 ? Little(1, 2) + Little(24, 2) + Little(data.size(), 8) +
                                          Little(data.size(), 8) + Little(offset, 8)
                                    : "";
    const uint64_t small = 0xFFFFFFFF;
    central += Little(0x02014b50, 4) + Little(0x031E, 2) + Little(45, 2) + Little(0, 4) +
               Little(0, 4) + Little(crc, 4) + Little(zip64 ? small : data.size(), 4) +
               Little(zip64 ? small : data.size(), 4) + Little(name.size(), 2) +
               Little(extra.size(), 2) + Little(0, 2) + Little(0, 4) + Little(0, 4) +
               Little(zip64 ? small : offset, 4) + name + extra;
  }
  const uint64_t start = out.size();
  out += central;
  if (zip64) {
    const uint64_t record = out.size();
    out += Little(0x06064b50, 4) + Little(44, 8) + Little(45, 2) + Little(45, 2) + Little(0, 8) +
           Little(2, 8) + Little(2, 8) + Little(central.size(), 8) + Little(start, 8);
    out += Little(0x07064b50, 4) + Little(0, 4) + Little(record, 8) + Little(1, 4);
  }
  out += Little(0x06054b50, 4) + Little(0, 4) + Little(zip64 ? 0xFFFF : 2, 2) +
         Little(zip64 ? 0xFFFF : 2, 2) + Little(zip64 ? 0xFFFFFFFF : central.size(), 4) +
         Little(zip64 ? 0xFFFFFFFF : start, 4) + Little(comment.size(), 2) + comment;
  return out;
}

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
  const std::string y2ka2_config = EncodeY2Ka2Config(LaterBoard());
  const std::string config_1x = Encode1xConfig(LaterBoard());
  const std::string y2ka2_users = EncodeY2Ka2Users(LaterUsers());
  const std::string users_1x = Encode1xUsers(LaterUsers());
  return {
      {"value_reader",
       {std::string("\x06\x00\x01\x02\xfd\x03\x04", 7) + NetworkList(),
        "\x03\x01\x01\x01 -12 x\r\n\r\n$7fffffff\r\n+7"}},
      {"parse_number_word", {"123", "-2147483648", "$FFFFFFFF", "+7", "$0000000FF"}},
      {"dos_pattern",
       {Files({"*.*", "Users.dat"}), Files({"DATA*.*", "data"}), Files({"?SER*.D?T", "users.dat"}),
        Files({"*a*b*.*", "xaxxbx.zip"})}},
      {"network_list", {NetworkList(), "C:\\FD\r\n\r\nFidoNet\r\n"}},
      // The size, then as much of the head as the release's checks read.
      {"bbs_release",
       {Little(9471, 8) + config_file.substr(0, 64), Little(9473, 8) + y2ka2_config.substr(0, 5902),
        Little(11392, 8) + config_1x.substr(0, 925), Little(11473, 8) + config_1x.substr(0, 925),
        Little(20000, 8) + config_1x.substr(0, 925)}},
      {"config_record",
       {kMid1990s + config_file, kMid1990s + config_file.substr(0, 400), kY2Ka2 + y2ka2_config,
        k1x + config_1x}},
      {"history_record",
       {kMid1990s + EncodeHistoryFile(days), kMid1990s + EncodeHistoryFile(days).substr(0, 50),
        kY2Ka2 + EncodeY2Ka2History(LaterDays()), k1x + Encode1xHistory(LaterDays())}},
      // The block size, and the release two bits up.
      {"user_file",
       {"\x01" + EncodeUserFile(users), "\x02" + EncodeUserFile(users).substr(0, 1600),
        "\x05" + y2ka2_users, "\x0a" + users_1x}},
      // The number of callers, and the release four bits up.
      {"last_caller_file",
       {"\x08" + LastCallers(8), "\x08" + LastCallers(3).substr(0, 200),
        "\x18" + LaterCallers(true), "\x28" + LaterCallers(false)}},
      {"mailer_records", {MailHistory(2), MailerStats()}},
      {"file_io",
       {std::string("\x03\x01line one\r\nline two\nthree\rfour\r\x1A"
                    "after"),
        std::string("\x00\x00\r\r\n\n\x1A", 7)}},
      {"last_callers",
       {kMid1990s + Files({tpl, Colours(15), LastCallers(8)}),
        kMid1990s + Files({tpl, Colours(4), LastCallers(2)}),
        kY2Ka2 + Files({tpl, Colours(15), LaterCallers(true)}),
        k1x + Files({tpl, Colours(15), LaterCallers(false)})}},
      {"quote", {Files({thoughts, taglines, std::string("\x05\x00\x00\x00\x10\x00\x00\x00", 8)})}},
      {"user_jobs",
       {kMid1990s + Files({RankedUsers(), RankTable(),
                           EncodeBonusSettings({.credit_award = 7, .minutes_award = 9}),
                           LastCallers(3), std::string("\x01\x00\x00\x00", 4)}),
        kMid1990s + Files({RankedUsers().substr(0, 2 * UserRecord::kSize + 100),
                           RankTable().substr(0, 60), "-5\r\n$FFFF\r\n", LastCallers(1)}),
        kY2Ka2 + Files({y2ka2_users, RankTable(),
                        EncodeBonusSettings({.credit_award = 7, .minutes_award = 9}),
                        LaterCallers(true), std::string("\x00\x00\x00\x00", 4)}),
        k1x + Files({users_1x, RankTable(),
                     EncodeBonusSettings({.credit_award = -7, .minutes_award = 9}),
                     LaterCallers(false), std::string("\x01\x00\x00\x00", 4)})}},
      // Flags (the release five bits up), the failure's place, which users
      // change, the award; then the user file.
      {"user_rewrite",
       {std::string("\x03\x00\x05\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00", 14) + RankedUsers(),
        std::string("\x19\xa0\xff\xff\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00", 14) +
            RankedUsers() + std::string(100, 'x'),
        RewriteHeader(0x23, 0x00, 0x0f, 30000) + y2ka2_users,
        RewriteHeader(0x5a, 0xa0, 0xff, -30000) + users_1x + std::string(100, 'x')}},
      // Archives as the backup writes them: one of stored entries, one with
      // a comment; the same with a Zip64 end record.
      {"zip_directory", {StoredZip(false, ""), StoredZip(false, "a comment"), StoredZip(true, "")}},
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

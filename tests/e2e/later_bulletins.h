// The tool's own files and the expected bytes of the bulletins and the
// sysop log, for the end-to-end runs on trees of the later BBS releases.
//
// The tool files are those of bulletins_e2e_test.cc: Color.dat holds the
// codes |01 to |15 in order, system.dat the same codes backwards, so that
// every colour slot shows in the bulletin which slot it is.  The template
// shows all eight callers, one a line.
#ifndef VESTRAN_TESTS_E2E_LATER_BULLETINS_H_
#define VESTRAN_TESTS_E2E_LATER_BULLETINS_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/e2e/e2e_harness.h"
#include "tests/testing/bulletin_bytes.h"

namespace vestran::e2e::later {

namespace bytes = testing::bulletin_bytes;

inline void WriteToolFiles(Tree& tree) {
  std::string tpl;
  for (int i = 0; i < 8; ++i) tpl += "@C @N @L @T @B\r\n";
  tree.Write("Vestran.tpl", tpl);
  tree.Write("COLOR.DAT",
             "|01\r\n|02\r\n|03\r\n|04\r\n|05\r\n|06\r\n|07\r\n|08\r\n|09\r\n|10\r\n|11\r\n|12\r\n"
             "|13\r\n|14\r\n|15\r\n");
  tree.Write("System.Dat",
             "|15\r\n|14\r\n|13\r\n|12\r\n|11\r\n|10\r\n|09\r\n|08\r\n|07\r\n|06\r\n|05\r\n|04\r\n"
             "|03\r\n|02\r\n|01\r\n");
}

// A text in three colours: a before its first character, b before its
// second, c before the rest.
inline std::string Tri(const std::string& text, const std::string& a, const std::string& b,
                       const std::string& c) {
  return a + text.substr(0, 1) + b + (text.size() > 1 ? text.substr(1, 1) : "") + c +
         (text.size() > 2 ? text.substr(2) : "");
}

inline std::string Padded(std::string text, size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

// One caller as the last-callers bulletin shows it.
struct Slot {
  std::string number;
  std::string name;
  std::string location;
  std::string time;
  std::string speed;
  bool new_user = false;
};

// A call the file does not hold.
inline Slot Placeholder() { return {"0", "Unknown", "Somewhere", "Never!", "Slow", false}; }

// The line of the template "@C @N @L @T @B" for one caller.
inline std::string SlotLine(const Slot& s) {
  const std::string name = Padded(s.name, 20);
  return Tri(Padded(s.number, 4), "|01", "|02", "|03") + " " +
         (s.new_user ? Tri(name, "|02", "|10", "|10") : Tri(name, "|04", "|05", "|06")) + " " +
         Tri(Padded(s.location, 20), "|07", "|08", "|09") + " " +
         Tri(s.time + "   ", "|13", "|14", "|15") + " " +
         Tri(Padded(s.speed, 5), "|10", "|11", "|12") + "\r\n";
}

// The bulletin for slots 1 to 8, slot 1 first; placeholders fill the top
// slots that `slots` leaves out.
inline std::string LastCallersBulletin(const std::string& bbs_name, std::vector<Slot> slots) {
  while (slots.size() < 8) slots.insert(slots.begin(), Placeholder());
  std::string body;
  for (const Slot& s : slots) body += SlotLine(s);
  return "%CL" + bytes::kBanner + bytes::kRule + bytes::Title(bytes::kLastCallersTitle, bbs_name) +
         bytes::kRule + body + bytes::Credit("|07", "|08", "|09") + "%PA\r\n";
}

// The figures of the statistics bulletin's two pages.
struct DayFigures {
  int64_t calls = 0, new_users = 0, posts = 0, email = 0, feedback = 0, downloads = 0,
          download_kbytes = 0, uploads = 0, upload_kbytes = 0, errors = 0;
  std::string bar = "\xFE";       // the activity bar's blocks
  std::string percent = "  0.0";  // the activity percentage as shown
};
struct Totals {
  int64_t days = 0, calls = 0, posts = 0, downloads = 0, uploads = 0;
};

inline std::string Counter(int64_t value) {
  return Tri(Padded(std::to_string(value), 4), "|01", "|09", "|11");
}

// The credit line in the colours of system.dat, slots 7 to 9.
inline std::string SystemCredit() { return bytes::Credit("|09", "|08", "|07"); }

inline std::string StatisticsBulletin(const std::string& bbs_name, const DayFigures& d,
                                      const Totals& t) {
  const std::string separator = "|01-|09=|15-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=\r\n";
  return "%CL\r\n" + bytes::kBanner + bytes::kRule +
         bytes::Title(bytes::kStatisticsTitle, bbs_name) + bytes::kRule + separator +
         "|15S|14Y|13STEM CALLS: " + Counter(d.calls) + "\r\n" +
         "|09N|08E|07W USERS   : " + Counter(d.new_users) + "\r\n" +
         "|03P|02U|01BLIC MAIL : " + Counter(d.posts) + "\r\n" +
         "|09P|08R|07IV. EMAIL : " + Counter(d.email) +
         "         |06S|05Y|04STEM ACTIVITY : " + Tri(d.bar, "|02", "|10", "|15") + "|12" +
         d.percent + "%\r\n" + "|15F|14E|13EDBACK    : " + Counter(d.feedback) + "\r\n" +
         "|12D|11O|10WNLOADS   : " + Counter(d.downloads) + "\r\n" +
         "|03D|02O|01WNLOADS-K : " + Counter(d.download_kbytes) + "|12K|11b|10ytes\r\n" +
         "|06U|05P|04LOADS     : " + Counter(d.uploads) + "\r\n" +
         "|09U|08P|07LOADS-K   : " + Counter(d.upload_kbytes) + "|15K|14b|13ytes\r\n" +
         "|15E|14R|13RORS      : " + Counter(d.errors) + "\r\n" + bytes::kRule + SystemCredit() +
         "%PA\r\n" + "%CL\r\n" + separator + "|15O|14t|13her System Information\r\n" + separator +
         "|03T|02o|01tal Days Active     :|01" + std::to_string(t.days) + "\r\n" +
         "|15T|14o|13tal System Calls    :|01" + std::to_string(t.calls) + "\r\n" +
         "|09T|08o|07tal # of Posts      :|01" + std::to_string(t.posts) + "\r\n" +
         "|15T|14o|13tal # of Downloads  :|01" + std::to_string(t.downloads) + "\r\n" +
         "|12T|11o|10tal # of Uploads    :|01" + std::to_string(t.uploads) + "\r\n" + bytes::kRule +
         SystemCredit() + "%PA\r\n";
}

// The birthdays bulletin listing `names`, its credit line `credit`.
inline std::string BirthdaysBulletin(const std::string& bbs_name,
                                     const std::vector<std::string>& names,
                                     const std::string& credit) {
  const std::string border = "|01" + std::string(27, '\xC4') + "\r\n";
  std::string list;
  for (const std::string& name : names) list += Tri(name, "|04", "|12", "|15") + "\r\n";
  return "%CL\r\n" + bytes::kBanner + bytes::kRule +
         bytes::Title(bytes::kBirthdaysTitle, bbs_name) + bytes::kRule + border + list + border +
         credit + "%PA\r\n";
}

// The sysop log's lines.
inline std::string StartLine(const std::string& date) {
  return "|15[VESTRAN 1.8\xE1   ] Started on " + date + " @ hh:mm:ss\r\n";
}
inline const std::string kLastCallersLog =
    "\xFE Last few callers Generated!\r\n"
    "\xFE FrontDoor 2.00+ Inbound/Outbound <MAIL> Imported\r\n";
inline const std::string kStatisticsLog = "\xFE System Statistics/ Users Birthdays Generated!\r\n";
inline const std::string kBonusLog = "\xFE Random User Bonus Generated!\r\n";
inline const std::string kCompletionLine = "\xFE VESTRAN 1.8\xE1    Operation Complete!\r\n";

// The log with the start line's time, the clock's, checked for its
// HH:MM:SS shape and replaced by "hh:mm:ss".
inline std::string LogWithTimePinned(std::string log) {
  const std::string head = "] Started on ";
  const size_t at = log.find(head);
  if (at == std::string::npos) return log;
  const size_t time = at + head.size() + 8 + 3;  // "MM/DD/YY @ "
  if (log.size() < time + 8) return log;
  EXPECT_TRUE(IsTimeStamp(log.substr(time, 8))) << log.substr(time, 8);
  return log.replace(time, 8, "hh:mm:ss");
}

// A little-endian 32-bit number written into `bytes` at `at`.
inline void PutI32(std::string& bytes, size_t at, int32_t value) {
  for (size_t i = 0; i < 4; ++i) {
    bytes.at(at + i) = static_cast<char>(static_cast<uint32_t>(value) >> (8 * i));
  }
}

}  // namespace vestran::e2e::later

#endif  // VESTRAN_TESTS_E2E_LATER_BULLETINS_H_

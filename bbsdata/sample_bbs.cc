/*
 * Builds a complete sample BBS in memory, then writes it to disk as a separate step. Helpers such
 * as UserFile and TemplateFile return the bytes of one file, either through the record encoders or
 * as lines of text. BuildSampleBbs pairs those bytes with a path and a flag that picks one of two
 * root folders. WriteSampleBbs refuses if a target already exists, then makes the folders and
 * writes the files, matching names on disk without regard to case. Several files repeat the same
 * names, times and totals, so a figure changed in one helper may have to change in another.
 */
#include "bbsdata/sample_bbs.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "bbsdata/record_writers.h"
#include "platform/cp437.h"
#include "platform/dos_path.h"

namespace vestran {
namespace {

namespace fs = std::filesystem;

constexpr char kCrLf[] = "\r\n";

// Ends every line with CR LF, the last one too, so an empty string in the list becomes a blank
// line and an empty list an empty file.
std::string TextLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + kCrLf;
  return out;
}

// Keeps the last two decimal digits and pads with a zero: 7 gives "07" and 123 gives "23".
std::string TwoDigits(unsigned n) {
  return std::string(1, static_cast<char>('0' + n / 10 % 10)) + static_cast<char>('0' + n % 10);
}

// MM/DD/YY, as the BBS dates its history.
std::string BbsDate(std::chrono::year_month_day date) {
  return TwoDigits(static_cast<unsigned>(date.month())) + "/" +
         TwoDigits(static_cast<unsigned>(date.day())) + "/" +
         TwoDigits(static_cast<unsigned>(static_cast<int>(date.year()) % 100));
}

// Figures that look like a real board's: a fixed sequence, so that the same
// date always gives the same tree.
class Figures {
 public:
  // Returns a figure from low to high, both included. The state steps through a linear
  // congruential sequence that wraps at 32 bits, and the upper half is used because the low bits
  // of such a sequence repeat quickly. The first draw from the starting state has 21151 in its
  // upper half, so Between(300, 900) gives 300 + 21151 % 601 = 416. High must not be below low.
  uint16_t Between(unsigned low, unsigned high) {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<uint16_t>(low + (state_ >> 16) % (high - low + 1));
  }

 private:
  // A fixed start, so each new Figures object replays the same sequence.
  uint32_t state_ = 1994;
};

// The paths name the folders that BuildSampleBbs lists, seen from drive C, so a folder renamed
// there has to be renamed here too.
ConfigRecord SampleConfig() {
  ConfigRecord config;
  config.SetDataPath("C:\\RG\\DATA\\");
  config.SetTextPath("C:\\RG\\TEXT\\");
  config.SetLogsPath("C:\\RG\\LOGS\\");
  config.SetMsgPath("C:\\RG\\MSGS\\");
  config.SetBbsName(kSampleBbsName);
  config.SetTotalDaysActive(1287);
  // LastCallerFile numbers its calls down from this total.
  config.SetTotalCalls(48213);
  config.SetTotalPosts(15342);
  config.SetTotalDownloads(20877);
  config.SetTotalUploads(3561);
  return config;
}

// One row of kUsers. The rows are filled in by position, so the members must keep this order.
// Messages and level belong together: they are meant to agree with the rows of RankingTableFile,
// apart from the exceptions named below.
struct SampleUser {
  const char* name;
  const char* birth_date;
  uint16_t messages;
  uint8_t security_level;
  const char* level_name;
  int32_t credits;
  uint16_t extra_minutes;
};

// Three birthdays in every month.  The level names follow the ranking table
// of PLEVORIN.CFG, except for a few users who have posted past their row
// since the last ranking (ZERO COOL, RAVEN, CYBERPUNK), so that a ranking
// run has something to do.  The sysop and co-sysop stand above the ranked
// window, the new users at its floor; neither is ever ranked.
constexpr SampleUser kUsers[] = {
    {"NIGHTHAWK", "03/14/62", 3120, 255, "Sysop", 5000, 0},
    {"ELECTRA", "07/02/68", 1480, 250, "Co-Sysop", 2500, 0},
    {"DARK ANGEL", "01/23/75", 412, 100, "Veteran", 340, 15},
    {"MIDNIGHT RIDER", "01/08/71", 96, 50, "Regular", 120, 0},
    {"CAPTAIN CRUNCH", "01/30/66", 1843, 200, "Legend", 910, 30},
    {"SILVER SURFER", "02/11/73", 233, 80, "Contributor", 210, 0},
    {"LADY HAWK", "02/27/79", 18, 30, "Newcomer", 45, 0},
    {"THE WANDERER", "02/05/60", 655, 150, "Elite", 480, 10},
    {"ZERO COOL", "03/03/80", 27, 30, "Newcomer", 60, 0},
    {"BLUE THUNDER", "03/19/69", 140, 80, "Contributor", 150, 0},
    {"ACID BURN", "04/09/78", 1, 10, "New User", 0, 0},
    {"FROSTBITE", "04/16/72", 301, 100, "Veteran", 275, 20},
    {"NORTHERN STAR", "04/28/64", 88, 50, "Regular", 95, 0},
    {"RAVEN", "05/01/77", 512, 100, "Veteran", 390, 0},
    {"IRON MAIDEN", "05/22/70", 47, 50, "Regular", 70, 5},
    {"SPARKY", "05/13/82", 3, 30, "Newcomer", 25, 0},
    {"GHOST RIDER", "06/06/66", 760, 150, "Elite", 620, 0},
    {"STARDUST", "06/18/74", 12, 30, "Newcomer", 30, 0},
    {"THE PROFESSOR", "06/29/58", 2210, 200, "Legend", 1350, 45},
    {"NEON KNIGHT", "07/15/76", 199, 80, "Contributor", 180, 0},
    {"PHOENIX", "07/24/71", 64, 50, "Regular", 85, 0},
    {"BYTE BANDIT", "08/08/81", 0, 10, "New User", 0, 0},
    {"TIMBERWOLF", "08/19/67", 377, 100, "Veteran", 260, 0},
    {"MOONSHADOW", "08/30/73", 22, 30, "Newcomer", 40, 0},
    {"CYBERPUNK", "09/04/79", 105, 50, "Regular", 110, 0},
    {"AURORA", "09/12/75", 980, 150, "Elite", 700, 25},
    {"SNOWBLIND", "09/25/63", 56, 50, "Regular", 65, 0},
    {"THUNDERBIRD", "10/10/70", 2890, 200, "Legend", 1900, 60},
    {"WHISPER", "10/21/77", 9, 30, "Newcomer", 20, 0},
    {"RED BARON", "10/31/61", 444, 100, "Veteran", 300, 0},
    {"LONE WOLF", "11/02/74", 171, 80, "Contributor", 160, 0},
    {"PIXIE", "11/17/80", 31, 50, "Regular", 55, 0},
    {"NIGHTSHADE", "11/26/69", 2, 10, "New User", 0, 0},
    {"GRIZZLY", "12/07/65", 620, 150, "Elite", 510, 0},
    {"STARGAZER", "12/15/72", 79, 50, "Regular", 90, 0},
    {"JACK FROST", "12/24/76", 250, 80, "Contributor", 205, 0},
};

// Because of the empty record in front, entry i of kUsers becomes record i + 1: NIGHTHAWK is
// record 1, and the 36 users make 37 records.
std::string UserFile() {
  std::vector<UserRecord> users(1);  // record 0: the BBS's empty "no user"
  for (const SampleUser& u : kUsers) {
    // The reference is good only until the next emplace_back, which may move the records, so it
    // must not be kept beyond this pass.
    UserRecord& r = users.emplace_back();
    r.SetName(u.name);
    r.SetBirthDate(u.birth_date);
    r.SetMessageCount(u.messages);
    r.SetSecurityLevel(u.security_level);
    r.SetLevelName(u.level_name);
    r.SetCredits(u.credits);
    r.SetExtraMinutes(u.extra_minutes);
  }
  return EncodeUserFile(users);
}

// Three weeks of days, the last one `today`.
std::string HistoryFile(std::chrono::year_month_day today) {
  constexpr int kDays = 21;
  Figures f;
  std::vector<HistoryRecord> days;
  // Counts down from 20 days back to 0, which puts the oldest day first in the file.
  for (int back = kDays - 1; back >= 0; --back) {
    HistoryRecord& d = days.emplace_back();
    // The subtraction is done on a count of days, so it crosses months and years correctly: with
    // 01/05/95 as today, the first record is dated 12/16/94.
    d.date = BbsDate(std::chrono::sys_days(today) - std::chrono::days(back));
    // The draws share one sequence, so adding, dropping or reordering one changes all the figures
    // drawn after it.
    d.active_minutes = f.Between(300, 900);
    d.calls = f.Between(25, 70);
    d.new_users = f.Between(0, 2);
    d.public_posts = f.Between(8, 45);
    d.private_mail = f.Between(1, 12);
    d.feedback = f.Between(0, 3);
    d.errors = f.Between(0, 1);
    d.uploads = f.Between(0, 6);
    d.downloads = f.Between(5, 30);
    // Multiplying by the count keeps the two figures in agreement: no uploads means no kilobytes.
    // The draw is made even then, so the sequence stays in step.
    d.upload_kbytes = d.uploads * f.Between(120, 600);
    d.download_kbytes = d.downloads * f.Between(150, 700);
  }
  return EncodeHistoryFile(days);
}

// Record 0 is the latest call; the bulletin lists records 7 down to 0.
std::string LastCallerFile() {
  struct Call {
    const char* name;
    const char* location;
    const char* speed;
    const char* time;
  };
  constexpr Call kCalls[] = {
      {"Nighthawk", "Thunder Bay, ON", "Local", "11:47 pm"},
      {"Dark Angel", "Duluth, MN", "28800", "11:02 pm"},
      {"The Professor", "Marquette, MI", "14400", "10:31 pm"},
      {"Frostbite", "Winnipeg, MB", "33600", "09:58 pm"},
      {"Zero Cool", "Fargo, ND", "2400", "09:15 pm"},
      {"Aurora", "Sault Ste. Marie, ON", "28800", "08:40 pm"},
      {"Raven", "Bemidji, MN", "14400", "07:22 pm"},
      {"Captain Crunch", "Ashland, WI", "9600", "06:05 pm"},
      {"Lady Hawk", "Houghton, MI", "28800", "04:49 pm"},
      {"Timberwolf", "Ely, MN", "14400", "02:13 pm"},
  };
  std::vector<LastCallerRecord> callers;
  // The latest call carries the board's total number of calls, so the numbers run from 48213 down
  // to 48204 over the ten calls and agree with the config record.
  int32_t number = SampleConfig().TotalCalls();
  for (const Call& c : kCalls) {
    LastCallerRecord& r = callers.emplace_back();
    r.caller_number = number--;
    r.name = c.name;
    r.location = c.location;
    r.speed = c.speed;
    r.call_time = c.time;
  }
  callers[0].highlight_flag = 1;  // the sysop's own call stands out
  return EncodeLastCallerFile(callers);
}

// The times, callers and speeds repeat those of LastCallerFile, for example Captain Crunch at
// 06:05 pm with 9600 baud, so the two must be changed together. Only the date comes from outside.
std::string SysopLogFile(const std::string& date) {
  // Parentheses matter here: they ask for 44 copies of the line character, whereas braces would
  // make a string of two characters.
  const std::string rule(44, cp437::kLightHorizontal);
  return TextLines({
      "|08" + rule,
      "|15 Renegade log for " + date,
      "|07 06:05 pm |15Captain Crunch |07logged on at 9600 baud",
      "|07 06:31 pm |15Captain Crunch |07logged off",
      "|07 11:02 pm |15Dark Angel |07logged on at 28800 baud",
      "|07 11:20 pm |15Dark Angel |07posted in |11General Chatter",
      "|07 11:47 pm |15Nighthawk |07logged on locally",
  });
}

// Five numbers of the same type follow one another, so the compiler will not notice a swap.
// Transaction(22, 15, 1, 261, 38, ...) is a call at 22:15 with the FidoNet address 1:261/38.
MailHistoryRecord Transaction(uint16_t hour, uint16_t minute, uint16_t zone, uint16_t net,
                              uint16_t node, const char* system_name) {
  MailHistoryRecord r;
  r.hour = hour;
  r.minute = minute;
  r.zone = zone;
  r.net = net;
  r.node = node;
  r.system_name = system_name;
  return r;
}

// FrontDoor keeps its totals in record 6; the records before it hold
// figures of its own that the tool does not read.
std::string MailerStatsFile() {
  // Seven records give the indexes 0 to 6, just enough for kRecordUsed to fall inside.
  std::vector<MailerStatsRecord> records(7);
  for (size_t i = 0; i < records.size(); ++i) {
    // The filler figures differ from record to record and from the totals, so reading the wrong
    // record is visible: record 5 has 7 inbound calls where the totals have 14.
    records[i].inbound_mail_calls = static_cast<uint16_t>(2 + i);
    records[i].outbound_mail_calls = static_cast<uint16_t>(1 + i);
    records[i].human_calls = static_cast<uint16_t>(6 * i);
    records[i].bytes_received = static_cast<int32_t>(40960 * (i + 1));
    records[i].bytes_sent = static_cast<int32_t>(20480 * (i + 1));
  }
  // This has to come after the loop, which also fills the totals record and would overwrite these
  // values.
  MailerStatsRecord& totals = records[MailerStatsRecord::kRecordUsed];
  totals.inbound_mail_calls = 14;
  totals.outbound_mail_calls = 9;
  totals.human_calls = 47;
  totals.bytes_received = 1843200;
  totals.bytes_sent = 622592;
  return EncodeMailerStatsFile(records);
}

// A heading, eight callers, one a line, and a closing rule: this bulletin
// has no closing rule of its own.  "@B" moves on to the next caller, so it
// comes last on its line.  The columns fit a five-digit caller number, a
// name and a location padded to 20, a time of eight characters and its
// three blanks, and a speed of five.
std::string TemplateFile() {
  // A column divider three characters wide on screen: blank, line, blank. The "|08" sets the
  // colour and takes up no width.
  const std::string bar = std::string(" |08") + cp437::kLightVertical + " ";
  // Draws a horizontal rule whose joints fall exactly under the dividers. The first 9 cover the
  // blank, the block, a blank, "Call#" and a blank; each 22 is a 20-wide column with a blank on
  // either side; 12 is the blank before the time plus its 11 characters; 6 is a blank and the five
  // of the speed. A column that changes width needs its number changed here.
  auto rule = [](char joint) {
    std::string line = "|08" + std::string(9, cp437::kLightHorizontal);
    for (size_t width : {22, 22, 12, 6}) line += joint + std::string(width, cp437::kLightHorizontal);
    return line;
  };
  // The last divider is written out without its leading blank, because the time column already
  // ends in blanks of its own; using bar would push the speed one place to the right of the rule's
  // joint.
  const std::string heading = std::string("|08 ") + cp437::kBlock + " |15Call#" + bar +
                              "|15Name                " + bar + "|15Location            " + bar +
                              "|15Time       |08" + cp437::kLightVertical + " |15Speed";
  // Has the same dividers as the heading, so the columns line up as long as the values put in for
  // the codes have the widths given above.
  const std::string caller = std::string("|08 ") + cp437::kBlock + " @C" + bar + "@N" + bar + "@L" +
                             bar + "@T|08" + cp437::kLightVertical + " @B";
  std::vector<std::string> lines = {heading, rule(cp437::kLightCross)};
  // Eight identical lines, one for each of the records 7 to 0; the two oldest of the ten sample
  // calls are therefore not listed.
  lines.insert(lines.end(), 8, caller);
  lines.push_back(rule(cp437::kLightUpHorizontal));
  return TextLines(lines);
}

// Entries between "~"s.  Text before the first "~" is never shown: room
// for a note to the sysop.
std::string EntryFile(const std::string& what, const std::vector<std::string>& entries) {
  // The note must hold no tilde itself, or it would open an entry.
  std::string out = what + " for the random quote bulletin, one between each pair of tildes\r\n~";
  // The opening tilde is already in place, so each entry only adds its closing one, which also
  // opens the next: entries "a" and "b" give "~a~b~". An entry must not contain a tilde, or it
  // would be split in two.
  for (const std::string& e : entries) out += e + "~";
  return out + kCrLf;
}

// EntryFile adds no line ends, so a thought of more than one line carries its own CR LF. Adjacent
// literals without a comma between them form a single entry, which means that a comma left out
// would silently merge two thoughts.
std::string ThoughtFile() {
  const std::vector<std::string> thoughts = {
      "The best way to predict the future is to invent it.\r\n      -- Alan Kay",
      "A BBS is a town square that never sleeps.",
      "Any sufficiently advanced technology is indistinguishable from magic.\r\n"
      "      -- Arthur C. Clarke",
      "The modem sings at midnight so that the mail arrives by dawn.",
      "Simplicity is prerequisite for reliability.\r\n      -- Edsger W. Dijkstra",
      "Be liberal in what you accept, and conservative in what you send.\r\n"
      "      -- Jon Postel",
      "Knowledge speaks, but wisdom listens.\r\n      -- Jimi Hendrix",
      "It is not the mountain we conquer, but ourselves.\r\n      -- Edmund Hillary",
      "Every caller was once a new user. Be kind to the new users.",
      "Backups are the tax you pay for the luxury of sleeping well.",
      "The northern lights do not ask who is watching; they dance anyway.",
      "Do not go where the path may lead; go instead where there is no path\r\n"
      "and leave a trail.      -- Ralph Waldo Emerson",
      "Talk is cheap. Show me the code.\r\n      -- Linus Torvalds",
      "Nothing is more permanent than a temporary fix.",
      "The quieter you become, the more you are able to hear.",
  };
  return EntryFile("Thoughts", thoughts);
}

// Each tagline is a single line with no line end of its own.
std::string TaglineFile() {
  const std::vector<std::string> taglines = {
      "I'm not a complete idiot... several parts are missing.",
      "Press any key to continue, or any other key to quit.",
      "Hard disk: a device for losing data quickly.",
      "A computer lets you make more mistakes faster than any other invention.",
      "Keyboard not found. Press F1 to continue.",
      "Who is General Failure and why is he reading my disk?",
      "My other computer is a 386.",
      "To err is human; to really foul things up requires a computer.",
      "Modem: a device for turning money into line noise.",
      "Calling all callers: the sysop needs sleep too.",
      "I'd rather be downloading.",
      "Always remember you're unique, just like everyone else.",
      "Backup not found: (A)bort (R)etry (P)anic",
      "Cannot find REALITY.SYS. Universe halted.",
      "Smile! The sysop is reading the log.",
      "The early bird gets the worm, but the second mouse gets the cheese.",
      "If at first you don't succeed, call it version 1.0.",
      "I used to have a handle on life, then it broke.",
      "FidoNet: where the mail always gets through, eventually.",
      "ZMODEM: because waiting is for XMODEM users.",
      "Old sysops never die, their carriers just drop.",
      "Files are like socks: the one you need is always missing.",
      "Help! I'm trapped in a tagline factory!",
      "Upload, don't just download. Share the wealth.",
      "The best things in life are free. Except long distance.",
      "Why is 'abbreviation' such a long word?",
      "This tagline is SHAREWARE! Register today.",
      "Line noise is just the modem's way of saying hello.",
      "I came, I saw, I logged off.",
      "NO CARRIER",
      "Honk if you love ANSI.",
      "A clean desk is a sign of a cluttered desk drawer.",
      "Out of memory. Delete something? (Y/N)",
      "Reality is for people who can't handle BBSing.",
      "Time flies when you're online. So does your phone bill.",
      "Don't drink and derive.",
      "It's not a bug, it's an undocumented feature.",
      "Insert disk 2 of 1 and press any key.",
  };
  return EntryFile("Taglines", taglines);
}

// The FrontDoor directory, then fourteen zone and network lines, the empty
// entries last, as the setup program writes them.
std::string NetworkListFile() {
  // Zone numbers are text because they are written as lines of their own; they need not be
  // consecutive, and here 5 and 7 are skipped.
  const std::vector<std::pair<const char*, const char*>> networks = {
      {"1", "FidoNet North America"}, {"2", "FidoNet Europe"}, {"3", "FidoNet Oceania"},
      {"4", "FidoNet Latin America"}, {"6", "FidoNet Asia"},   {"8", "RBBS-Net"},
  };
  std::vector<std::string> lines = {"C:\\FD"};
  for (const auto& [zone, name] : networks) {
    lines.push_back(zone);
    lines.push_back(name);
  }
  // 29 is the directory line plus 14 pairs of lines. The six networks fill 13 lines, so 16 empty
  // ones are added; a fifteenth network would be cut off here without warning.
  lines.resize(29);
  return TextLines(lines);
}

// Six rows of message counts rising to a level each, then the user file and
// the window of levels that are ranked: above 10 (new users stay unranked)
// up to 200 (the sysops are left alone).
std::string RankingTableFile() {
  // Each row is three lines: a count, a level name and a security level. The sample users treat
  // the count as the top of its row: DARK ANGEL with 412 messages is a Veteran, below 500, while
  // RAVEN with 512 has gone past it. The window at the end gives its upper level first. Position
  // alone tells the lines apart, so none may be left out.
  return TextLines({"25",
                    "Newcomer",
                    "30",
                    "100",
                    "Regular",
                    "50",
                    "250",
                    "Contributor",
                    "80",
                    "500",
                    "Veteran",
                    "100",
                    "1000",
                    "Elite",
                    "150",
                    "2500",
                    "Legend",
                    "200",
                    "C:\\RG\\DATA\\USERS.DAT",
                    "200",
                    "10"});
}

// Takes the board's name from the same constant as SampleConfig, so the screen and the config
// record cannot disagree.
std::string WelcomeScreen() {
  return TextLines({
      "%CL|15Welcome to |11" + std::string(kSampleBbsName) + "|15!",
      "|07Running Renegade, with FrontDoor answering the mail at night.",
      "%PA",
  });
}

}  // namespace

// Works purely in memory and touches no disk. The date affects just the history and the sysop log;
// the remaining files come out the same on every call.
SampleBbs BuildSampleBbs(std::chrono::year_month_day today) {
  SampleBbs bbs;
  bbs.directories = {"RG", "RG/DATA", "RG/TEXT", "RG/LOGS", "RG/MSGS", "FD"};
  // The leading flag is false for files under the drive folder and true for those under the work
  // folder. WriteSampleBbs picks the root by it, so the paths themselves stay relative and use
  // forward slashes.
  auto drive = [&](const std::string& path, std::string bytes) {
    bbs.files.push_back({false, path, std::move(bytes)});
  };
  auto work = [&](const std::string& path, std::string bytes) {
    bbs.files.push_back({true, path, std::move(bytes)});
  };

  drive("RG/RENEGADE.DAT", EncodeConfigFile(SampleConfig()));
  drive("RG/DATA/USERS.DAT", UserFile());
  drive("RG/DATA/HISTORY.DAT", HistoryFile(today));
  drive("RG/DATA/Laston.dat", LastCallerFile());
  // Uses the same day as the last record of the history, so the log belongs to the newest day on
  // file.
  drive("RG/LOGS/SYSOP.LOG", SysopLogFile(BbsDate(today)));
  drive("RG/TEXT/WELCOME.ASC", WelcomeScreen());
  drive("RG/MSGS/GENERAL.MSG",
        TextLines({"From: Dark Angel", "To: All", "Subj: Aurora tonight",
                   "The sky over the lake was green again. Anyone else see it?"}));
  drive("RG/MSGS/EMAIL.MSG", TextLines({"From: Nighthawk", "To: Electra", "Subj: Nightly event",
                                        "Backup runs at 04:00 now."}));
  // The calls run through the night in order, 22:15, 23:40 and 02:05, so the hour drops at
  // midnight within one file.
  drive("FD/Outbound.his",
        EncodeMailHistoryFile({Transaction(22, 15, 1, 261, 38, "Great Lakes Echo Hub"),
                               Transaction(23, 40, 1, 100, 0, "Northstar Net Host"),
                               Transaction(2, 5, 1, 282, 1000, "Prairie Mail Hub")}));
  drive("FD/inbound.his",
        EncodeMailHistoryFile({Transaction(21, 58, 1, 261, 38, "Great Lakes Echo Hub"),
                               Transaction(0, 30, 3, 640, 201, "Southern Cross BBS"),
                               Transaction(3, 47, 2, 250, 7, "Midlands Gateway")}));
  drive("FD/LASTCALL.FD", MailerStatsFile());

  work("VESTRAN.TPL", TemplateFile());
  // Three shades for each three-colour write: dark, light, bright.
  work("Color.dat", TextLines({"|01", "|09", "|11", "|03", "|11", "|15", "|05", "|13", "|15", "|06",
                               "|14", "|15", "|04", "|12", "|15"}));
  // Fifteen codes in threes, as in Color.dat, but the first and fourth groups differ.
  work("SYSTEM.DAT", TextLines({"|01", "|09", "|15", "|03", "|11", "|15", "|05", "|13", "|15",
                                "|02", "|10", "|15", "|04", "|12", "|15"}));
  work("VESTRAN.DAT", ThoughtFile());
  work("Vestran.qts", TaglineFile());
  work("FDNET.DAT", NetworkListFile());
  work("RandUset.Dat", TextLines({"25", "15"}));
  work("PLEVORIN.CFG", RankingTableFile());
  return bbs;
}

namespace {

// `relative` under `base`, each component taken as an existing entry of any
// case when there is one, as the tool itself would find it.
fs::path FindAsTheToolWould(const fs::path& base, const std::string& relative) {
  fs::path path = base;
  for (const fs::path& part : fs::path(relative)) {
    fs::path next = path / part;
    // Passing an error code makes these checks answer false on a failure instead of throwing.
    std::error_code ignored;
    // An exact match wins, and the folder is searched only when there is none. If the parent does
    // not exist either, there is nothing to search.
    if (!fs::exists(next, ignored) && fs::is_directory(path, ignored)) {
      for (const fs::directory_entry& e : fs::directory_iterator(path, ignored)) {
        if (EqualsIgnoringAsciiCase(e.path().filename().string(), part.string())) {
          next = e.path();
          break;
        }
      }
    }
    // A component without a match is kept as written, so the result is also usable as the path of
    // a file or folder yet to be made.
    path = next;
  }
  return path;
}

}  // namespace

// Works in three passes: check every target, make the folders, write the files. A refusal in the
// first pass leaves the disk as it was, while a failure in a later one leaves behind whatever has
// been made up to then.
void WriteSampleBbs(const SampleBbs& bbs, const std::string& drive_dir,
                    const std::string& work_dir) {
  // Looks the path up afresh on each call, since the second pass creates folders that were not
  // there during the first.
  auto target = [&](const SampleFile& f) {
    return FindAsTheToolWould(f.in_work_folder ? work_dir : drive_dir, f.path);
  };
  for (const SampleFile& f : bbs.files) {
    std::error_code ignored;
    // The lookup ignores case, so an existing "renegade.dat" also stops the writing of
    // RENEGADE.DAT.
    if (fs::exists(target(f), ignored)) {
      throw std::runtime_error("will not overwrite " + target(f).string());
    }
  }
  try {
    // Folders that already exist are no error, so the sample can be added to a tree that has them.
    // The drive folder gets no call of its own: it is made as a parent of the first folder below.
    fs::create_directories(work_dir);
    for (const std::string& dir : bbs.directories) {
      fs::create_directories(FindAsTheToolWould(drive_dir, dir));
    }
  } catch (const fs::filesystem_error& e) {
    // Passes the message on as a plain runtime_error, the type the other failures here are
    // reported with.
    throw std::runtime_error(e.what());
  }
  for (const SampleFile& f : bbs.files) {
    const fs::path path = target(f);
    // Binary mode keeps the bytes as built. In text mode Windows would write an extra CR before
    // each LF, breaking the line ends and shifting the fields of the records. Opening a file does
    // not create its folder, so each one used must be in bbs.directories.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(f.bytes.data(), static_cast<std::streamsize>(f.bytes.size()));
    // Closing comes before the check because buffered bytes may only reach the disk now, and a
    // full disk would show up no earlier. A failed open or write also leaves the stream in a
    // failed state, so this one check covers all three.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
  }
}

}  // namespace vestran

/*
 * Runs the last-callers bulletin on a fake BBS with a chosen template and caller file, and
 * compares the bulletin with a text built independently from the same callers. Bbs writes the
 * files, LoadedContext makes the run's state, and RunLastCallersJob expands the template into the
 * bulletin. Caller, Callers and InSlotOrder make the records, while Padded, Tri and CallerLine
 * build the expected bytes. Colours and caller slots live in the RunContext and outlast a job, so
 * some tests set them beforehand or run two jobs on one context.
 */
#include "bulletins/last_callers.h"

#include <gtest/gtest.h>

#include <functional>

#include "console/status_screen.h"

#include "system/error.h"
#include "tests/testing/bulletin_bytes.h"
#include "tests/testing/fake_bbs.h"

namespace vestran {
namespace {

using testing::FakeBbs;
using testing::FakeFileSystem;
namespace bytes = testing::bulletin_bytes;

constexpr char kBulletinFile[] = "C:\\RG\\TEXT\\BULL1.ASC";
constexpr char kLastonFile[] = "C:\\RG\\DATA\\Laston.dat";

// Colour slot n of this Color.dat is "{n}", so the expected texts show
// which slot coloured what.
const std::string kColourFile =
    "{1}\r\n{2}\r\n{3}\r\n{4}\r\n{5}\r\n{6}\r\n{7}\r\n{8}\r\n{9}\r\n{10}\r\n{11}\r\n{12}\r\n"
    "{13}\r\n{14}\r\n{15}\r\n";

// Unlike the FrontDoor bulletin, this one has no line end after "%CL", because the job asks for a
// header with clear_ends_line off.
const std::string kHeader = "%CL" + bytes::kBanner + bytes::kRule +
                            bytes::Title(bytes::kLastCallersTitle, "The Test Board") + bytes::kRule;
// The credit line takes slots 7 to 9, and no rule comes before it since the footer is written
// without its closing rule.
const std::string kColouredFooter = bytes::Credit("{7}", "{8}", "{9}") + "%PA\r\n";

// The default flag 0 means no highlight, so the name is written in colour slots 4 to 6.
LastCallerRecord Caller(int32_t number, std::string name, std::string location = "Town",
                        std::string speed = "14400", std::string time = "10:00", uint8_t flag = 0) {
  LastCallerRecord r;
  r.caller_number = number;
  r.name = std::move(name);
  r.location = std::move(location);
  r.speed = std::move(speed);
  r.call_time = std::move(time);
  r.highlight_flag = flag;
  return r;
}

// A Laston.dat holding these callers in slot order: the first is record 7
// (slot 1), the eighth record 0 (slot 8).
std::vector<LastCallerRecord> InSlotOrder(std::vector<LastCallerRecord> slots) {
  // The file has the newest call first but the slots show the oldest first, hence the reversal.
  // The mapping to slots holds for exactly eight callers; with fewer, the first slots would become
  // placeholders.
  return std::vector<LastCallerRecord>(slots.rbegin(), slots.rend());
}

// Records 0 to count - 1, record n called "Caller n" with number 100 + n at
// "10:0n".
std::vector<LastCallerRecord> Callers(int count) {
  std::vector<LastCallerRecord> callers;
  for (int n = 0; n < count; ++n) {
    // The time is "10:0" followed by n, which looks like a time only while n is one digit, so
    // count should not go above 10.
    callers.push_back(Caller(100 + n, "Caller " + std::to_string(n), "Town", "14400",
                             "10:0" + std::to_string(n)));
  }
  return callers;
}

std::string Padded(std::string text, size_t width) {
  // Taking the larger of the two sizes means a long text is never cut, as the job's own padding
  // does not cut either.
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

// A text in the colours "{first}", "{first + 1}", "{first + 2}".
std::string Tri(const std::string& t, int first) {
  // The three codes are written even when the text is too short to fill them: Tri("", 1) is
  // "{1}{2}{3}". The std::min calls keep the start position within the text, because substr throws
  // when it lies beyond the end.
  auto code = [](int n) { return "{" + std::to_string(n) + "}"; };
  return code(first) + t.substr(0, 1) + code(first + 1) +
         t.substr(std::min<size_t>(t.size(), 1), 1) + code(first + 2) +
         t.substr(std::min<size_t>(t.size(), 2));
}

// The "@C@N@L@T@B" expansion of a caller.
std::string CallerLine(const std::string& number, const std::string& name, const std::string& time,
                       const std::string& location = "Town", const std::string& speed = "14400") {
  // The time stands before the speed because @B moves on to the next caller; in this order the
  // whole line belongs to one caller.
  return Tri(Padded(number, 4), 1) + Tri(Padded(name, 20), 4) + Tri(Padded(location, 20), 7) +
         Tri(time + "   ", 13) + Tri(Padded(speed, 5), 10);
}

// The number is "0" because a placeholder keeps the number its slot already had, and in a newly
// loaded context that is 0.
const std::string kPlaceholderLine = CallerLine("0", "Unknown", "Never!", "Somewhere", "Slow");

// The bulletin file must exist before the job runs, so it is created empty. Passing false for
// `colours` leaves Color.dat out, for templates that must work without it.
struct Bbs : FakeBbs {
  Bbs(const std::string& template_text, const std::vector<LastCallerRecord>& callers,
      bool colours = true) {
    fs.AddFile("Vestran.tpl", template_text);
    fs.AddFile(kLastonFile, EncodeLastCallerFile(callers));
    if (colours) fs.AddFile("Color.dat", kColourFile);
    fs.AddFile(kBulletinFile, "");
  }
  std::string Bulletin() const { return fs.Contents(kBulletinFile); }
};

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST(LastCallersTest, ExpandsTheTemplateCodes) {
  struct Case {
    const char* name;
    std::string template_text;
    std::vector<LastCallerRecord> callers;
    std::string body;
  };
  // In the first case "{1}1{2}0{3}7" is number 107 in slots 1 to 3, followed by one blank of
  // padding and one from the template; the line ends with 10:06, the time of Caller 6. In the case
  // of unknown codes "@\r" swallows the carriage return, which leaves a bare "\n", and the
  // lower-case "@c" counts as unknown too. In the number case the smallest and largest 32-bit
  // values print in full.
  const Case cases[] = {
      // The time after @B is already the next caller's; the eighth line's
      // has no caller left and writes nothing.
      {"one caller a line, records 7 down to 0", Repeat("@C @N @L @B @T\r\n", 8), Callers(8),
       "{1}1{2}0{3}7  {4}C{5}a{6}ller 7             {7}T{8}o{9}wn                 "
       "{10}1{11}4{12}400 {13}1{14}0{15}:06   \r\n" +
           [] {
             std::string lines;
             // Callers 6 down to 0, each with the time of the caller after it: the line of number
             // 106 ends with 10:05. For n = 0 there is no next caller, so the time adds nothing,
             // not even colour codes.
             for (int n = 6; n >= 0; --n) {
               lines += Tri(std::to_string(100 + n) + " ", 1) + " " +
                        Tri(Padded("Caller " + std::to_string(n), 20), 4) + " " +
                        Tri(Padded("Town", 20), 7) + " " + Tri("14400", 10) + " " +
                        (n > 0 ? Tri("10:0" + std::to_string(n - 1) + "   ", 13) : "") + "\r\n";
             }
             return lines;
           }()},
      {"three records: five placeholders, then records 2, 1, 0", Repeat("@C@N@L@T@B|\r\n", 8),
       Callers(3),
       Repeat(kPlaceholderLine + "|\r\n", 5) + CallerLine("102", "Caller 2", "10:02") + "|\r\n" +
           CallerLine("101", "Caller 1", "10:01") + "|\r\n" +
           CallerLine("100", "Caller 0", "10:00") + "|\r\n"},
      {"an empty file: every slot a placeholder", "@C@N@L@T@B\r\n", {}, kPlaceholderLine + "\r\n"},
      {"codes after @B show the next caller", "@N@B@N@C", Callers(8),
       Tri(Padded("Caller 7", 20), 4) + Tri("14400", 10) + Tri(Padded("Caller 6", 20), 4) +
           Tri("106 ", 1)},
      {"unknown codes write nothing and take both bytes", "a@cb@Xc@@d@\r\n@ e", Callers(8),
       "abcd\ne"},
      {"caller numbers pad to four and are never cut", "@C@B@C@B@C@B@C@B@C@B@C@B@C",
       InSlotOrder({Caller(7, "A"), Caller(42, "A"), Caller(1234, "A"), Caller(12345, "A"),
                    Caller(-1, "A"), Caller(2147483647, "A"), Caller(-2147483647 - 1, "A"),
                    Caller(0, "A")}),
       Tri("7   ", 1) + Tri("14400", 10) + Tri("42  ", 1) + Tri("14400", 10) + Tri("1234", 1) +
           Tri("14400", 10) + Tri("12345", 1) + Tri("14400", 10) + Tri("-1  ", 1) +
           Tri("14400", 10) + Tri("2147483647", 1) + Tri("14400", 10) + Tri("-2147483648", 1)},
      {"only a highlight flag of exactly 1 highlights", "@N@B@N@B@N@B@N",
       InSlotOrder({Caller(1, "Ann", "T", "1200", "1", 1), Caller(1, "Bob", "T", "1200", "1", 2),
                    Caller(1, "Cy", "T", "1200", "1", 255), Caller(1, "Di", "T", "1200", "1", 0),
                    Caller(1, "E"), Caller(1, "F"), Caller(1, "G"), Caller(1, "H")}),
       "|02A|10n|10n                 " + Tri("1200 ", 10) + Tri(Padded("Bob", 20), 4) +
           Tri("1200 ", 10) + Tri(Padded("Cy", 20), 4) + Tri("1200 ", 10) +
           Tri(Padded("Di", 20), 4)},
      {"padding: names and locations to 20, speeds to 5, never cut", "@N@L@B@N@L@T@B@N@L@T@B",
       InSlotOrder({Caller(1, std::string(30, 'n'), std::string(30, 'l'), "28800", "12:34:56"),
                    Caller(1, "Abc", "", "", ""), Caller(1, std::string(36, 'N'), "X", "9", "x"),
                    Caller(1, "E"), Caller(1, "F"), Caller(1, "G"), Caller(1, "H"),
                    Caller(1, "I")}),
       Tri(std::string(30, 'n'), 4) + Tri(std::string(30, 'l'), 7) + Tri("28800", 10) +
           Tri("Abc" + std::string(17, ' '), 4) + Tri(std::string(20, ' '), 7) + Tri("   ", 13) +
           Tri(std::string(5, ' '), 10) + Tri(std::string(36, 'N'), 4) + Tri(Padded("X", 20), 7) +
           Tri("x   ", 13) + Tri("9    ", 10)},
      // Eight @B move past the eighth caller: the codes after them write
      // nothing, however many there are.
      {"past the eighth slot", Repeat("@B", 8) + "<@C@N@L@T@B@B@C>", Callers(8),
       Repeat(Tri("14400", 10), 8) + "<>"},
  };
  for (const Case& c : cases) {
    Bbs bbs(c.template_text, c.callers);
    RunContext ctx = bbs.LoadedContext();
    RunLastCallersJob(ctx);
    // The whole bulletin is compared, so the header and the footer must also stay the same
    // whatever the template holds.
    EXPECT_EQ(bbs.Bulletin(), kHeader + c.body + kColouredFooter) << c.name;
  }
}

// Length bytes above their fields' capacities, as a damaged file may hold:
// each text is read within its own field and never takes the bytes after it.
TEST(LastCallersTest, OverlongLengthBytesStayWithinTheirFields) {
  // Bytes that the calls below do not set stay 'X', so a text that ran past its field would pick
  // up an X or the next field's length byte.
  std::string record(LastCallerRecord::kSize, 'X');
  record.replace(0, 4, std::string("\x01\x00\x00\x00", 4));
  // Writes a length of 255 at `at` and fills exactly the field's capacity behind it. The location,
  // for example, starts at 43 and its 30 characters end at 73, directly before the length byte of
  // the speed at 74.
  auto text = [&](size_t at, size_t capacity, char fill) {
    record[at] = '\xFF';
    record.replace(at + 1, capacity, std::string(capacity, fill));
  };
  text(4, 36, 'n');
  text(43, 30, 'l');
  text(74, 5, 's');
  text(80, 8, 't');
  record[91] = 0;
  Bbs bbs("@N@L@T@B", {});
  // Eight copies fill the eight slots, so no placeholder can hide a misread record.
  bbs.fs.AddFile(kLastonFile, Repeat(record, 8));
  RunContext ctx = bbs.LoadedContext();
  RunLastCallersJob(ctx);
  EXPECT_EQ(bbs.Bulletin(), kHeader + Tri(std::string(36, 'n'), 4) + Tri(std::string(30, 'l'), 7) +
                                Tri("tttttttt   ", 13) + Tri("sssss", 10) + kColouredFooter);
}

const std::string kLogLines =
    "\xFE Last few callers Generated!\r\n\xFE FrontDoor 2.00+ Inbound/Outbound <MAIL> Imported\r\n";

// The colours must still be in the context after the job, because a later bulletin of the same run
// may use them without loading its own.
TEST(LastCallersTest, LogsTicksAndLeavesColoursForLaterBulletins) {
  Bbs bbs("@C\r\n", Callers(8));
  RunContext ctx = bbs.LoadedContext();
  RunLastCallersJob(ctx);
  EXPECT_EQ(bbs.Log(), kLogLines);
  EXPECT_EQ(bbs.console.screen().CharAt(11, kRowLastCallers), 0xFE);
  EXPECT_EQ(bbs.console.screen().AttributeAt(11, kRowLastCallers), 0x8A);
  EXPECT_EQ(ctx.colours[6], "{7}");
  EXPECT_EQ(ctx.colours[14], "{15}");
}

// Within one job the file is read at the first code only, and the lines kept from it are applied
// again at later codes; a new job reads the file again.
TEST(LastCallersTest, ColourFileIsLoadedAtEveryCode) {
  // A Color.dat of ten lines also empties the slots 11 to 15 that an earlier
  // bulletin filled.
  {
    Bbs bbs("@B@T", Callers(8));
    bbs.fs.AddFile("Color.dat", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n");
    RunContext ctx = bbs.LoadedContext();
    ctx.colours.fill("old");
    RunLastCallersJob(ctx);
    // The first "10" is the colour in slot 10; "1", "4" and "400" are the speed 14400 split around
    // the empty slots 11 and 12. The time 10:06 belongs to the next caller, since @B came first,
    // and has no codes because slots 13 to 15 are empty.
    EXPECT_EQ(bbs.Bulletin(), kHeader +
                                  "10"
                                  "1"
                                  "4"
                                  "400" +
                                  "10:06   " + bytes::Credit("7", "8", "9") + "%PA\r\n");
    EXPECT_EQ(ctx.colours[10], "");
  }
  // Without a code the file is not needed and earlier colours stay.
  {
    Bbs bbs("plain\r\n", Callers(8), /*colours=*/false);
    RunContext ctx = bbs.LoadedContext();
    // This colour can reach the credit line only if the job leaves the slots alone.
    ctx.colours[6] = "|01";
    RunLastCallersJob(ctx);
    EXPECT_EQ(bbs.Bulletin(), kHeader + "plain\r\n" + bytes::Credit("|01") + "%PA\r\n");
  }
  // Each bulletin reads the file afresh.
  {
    Bbs bbs("@C", Callers(8));
    RunContext ctx = bbs.LoadedContext();
    RunLastCallersJob(ctx);
    // With two lines, slot 3 and those after it become empty: the number 107 shows as "<a>1<b>07 "
    // and the credit line loses its colours. Lines remembered from the first run would give
    // "{1}1{2}0{3}7 " instead.
    bbs.fs.AddFile("Color.dat", "<a>\r\n<b>\r\n");
    // Emptied so that the comparison sees only what the second run writes.
    bbs.fs.AddFile(kBulletinFile, "");
    RunLastCallersJob(ctx);
    EXPECT_EQ(bbs.Bulletin(), kHeader + "<a>1<b>07 " + bytes::Credit() + "%PA\r\n");
  }
}

TEST(LastCallersTest, PlaceholdersKeepTheSlotsNumberAndFlag) {
  Bbs bbs("@C@N", {});
  // The slots belong to the context, so the leftovers have to be set after it is loaded and before
  // the job runs.
  RunContext ctx = bbs.LoadedContext();
  // As an earlier bulletin of the run may have left slot 1.
  ctx.last_caller_slots[0].caller_number = 42;
  ctx.last_caller_slots[0].highlight_flag = 1;
  RunLastCallersJob(ctx);
  // Only the texts of the slot are replaced. The old number 42 still prints, and the old flag 1
  // still gives the placeholder name the highlight colours "|02", "|10" and "|10".
  EXPECT_EQ(bbs.Bulletin(),
            kHeader + Tri("42  ", 1) + "|02U|10n|10known             " + kColouredFooter);
}

TEST(LastCallersTest, LastCallerFileReadsOnlyWholeRecordsAtOnce) {
  Bbs bbs("@C@B@C@B@C", {});
  std::string file = EncodeLastCallerFile(Callers(10));
  // Cuts ten records down to 786 bytes: eight whole ones of 92 bytes and 50 bytes of the ninth.
  // The partial record must not count, and slot 1 is record 7, whose number is 107.
  bbs.fs.AddFile(kLastonFile, file.substr(0, 92 * 8 + 50));
  RunContext ctx = bbs.LoadedContext();
  int reads_before = bbs.fs.read_calls();
  RunLastCallersJob(ctx);
  EXPECT_EQ(bbs.Bulletin(), kHeader + Tri("107 ", 1) + Tri("14400", 10) + Tri("106 ", 1) +
                                Tri("14400", 10) + Tri("105 ", 1) + kColouredFooter);
  // One read of Laston.dat, the template's and Color.dat's (each ending
  // with an empty read).
  EXPECT_LE(bbs.fs.read_calls() - reads_before, 5);
}

TEST(LastCallersTest, FailuresEndTheRunAndKeepWhatWasWritten) {
  struct Case {
    const char* name;
    std::string template_text;
    std::function<void(FakeFileSystem&)> break_it;
    int code;
    std::string bulletin;
    std::string log;
    // 0x8C is the mark of a job that has started but not finished. The failures that come after
    // the log lines leave it behind.
    uint8_t tick_attribute;  // 0: no tick
  };
  // The expected bulletins follow the job's order: log lines, mark, header, callers, template. A
  // trailing "@" has no second byte, so reading its letter fails after the text before it is
  // written. Color.dat is missed only at the first code, when "ab" is already out. The full
  // bulletin has room for one byte after the header, so "a" is kept and "b" fails.
  const Case cases[] = {
      {"template ending in @", "ab@C@", [](FakeFileSystem&) {}, kDiskReadError,
       kHeader + "ab" + Tri("107 ", 1), kLogLines, 0x8C},
      {"Color.dat missing at the first code", "ab@C",
       [](FakeFileSystem& fs) { fs.RemoveFile("Color.dat"); }, kFileNotFound, kHeader + "ab",
       kLogLines, 0x8C},
      {"Laston.dat missing", "ab", [](FakeFileSystem& fs) { fs.RemoveFile(kLastonFile); },
       kFileNotFound, kHeader, kLogLines, 0x8C},
      {"Laston.dat unreadable", "ab",
       [](FakeFileSystem& fs) {
         fs.FailOn(kLastonFile, FakeFileSystem::Op::kRead, kDiskReadError);
       },
       kDiskReadError, kHeader, kLogLines, 0x8C},
      {"Vestran.TPL gone", "ab", [](FakeFileSystem& fs) { fs.RemoveFile("Vestran.tpl"); },
       kFileNotFound, kHeader, kLogLines, 0x8C},
      // The log lines come before the tick.
      {"Sysop.log missing", "ab", [](FakeFileSystem& fs) { fs.RemoveFile(testing::kSysopLog); },
       kFileNotFound, "", "", 0},
      {"bulletin file full", "ab@C",
       [](FakeFileSystem& fs) { fs.LimitSize(kBulletinFile, kHeader.size() + 1); }, kDiskWriteError,
       kHeader + "a", kLogLines, 0x8C},
  };
  for (const Case& c : cases) {
    Bbs bbs(c.template_text, Callers(8));
    RunContext ctx = bbs.LoadedContext();
    // The files are broken only after the context is loaded, so the error comes from the job
    // itself and not from loading the BBS's settings.
    c.break_it(bbs.fs);
    try {
      RunLastCallersJob(ctx);
      // Reached only when the job returns normally; without this line a case that no longer fails
      // would skip the check of the error code.
      ADD_FAILURE() << c.name << ": no error";
    } catch (const RunError& e) {
      EXPECT_EQ(e.code(), c.code) << c.name;
    }
    EXPECT_EQ(bbs.Bulletin(), c.bulletin) << c.name;
    EXPECT_EQ(bbs.Log(), c.log) << c.name;
    const Screen& screen = bbs.console.screen();
    if (c.tick_attribute == 0) {
      // When the log cannot be written the job has not marked the screen yet, so the mark's
      // character must be absent and there is no attribute to compare.
      EXPECT_NE(screen.CharAt(11, kRowLastCallers), 0xFE) << c.name;
    } else {
      EXPECT_EQ(screen.CharAt(11, kRowLastCallers), 0xFE) << c.name;
      EXPECT_EQ(screen.AttributeAt(11, kRowLastCallers), c.tick_attribute) << c.name;
    }
  }
}

}  // namespace
}  // namespace vestran

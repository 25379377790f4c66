/*
 * Runs the FrontDoor bulletin job on a fake BBS and compares the bulletin's bytes, the job's
 * result and the mark on the status screen with expected values. MailBbs supplies a good network
 * list, colour file, histories and counts; a test changes some of those files, loads a RunContext
 * from them and calls RunJob, which turns the job's exceptions into a number. The expected texts
 * are pieced together from shared constants, so a changed label, colour slot or rule shows up in
 * several tests at once. NetworkName is tested directly on hand-made lists, without a BBS.
 */
#include "bulletins/front_door.h"

#include <gtest/gtest.h>

#include "console/status_screen.h"
#include "system/error.h"
#include "tests/testing/bulletin_bytes.h"
#include "tests/testing/fake_bbs.h"

namespace vestran {
namespace {

namespace bytes = testing::bulletin_bytes;

using testing::FakeBbs;

const std::string kBulletin = std::string(testing::kTextDir) + "BULL1.ASC";
const std::string kOutbound = "C:\\FD\\Outbound.his";
const std::string kInbound = "C:\\FD\\inbound.his";
const std::string kLastcall = "C:\\FD\\Lastcall.FD";

MailHistoryRecord Transaction(uint16_t zone, uint16_t net, uint16_t node, uint16_t hour,
                              uint16_t minute, const std::string& name) {
  MailHistoryRecord r;
  r.zone = zone;
  r.net = net;
  r.node = node;
  r.hour = hour;
  r.minute = minute;
  r.system_name = name;
  return r;
}

// Eight records; only record 6 holds the counts shown.
std::string Lastcall(size_t records = 8) {
  std::vector<MailerStatsRecord> stats(records);
  // The 99s are decoys: a job that read a neighbouring record would print them and fail the
  // comparison with kColouredStats.
  for (MailerStatsRecord& r : stats) r = {99, 99, 99, 99, 99};
  // In the order of the fields: inbound calls 11, outbound calls 12, human callers 65535, bytes
  // received -5, bytes sent 34567. The extremes show that the call counts print unsigned and the
  // byte counts signed. With six records or fewer there is no index 6, and only decoys are
  // written.
  if (records > 6) stats[6] = {11, 12, 65535, -5, 34567};
  return EncodeMailerStatsFile(stats);
}

// Line k is "|" and k in two digits, so a colour code in an expected text names the slot it came
// from: "|07" is slot 7.
std::string ColourFile(int lines) {
  std::string bytes;
  for (int k = 1; k <= lines; ++k)
    bytes += "|" + std::string(k < 10 ? "0" : "") + std::to_string(k) + "\r\n";
  return bytes;
}

const std::string kHeader =
    "%CL\r\n" + bytes::kBanner + bytes::kRule +
    bytes::TitleFor("Last Inbound/Outbound Mail Calls for : ", "The Test Board") + bytes::kRule;
// Each label takes three slots, one for its first letter, one for its second and one for the rest.
// Hour 7 and minute 5 print as "7:5", without leading zeros, and "ZoneTwo" is the list's name for
// zone 2.
const std::string kOutboundLines =
    "|01N|02e|03twork Address    : 2:250/7\r\n"
    "|04S|05y|06stem Name        : Remote BBS\r\n"
    "|07T|08i|09me of Transaction: 7:5\r\n"
    "|10O|11u|12tbound from      : ZoneTwo\r\n";
// The inbound block starts again at slot 1 instead of going on from slot 12, so both transactions
// have the same colours.
const std::string kInboundLines =
    "|01N|02e|03twork Address    : 1:106/2\r\n"
    "|04S|05y|06stem Name        : Fido Hub\r\n"
    "|07T|08i|09me of Transaction: 23:59\r\n"
    "|10I|11n|12bound from       : FidoNet\r\n";
const std::string kNoOutbound = "\xFE No OutBound Mail\r\n";
// This line brings its own fixed "|15" and a "%PA", while the outbound line has neither; neither
// of them depends on Color.Dat.
const std::string kNoInbound = "|15\xFE No InBound Mail%PA\r\n";
const std::string kColouredStats =
    "|01O|02t|03her Front Door Information\r\n"
    "|04N|05u|06mber of Outbound Mail Calls/Bytes Sent : 12 - 34567\r\n"
    "|07N|08u|09mber of Inbound Mail Calls/Bytes Rcvd  : 11 - -5\r\n"
    "|10N|11u|12mber of Human -BBS- Calls  : 65535\r\n" +
    bytes::kRule + bytes::Credit("|07", "|08", "|09") + "%PA\r\n";
// The same statistics when the colour slots are empty: an empty slot adds no bytes, so only the
// text remains.
const std::string kPlainStats =
    "Other Front Door Information\r\n"
    "Number of Outbound Mail Calls/Bytes Sent : 12 - 34567\r\n"
    "Number of Inbound Mail Calls/Bytes Rcvd  : 11 - -5\r\n"
    "Number of Human -BBS- Calls  : 65535\r\n" +
    bytes::kRule + bytes::Credit() + "%PA\r\n";

// Gives -1 when the job returns normally, otherwise the status of a ProgramExit or the code of a
// RunError. Contexts are loaded by the callers, outside this try block, so an exception while
// loading is not turned into a result.
int RunJob(RunContext& ctx) {
  try {
    RunFrontDoorJob(ctx);
  } catch (const ProgramExit& e) {
    return e.status();
  } catch (const RunError& e) {
    return e.code();
  }
  return -1;
}

// The standard BBS with FrontDoor beside it in C:\FD: three outbound
// transactions, one inbound, the counts and fifteen colour lines.
struct MailBbs : FakeBbs {
  MailBbs() {
    fs.AddFile(kBulletin, "");
    NetworkListFields fields;
    fields.front_door_path = "C:\\FD";
    fields.zones[0] = "1";
    fields.descriptions[0] = "FidoNet";
    // The zone is text in the file, and the words after the number must not matter: this entry has
    // to be found as zone 2 for the outbound transaction to show "ZoneTwo".
    fields.zones[1] = "2 the second one";
    fields.descriptions[1] = "ZoneTwo";
    fs.AddFile("FDNET.dAT", EncodeNetworkListFile(fields));
    fs.AddFile("COLOR.DAT", ColourFile(15));
    // The wanted transaction comes last; the two before it have other names and zones, so reading
    // the first or the middle record changes the bulletin.
    fs.AddFile(kOutbound, EncodeMailHistoryFile({Transaction(1, 1, 1, 1, 1, "old"),
                                                 Transaction(3, 3, 3, 3, 3, "older"),
                                                 Transaction(2, 250, 7, 7, 5, "Remote BBS")}));
    fs.AddFile(kInbound, EncodeMailHistoryFile({Transaction(1, 106, 2, 23, 59, "Fido Hub")}));
    fs.AddFile(kLastcall, Lastcall());
  }
};

class FrontDoorJobTest : public ::testing::Test {
 protected:
  MailBbs bbs;
};

// A rule separates the two blocks only after a real outbound transaction; the "No OutBound Mail"
// line is followed directly by the inbound part.
TEST_F(FrontDoorJobTest, TheFourLayoutsOfPresentAndAbsentHistoryFiles) {
  struct Case {
    bool outbound;
    bool inbound;
    std::string body;
    std::string stats;
  };
  const Case cases[] = {
      {true, true, kOutboundLines + bytes::kRule + kInboundLines, kColouredStats},
      {false, true, kNoOutbound + kInboundLines, kColouredStats},
      {true, false, kOutboundLines + bytes::kRule + kNoInbound, kColouredStats},
      // No colour file is read: the statistics get the colours of the run.
      {false, false, kNoOutbound + kNoInbound, kPlainStats},
  };
  for (const Case& c : cases) {
    // Each case starts from a new BBS, so files removed for one case are back for the next.
    MailBbs b;
    if (!c.outbound) b.fs.RemoveFile(kOutbound);
    if (!c.inbound) b.fs.RemoveFile(kInbound);
    // With both histories gone the colour file goes too. A job that still opened it would end with
    // kFileNotFound instead of -1, as the failure test below shows.
    if (!c.outbound && !c.inbound) b.fs.RemoveFile("Color.Dat");
    RunContext ctx = b.LoadedContext();
    EXPECT_EQ(RunJob(ctx), -1);
    EXPECT_EQ(b.fs.Contents(kBulletin), kHeader + c.body + bytes::kRule + c.stats)
        << c.outbound << c.inbound;
    EXPECT_EQ(b.Log(), "") << "the job writes no log line";
    // 0x8A is the attribute of a finished job's mark; a job that stopped before finishing its mark
    // leaves 0x8C there.
    EXPECT_EQ(b.console.screen().AttributeAt(11, kRowFrontDoor), 0x8A);
  }
}

TEST_F(FrontDoorJobTest, ColoursLoadOnlyWhileAHistoryFileIsPresent) {
  // Eight lines: slots 9 to 12 become empty, 13 to 15 keep what they held.
  bbs.fs.AddFile("Color.dat", ColourFile(8));
  RunContext ctx = bbs.LoadedContext();
  // A marker that no line of the colour file contains, so a slot the job did not touch can be told
  // from one it emptied.
  for (std::string& slot : ctx.colours) slot = "|99";
  EXPECT_EQ(RunJob(ctx), -1);
  std::string bulletin = bbs.fs.Contents(kBulletin);
  // Slots 7 and 8 come from the eight lines and slot 9 is empty, so the third colour code is
  // missing: "|07T|08ime".
  EXPECT_NE(bulletin.find("|07T|08ime of Transaction: 7:5\r\n"), std::string::npos);
  EXPECT_NE(bulletin.find("\r\nOutbound from      : ZoneTwo\r\n"), std::string::npos);
  EXPECT_NE(bulletin.find("\r\nNumber of Human -BBS- Calls  : 65535\r\n"), std::string::npos);
  for (size_t slot = 12; slot < 15; ++slot) EXPECT_EQ(ctx.colours[slot], "|99");

  // Without history files the colours of an earlier job stay.
  MailBbs other;
  other.fs.RemoveFile(kOutbound);
  other.fs.RemoveFile(kInbound);
  RunContext earlier = other.LoadedContext();
  // Color.Dat is still present here with "|01" and "|07" for these two slots, so a load would
  // replace both values. Slot 1 colours the heading of the statistics and slot 7 the credit line.
  earlier.colours[0] = "|14";
  earlier.colours[6] = "|13";
  EXPECT_EQ(RunJob(earlier), -1);
  bulletin = other.fs.Contents(kBulletin);
  EXPECT_NE(bulletin.find("\r\n|14Other Front Door Information\r\n"), std::string::npos);
  EXPECT_NE(bulletin.find(bytes::Credit("|13")), std::string::npos);
}

TEST_F(FrontDoorJobTest, TheLatestRecordIsFoundFromTheFileSize) {
  // Ten thousand records and a partial one: the last whole record counts,
  // and the job reads it without reading the others.
  std::vector<MailHistoryRecord> many(10000, Transaction(9, 9, 9, 9, 9, "old"));
  many.back() = Transaction(2, 250, 7, 7, 5, "Remote BBS");
  // The 50 extra bytes are less than a record, so dividing the file size by the record size still
  // gives 10000, and the last whole record is number 9999 counted from 0.
  bbs.fs.AddFile(kOutbound, EncodeMailHistoryFile(many) + std::string(50, '\x01'));
  RunContext ctx = bbs.LoadedContext();
  int reads_before = bbs.fs.read_calls();
  EXPECT_EQ(RunJob(ctx), -1);
  // The limit covers the reads of the whole job, all its files together; walking through ten
  // thousand records would go far beyond it.
  EXPECT_LE(bbs.fs.read_calls() - reads_before, 10);
  EXPECT_EQ(bbs.fs.Contents(kBulletin), kHeader + kOutboundLines + bytes::kRule + kInboundLines +
                                            bytes::kRule + kColouredStats);
}

TEST_F(FrontDoorJobTest, ASystemNameIsReadWithinItsRecord) {
  std::string bytes = EncodeMailHistoryFile(
      {Transaction(1, 106, 2, 23, 59, "short"), Transaction(1, 106, 2, 23, 59, "short")});
  // The length byte claims 255 characters, but the field holds 81, and the name must stop there.
  bytes[MailHistoryRecord::kSize + 20] = '\xFF';  // the last record's length byte
  for (size_t i = MailHistoryRecord::kSize + 21; i < bytes.size(); ++i) bytes[i] = 'N';
  bbs.fs.AddFile(kInbound, bytes);
  RunContext ctx = bbs.LoadedContext();
  EXPECT_EQ(RunJob(ctx), -1);
  EXPECT_NE(bbs.fs.Contents(kBulletin).find(
                "|04S|05y|06stem Name        : " + std::string(81, 'N') + "\r\n"),
            std::string::npos);
}

// Any length below one record is a read error, even 0, because an empty history is not an absent
// one. From one whole record up to one byte short of two, the first record is the latest; only the
// full file gives "second". Lastcall.FD needs its seventh record complete, so losing a single byte
// of seven fails.
TEST(FrontDoorTruncationTest, EveryLengthOfTheMailerFilesGivesARecordOrTheReadError) {
  const std::string two = EncodeMailHistoryFile(
      {Transaction(1, 1, 1, 1, 1, "first"), Transaction(2, 2, 2, 2, 2, "second")});
  for (size_t length = 0; length <= two.size(); ++length) {
    MailBbs b;
    b.fs.AddFile(kInbound, two.substr(0, length));
    RunContext ctx = b.LoadedContext();
    int status = RunJob(ctx);
    std::string bulletin = b.fs.Contents(kBulletin);
    if (length < MailHistoryRecord::kSize) {
      EXPECT_EQ(status, kDiskReadError) << length;
    } else {
      EXPECT_EQ(status, -1) << length;
      const char* name = length < two.size() ? ": first\r\n" : ": second\r\n";
      EXPECT_NE(bulletin.find(std::string("|04S|05y|06stem Name        ") + name),
                std::string::npos)
          << length;
    }
  }
  const std::string seven = Lastcall(7);
  for (size_t length = 0; length <= seven.size(); ++length) {
    MailBbs b;
    b.fs.AddFile(kLastcall, seven.substr(0, length));
    RunContext ctx = b.LoadedContext();
    EXPECT_EQ(RunJob(ctx), length < seven.size() ? kDiskReadError : -1) << length;
  }
}

TEST(NetworkNameTest, TheFirstEntryOfTheZoneNamesTheNetwork) {
  NetworkList list;
  list.entries[0] = {1, "FidoNet"};
  list.entries[1] = {-1, "Minus one"};
  // Zone 2 stands twice, here and in the ninth entry, so the search has to stop at the first
  // match.
  list.entries[2] = {2, "Third"};
  list.entries[8] = {2, "Ninth"};
  list.entries[9] = {0, "Zero named"};
  struct Case {
    uint16_t zone;
    std::string name;
  };
  // Zone 257 is there because its low byte is 1: a comparison in 8 bits would wrongly find
  // "FidoNet".
  const Case cases[] = {
      {1, "FidoNet"},
      {2, "Third"},
      // Compared in 16 bits: the record's 65535 is the list's -1.
      {65535, "Minus one"},
      // Entry 4 is empty and reads as zone 0, before entry 10.
      {0, ""},
      {3, "NETWORK NOT KNOWN"},
      {257, "NETWORK NOT KNOWN"},
  };
  for (const Case& c : cases) EXPECT_EQ(NetworkName(list, c.zone), c.name) << c.zone;

  // No entry is left with zone 0 here, so zone 0 is unknown, unlike in the partly filled list
  // above.
  NetworkList full;
  for (size_t k = 0; k < full.entries.size(); ++k) {
    full.entries[k] = {static_cast<int16_t>(k + 1), "net" + std::to_string(k + 1)};
  }
  EXPECT_EQ(NetworkName(full, 14), "net14");
  EXPECT_EQ(NetworkName(full, 0), "NETWORK NOT KNOWN");
}

// Without its network list the job shows its box: jobs/missing_settings_test.cc.

TEST_F(FrontDoorJobTest, FailuresEndTheRunWithTheirErrorAndWhatWasWritten) {
  struct Case {
    const char* what;
    std::string file;  // the file changed
    bool remove;
    std::string bytes;  // its new bytes when not removed
    int code;
    std::string bulletin;
    bool done_tick;
  };
  // One zone that is no number spoils the whole list, although the three before it are good; the
  // header is already written by then.
  NetworkListFields bad_zone;
  bad_zone.front_door_path = "C:\\FD";
  bad_zone.zones = {"1", "2", "3", ""};
  bad_zone.descriptions = {"A", "B", "C", "Othernet"};
  const std::string through_inbound =
      kHeader + kOutboundLines + bytes::kRule + kInboundLines + bytes::kRule;
  // The expected bulletins show the order of the work. Colours and the outbound record are read
  // before any transaction is written, the inbound record after the outbound block and its rule,
  // and Lastcall.FD last, when the mark is already set to done. So a failure there leaves 0x8A on
  // the screen although the run ends with an error.
  const Case cases[] = {
      {"zone that is no number", "Fdnet.dat", false, EncodeNetworkListFile(bad_zone),
       kInvalidNumericFormat, kHeader, false},
      {"colour file missing", "Color.Dat", true, "", kFileNotFound, kHeader, false},
      {"outbound history empty", kOutbound, false, "", kDiskReadError, kHeader, false},
      {"inbound history shorter than a record", kInbound, false, std::string(101, '\0'),
       kDiskReadError, kHeader + kOutboundLines + bytes::kRule, false},
      {"Lastcall.FD missing", kLastcall, true, "", kFileNotFound, through_inbound, true},
      {"Lastcall.FD of six records", kLastcall, false, Lastcall(6), kDiskReadError, through_inbound,
       true},
      {"Lastcall.FD one byte short of seven", kLastcall, false, Lastcall(7).substr(0, 7 * 28 - 1),
       kDiskReadError, through_inbound, true},
  };
  for (const Case& c : cases) {
    MailBbs b;
    if (c.remove) {
      b.fs.RemoveFile(c.file);
    } else {
      b.fs.AddFile(c.file, c.bytes);
    }
    RunContext ctx = b.LoadedContext();
    EXPECT_EQ(RunJob(ctx), c.code) << c.what;
    EXPECT_EQ(b.fs.Contents(kBulletin), c.bulletin) << c.what;
    EXPECT_EQ(b.console.screen().AttributeAt(11, kRowFrontDoor), c.done_tick ? 0x8A : 0x8C)
        << c.what;
  }
  // Seven records are enough.
  MailBbs seven;
  seven.fs.AddFile(kLastcall, Lastcall(7));
  RunContext ctx = seven.LoadedContext();
  EXPECT_EQ(RunJob(ctx), -1);
  EXPECT_EQ(seven.fs.Contents(kBulletin), through_inbound + kColouredStats);
}

}  // namespace
}  // namespace vestran

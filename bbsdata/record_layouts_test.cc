// Every record layout against the documented one: the record's size, and
// each field's name, offset, size and type, in file order.  The documented
// values are written out here, apart from the tables they are checked
// against; a difference shows as two listings side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "bbsdata/config_record.h"
#include "bbsdata/front_door_records.h"
#include "bbsdata/history_record.h"
#include "bbsdata/last_caller_record.h"
#include "bbsdata/record_layout.h"
#include "bbsdata/user_record.h"

namespace vestran {
namespace {

// "text N" is a length byte and N characters, "dashed N" such a text that
// holds MM-DD-YYYY; u8, u16 and i32 are unsigned 8-bit, unsigned 16-bit and
// signed 32-bit little-endian integers, "packed" an i32 of seconds of local
// wall-clock time since 1970 and "baud" an i32 connect rate.
struct DocumentedField {
  const char* name;
  // Counted from the record's first byte. Bytes that no field covers are simply left out, so
  // consecutive rows need not touch: in Renegade.dat, TextPath ends at 82 and LogsPath starts at
  // 123.
  size_t offset;
  // Includes the length byte of a text, so a "text 40" occupies 41 bytes and a "dashed 10"
  // occupies 11.
  size_t size;
  // Compared as a string with what TypeOf makes, so it has to be spelled exactly that way. Filled
  // also looks at its first four letters to tell texts from numbers.
  const char* type;
};

// One documented record beside the layout it is checked against. `file` is both the label shown on
// a mismatch and the key DocumentedFor searches by, so it has to be unique in the table.
struct DocumentedRecord {
  const char* file;
  // A reference, not a copy: the layout has to outlive the table, which lives until the program
  // ends.
  const RecordLayout& layout;
  size_t size;
  // The order matters twice: the listings are compared row by row, and a field's position i
  // decides the value Filled gives it. Moving or inserting a row therefore changes the numbers the
  // member tests expect.
  std::vector<DocumentedField> fields;
};

// The table is built on the first call and shared by all later ones, so references to its entries
// stay valid for as long as the tests run.
const std::vector<DocumentedRecord>& Documented() {
  static const std::vector<DocumentedRecord> records = {
      {"Renegade.dat",
       ConfigRecord::kLayout,
       9471,
       {
           {"DataPath", 0, 41, "text 40"},
           {"TextPath", 41, 41, "text 40"},
           {"LogsPath", 123, 41, "text 40"},
           {"MsgPath", 164, 41, "text 40"},
           {"BbsName", 369, 256, "text 255"},  // 1 + n: the most a length byte reaches
           {"TotalDaysActive", 6363, 2, "u16"},
           {"TotalCalls", 6365, 4, "i32"},
           {"TotalPosts", 6373, 4, "i32"},
           {"TotalDownloads", 6377, 4, "i32"},
           {"TotalUploads", 6381, 4, "i32"},
       }},
      {"Users.dat",
       UserRecord::kLayout,
       1567,
       {
           {"Name", 0, 37, "text 36"},
           {"BirthDate", 108, 9, "text 8"},
           {"LevelName", 166, 31, "text 30"},
           {"ExtraMinutes", 417, 2, "u16"},
           {"MessageCount", 429, 2, "u16"},
           {"SecurityLevel", 451, 1, "u8"},
           {"Credits", 1551, 4, "i32"},
       }},
      {"History.Dat",
       HistoryRecord::kLayout,
       45,
       {
           {"Date", 0, 9, "text 8"},
           {"ActiveMinutes", 19, 2, "u16"},
           {"Calls", 21, 2, "u16"},
           {"NewUsers", 23, 2, "u16"},
           {"PublicPosts", 25, 2, "u16"},
           {"PrivateMail", 27, 2, "u16"},
           {"Feedback", 29, 2, "u16"},
           {"Errors", 31, 2, "u16"},
           {"Uploads", 33, 2, "u16"},
           {"Downloads", 35, 2, "u16"},
           {"UploadKBytes", 37, 4, "i32"},
           {"DownloadKBytes", 41, 4, "i32"},
       }},
      {"Laston.dat",
       LastCallerRecord::kLayout,
       92,
       {
           {"CallerNumber", 0, 4, "i32"},
           {"Name", 4, 37, "text 36"},
           {"Location", 43, 31, "text 30"},
           {"Speed", 74, 6, "text 5"},
           {"CallTime", 80, 9, "text 8"},
           {"HighlightFlag", 91, 1, "u8"},
       }},
      {"Renegade.dat of Y2Ka2",
       ConfigRecord::kY2Ka2Layout,
       9473,
       {
           {"DataPath", 0, 41, "text 40"},
           {"TextPath", 41, 41, "text 40"},
           {"LogsPath", 123, 41, "text 40"},
           {"MsgPath", 164, 41, "text 40"},
           {"BbsName", 369, 41, "text 40"},
           {"LastDate", 5891, 11, "dashed 10"},
           {"TotalDaysActive", 6365, 2, "u16"},
           {"TotalCalls", 6367, 4, "i32"},
           {"TotalPosts", 6375, 4, "i32"},
           {"TotalDownloads", 6379, 4, "i32"},
           {"TotalUploads", 6383, 4, "i32"},
       }},
      {"Renegade.dat of 1.x",
       ConfigRecord::k1xLayout,
       11392,
       {
           {"DataPath", 275, 41, "text 40"},
           {"TextPath", 316, 41, "text 40"},  // MiscPath
           {"LogsPath", 357, 41, "text 40"},
           {"MsgPath", 398, 41, "text 40"},
           {"BbsName", 808, 41, "text 40"},
           {"Version", 880, 21, "text 20"},
           {"LastDate", 914, 11, "dashed 10"},
           {"TotalDaysActive", 1678, 2, "u16"},
           {"TotalCalls", 1712, 4, "i32"},
           {"TotalPosts", 1720, 4, "i32"},
           {"TotalDownloads", 1724, 4, "i32"},
           {"TotalUploads", 1728, 4, "i32"},
       }},
      {"Users.dat of Y2Ka2",
       UserRecord::kY2Ka2Layout,
       512,
       {
           {"Name", 0, 37, "text 36"},
           {"LevelName", 105, 31, "text 30"},  // citystate
           {"BirthDate", 293, 4, "packed"},
           {"StatusFlags", 362, 2, "u16"},
           {"Credits", 411, 4, "i32"},
           {"MessageCount", 437, 2, "u16"},
           {"TimeBank", 443, 2, "u16"},
           {"SecurityLevel", 464, 1, "u8"},
       }},
      {"Users.dat of 1.x",
       UserRecord::k1xLayout,
       562,
       {
           {"Name", 0, 37, "text 36"},
           {"LevelName", 105, 31, "text 30"},  // CityState
           {"SecurityLevel", 406, 1, "u8"},
           {"BirthDate", 418, 4, "packed"},
           {"Credits", 470, 4, "i32"},  // lCredit
           {"MessageCount", 502, 4, "i32"},
           {"TimeBank", 514, 4, "i32"},
           {"StatusFlags", 560, 2, "u16"},
       }},
      {"History.Dat of Y2Ka2",
       HistoryRecord::kY2Ka2Layout,
       65,
       {
           {"Date", 0, 11, "dashed 10"},
           {"ActiveMinutes", 21, 4, "i32"},
           {"Calls", 25, 4, "i32"},
           {"NewUsers", 29, 4, "i32"},
           {"PublicPosts", 33, 4, "i32"},
           {"PrivateMail", 37, 4, "i32"},
           {"Feedback", 41, 4, "i32"},
           {"Errors", 45, 4, "i32"},
           {"Uploads", 49, 4, "i32"},
           {"Downloads", 53, 4, "i32"},
           {"UploadKBytes", 57, 4, "i32"},
           {"DownloadKBytes", 61, 4, "i32"},
       }},
      {"History.Dat of 1.x",
       HistoryRecord::k1xLayout,
       132,
       {
           {"Date", 0, 4, "packed"},
           {"ActiveMinutes", 4, 4, "i32"},
           {"Calls", 8, 4, "i32"},
           {"NewUsers", 12, 4, "i32"},
           {"PublicPosts", 16, 4, "i32"},
           {"PrivateMail", 20, 4, "i32"},
           {"Feedback", 24, 4, "i32"},
           {"Errors", 28, 4, "i32"},
           {"Uploads", 32, 4, "i32"},
           {"Downloads", 36, 4, "i32"},
           {"UploadKBytes", 40, 4, "i32"},
           {"DownloadKBytes", 44, 4, "i32"},
       }},
      {"Laston.dat of Y2Ka2 and 1.x",
       LastCallerRecord::kLaterLayout,
       128,
       {
           {"Name", 1, 37, "text 36"},
           {"Location", 38, 31, "text 30"},
           {"CallerNumber", 69, 4, "i32"},
           {"Speed", 77, 4, "baud"},
           {"CallTime", 81, 4, "packed"},  // LogonTime
           {"LogoffTime", 85, 4, "packed"},
           {"HighlightFlag", 89, 1, "u8"},  // NewUser
           {"Invisible", 90, 1, "u8"},
       }},
      {"Outbound.his, inbound.his",
       MailHistoryRecord::kLayout,
       102,
       {
           {"Hour", 6, 2, "u16"},
           {"Minute", 8, 2, "u16"},
           {"Zone", 12, 2, "u16"},
           {"Net", 14, 2, "u16"},
           {"Node", 16, 2, "u16"},
           {"SystemName", 20, 82, "text 81"},  // the record's last 82 bytes
       }},
      {"Lastcall.FD",
       MailerStatsRecord::kLayout,
       28,
       {
           {"InboundMailCalls", 0, 2, "u16"},
           {"OutboundMailCalls", 2, 2, "u16"},
           {"HumanCalls", 4, 2, "u16"},
           {"BytesReceived", 20, 4, "i32"},
           {"BytesSent", 24, 4, "i32"},
       }},
  };
  return records;
}

// The type in the table's wording. The stored form is looked at before the kind, because a date or
// connect rate would otherwise read as a bare "i32" or "text N". For those forms the kind itself
// is not shown; a packed date stored in two bytes would be caught by the size column instead.
std::string TypeOf(const FieldSpec& f) {
  switch (f.form) {
    case StoredForm::kPackedDate:
      return "packed";  // i32 seconds of local time
    case StoredForm::kDashedDate:
      return "dashed " + std::to_string(f.capacity());
    case StoredForm::kBaudOrLocal:
      return "baud";  // i32, 0 for a local call
    case StoredForm::kPlain:
      break;
  }
  switch (f.kind) {
    case FieldKind::kText:
      return "text " + std::to_string(f.capacity());
    case FieldKind::kU8:
      return "u8";
    case FieldKind::kU16:
      return "u16";
    case FieldKind::kI32:
      return "i32";
  }
  // Reached only if the kind is none of those above. No documented type is spelled "?", so such a
  // field makes the comparison fail.
  return "?";
}

// One line of a listing. Both ListingOf overloads go through it, so two listings can differ only
// where the size, a field or its order differs, not in spacing.
std::string Row(const std::string& name, size_t offset, size_t size, const std::string& type) {
  char line[96];
  // The columns before the name take 24 characters when the values fit their widths, which leaves
  // room for a name of 70 characters and the newline. Anything longer is cut off at the end,
  // newline included.
  std::snprintf(line, sizeof line, "%6zu %5zu  %-9s %s\n", offset, size, type.c_str(),
                name.c_str());
  return line;
}

// The listing of the layout the program uses, with its types translated by TypeOf.
std::string ListingOf(const RecordLayout& layout) {
  std::string out = "record of " + std::to_string(layout.size) + " bytes\n";
  for (const FieldSpec& f : layout.fields) out += Row(f.name, f.offset, f.size, TypeOf(f));
  return out;
}

// The listing of the documented side, whose types are already text. Its heading has to stay word
// for word the same as in the overload above.
std::string ListingOf(const DocumentedRecord& record) {
  std::string out = "record of " + std::to_string(record.size) + " bytes\n";
  for (const DocumentedField& f : record.fields) out += Row(f.name, f.offset, f.size, f.type);
  return out;
}

TEST(RecordLayoutsTest, EveryLayoutIsTheDocumentedOne) {
  for (const DocumentedRecord& record : Documented()) {
    // Whole listings are compared, so a missing, extra or reordered field fails just as a wrong
    // offset does. The check does not stop the loop, and one run reports every record that
    // differs.
    EXPECT_EQ(ListingOf(record.layout), ListingOf(record)) << record.file;
  }
}

// Finds a record by its full label, so "Users.dat" does not match "Users.dat of 1.x". An unknown
// label throws, which ends the calling test as a failure instead of letting it run on a wrong
// record.
const DocumentedRecord& DocumentedFor(const std::string& file) {
  for (const DocumentedRecord& record : Documented()) {
    if (file == record.file) return record;
  }
  throw std::out_of_range(file);
}

// Field i's value in Filled: its number i + 1, or a three-letter text.
std::string TextOf(size_t i) {
  // Field 0 gives "Aa0" and field 1 "Bb1". Each position has its own text, so a member read from a
  // neighbouring field shows up.
  return {static_cast<char>('A' + i), static_cast<char>('a' + i), static_cast<char>('0' + i)};
}

// A record of the documented layout whose bytes no field covers hold 0x5A
// and whose fields are zero.
std::vector<uint8_t> Blank(const DocumentedRecord& record) {
  // The filler is not zero, so an encoder that clears or overwrites the bytes between fields
  // leaves a visible difference.
  std::vector<uint8_t> bytes(record.size, 0x5A);
  for (const DocumentedField& f : record.fields) {
    // Clears the whole field, including the unused tail of a text and the high bytes of a number.
    // Filled depends on that, since it pokes only the first bytes.
    std::fill_n(bytes.begin() + static_cast<long>(f.offset), f.size, 0);
  }
  return bytes;
}

// Blank, poked at the documented offsets: field i holds i + 1, or TextOf(i)
// if it is a text.
std::vector<uint8_t> Filled(const DocumentedRecord& record) {
  std::vector<uint8_t> bytes = Blank(record);
  for (size_t i = 0; i < record.fields.size(); ++i) {
    const DocumentedField& f = record.fields[i];
    // A "dashed" field would take the number branch and get i + 1 as its length byte; none of the
    // records the tests pass in has one.
    if (std::string(f.type).starts_with("text")) {
      // The length byte, with the three characters following it. The shortest text in the table
      // holds 5, so they fit in any of them.
      bytes[f.offset] = 3;
      std::string text = TextOf(i);
      std::copy(text.begin(), text.end(), bytes.begin() + static_cast<long>(f.offset) + 1);
    } else {
      // Numbers are little-endian and the rest of the field is already zero, so setting the lowest
      // byte stores i + 1 in a u8, u16 or i32 alike.
      bytes[f.offset] = static_cast<uint8_t>(i + 1);
    }
  }
  return bytes;
}

// Each member of a decoded record comes from its own documented field, and
// encoding puts it back there without touching the bytes between fields.
TEST(RecordLayoutsTest, EachMemberIsItsDocumentedField) {
  {
    const DocumentedRecord& doc = DocumentedFor("Laston.dat");
    std::vector<uint8_t> raw = Filled(doc);
    LastCallerRecord r = LastCallerRecord::Decode(raw.data());
    // CallerNumber is row 0 of the table and so holds 1; the expected numbers below follow the
    // rows in the same way, up to HighlightFlag in row 5, which holds 6.
    EXPECT_EQ(r.caller_number, 1);
    EXPECT_EQ(r.name, TextOf(1));
    EXPECT_EQ(r.location, TextOf(2));
    EXPECT_EQ(r.speed, TextOf(3));
    EXPECT_EQ(r.call_time, TextOf(4));
    EXPECT_EQ(r.highlight_flag, 6);
    std::vector<uint8_t> again = Blank(doc);
    r.EncodeTo(again.data());
    // Both buffers started with the same filler in the gaps, here bytes 41-42 and 89-90. They are
    // equal only if every field was written in its place and nothing else was.
    EXPECT_EQ(again, raw);
  }
  {
    const DocumentedRecord& doc = DocumentedFor("Outbound.his, inbound.his");
    std::vector<uint8_t> raw = Filled(doc);
    MailHistoryRecord r = MailHistoryRecord::Decode(raw.data());
    EXPECT_EQ(r.hour, 1);
    EXPECT_EQ(r.minute, 2);
    EXPECT_EQ(r.zone, 3);
    EXPECT_EQ(r.net, 4);
    EXPECT_EQ(r.node, 5);
    EXPECT_EQ(r.system_name, TextOf(5));
    std::vector<uint8_t> again = Blank(doc);
    r.EncodeTo(again.data());
    EXPECT_EQ(again, raw);
  }
  {
    const DocumentedRecord& doc = DocumentedFor("Lastcall.FD");
    std::vector<uint8_t> raw = Filled(doc);
    MailerStatsRecord r = MailerStatsRecord::Decode(raw.data());
    EXPECT_EQ(r.inbound_mail_calls, 1);
    EXPECT_EQ(r.outbound_mail_calls, 2);
    EXPECT_EQ(r.human_calls, 3);
    EXPECT_EQ(r.bytes_received, 4);
    EXPECT_EQ(r.bytes_sent, 5);
    std::vector<uint8_t> again = Blank(doc);
    r.EncodeTo(again.data());
    // The gap here is bytes 6 to 19, between HumanCalls and BytesReceived.
    EXPECT_EQ(again, raw);
  }
  {
    const DocumentedRecord& doc = DocumentedFor("Users.dat");
    std::vector<uint8_t> raw = Filled(doc);
    UserRecord r(raw.data());
    EXPECT_EQ(r.Name(), TextOf(0));
    EXPECT_EQ(r.BirthDate(), TextOf(1));
    // The month is the first two characters of the stored text, "Bb" of "Bb1"; it need not be a
    // number.
    EXPECT_EQ(r.BirthMonth(), TextOf(1).substr(0, 2));
    EXPECT_EQ(r.LevelName(), TextOf(2));
    EXPECT_EQ(r.ExtraMinutes(), 4);
    EXPECT_EQ(r.MessageCount(), 5);
    EXPECT_EQ(r.SecurityLevel(), 6);
    EXPECT_EQ(r.Credits(), 7);
    // The round trip of a user record goes through its setters, each fed by the matching getter,
    // on a record that starts out blank.
    UserRecord again(Blank(doc).data());
    again.SetName(r.Name());
    again.SetBirthDate(r.BirthDate());
    again.SetLevelName(r.LevelName());
    again.SetExtraMinutes(r.ExtraMinutes());
    again.SetMessageCount(r.MessageCount());
    again.SetSecurityLevel(r.SecurityLevel());
    again.SetCredits(r.Credits());
    // Compares as many bytes as the documented record has, 1567, gaps included.
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), again.bytes().begin()));
  }
}

// The later releases' records: each member from its own documented field.
TEST(RecordLayoutsTest, EachLaterMemberIsItsDocumentedField) {
  {
    const DocumentedRecord& doc = DocumentedFor("Laston.dat of Y2Ka2 and 1.x");
    std::vector<uint8_t> raw = Filled(doc);
    // Both releases share one documented layout, so the same bytes have to decode alike under
    // either.
    for (const LastCallerLayout* layout : {&LastCallerRecord::kY2Ka2, &LastCallerRecord::k1x}) {
      LastCallerRecord r = LastCallerRecord::Decode(raw.data(), *layout);
      EXPECT_EQ(r.name, TextOf(0));
      EXPECT_EQ(r.location, TextOf(1));
      EXPECT_EQ(r.caller_number, 3);
      // A connect rate of 4 becomes its decimal text; only 0 would read "Local".
      EXPECT_EQ(r.speed, "4");
      EXPECT_EQ(r.call_time, "12:00a");  // 5 seconds past midnight
      EXPECT_FALSE(r.on_line);           // logged off at 6
      EXPECT_EQ(r.highlight_flag, 7);
      // Invisible is row 7 and holds 8: any nonzero byte has to count as true here, not just 1.
      EXPECT_TRUE(r.invisible);
    }
  }
  // The pair's deduction turns each label into a `const char*`, so both entries have one type
  // although the labels differ in length.
  for (const auto& [file, layout] : {std::pair{"Users.dat of Y2Ka2", &UserRecord::kY2Ka2},
                                     std::pair{"Users.dat of 1.x", &UserRecord::k1x}}) {
    SCOPED_TRACE(file);
    const DocumentedRecord& doc = DocumentedFor(file);
    std::vector<uint8_t> raw = Filled(doc);
    UserRecord r(raw.data(), *layout);
    EXPECT_EQ(r.Name(), TextOf(0));
    EXPECT_EQ(r.LevelName(), TextOf(1));
    // The number Filled stored in the named field. It is looked up because the two layouts order
    // their fields differently: SecurityLevel holds 8 in the Y2Ka2 record and 3 in the 1.x one. A
    // name not in the table gives -1, which no field holds.
    auto value = [&](const char* name) {
      for (size_t i = 0; i < doc.fields.size(); ++i) {
        if (std::string(doc.fields[i].name) == name) return static_cast<int>(i + 1);
      }
      return -1;
    };
    EXPECT_EQ(r.SecurityLevel(), value("SecurityLevel"));
    EXPECT_EQ(r.Credits(), value("Credits"));
    EXPECT_EQ(r.MessageCount(), value("MessageCount"));
    EXPECT_EQ(r.BonusMinutes(), value("TimeBank"));
    // BirthDate holds 3 or 4, a few seconds into January 1st, 1970.
    EXPECT_EQ(r.BirthMonth(), "01");
    // StatusFlags holds 4 in the Y2Ka2 record and 8 in the 1.x one; neither value may read as
    // deleted.
    EXPECT_FALSE(r.Deleted());
  }
}

}  // namespace
}  // namespace vestran

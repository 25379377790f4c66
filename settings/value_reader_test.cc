#include "settings/value_reader.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "system/error.h"
#include "tests/testing/fakes.h"

namespace vestran {
namespace {

using namespace std::string_literals;

constexpr int kOut = -1;  // a number outside the field's range

// Each word in the three kinds of field: the bits it gives, or kOut.
TEST(ParseFieldNumberTest, NumbersFitTheirFieldsRange) {
  struct Case {
    const char* word;
    int signed16;
    int unsigned16;
    int unsigned8;
  };
  const Case cases[] = {
      {"0", 0, 0, 0},
      {"-0", 0, 0, 0},
      {"7", 7, 7, 7},
      {"007", 7, 7, 7},
      {"+12", 12, 12, 12},
      {"00000000000000000000042", 42, 42, 42},
      {"255", 255, 255, 255},
      {"256", 256, 256, kOut},
      {"32767", 32767, 32767, kOut},
      {"32768", kOut, 32768, kOut},
      {"40000", kOut, 40000, kOut},
      {"65535", kOut, 65535, kOut},
      {"65536", kOut, kOut, kOut},
      {"2147483648", kOut, kOut, kOut},
      {"99999999999999999999999999", kOut, kOut, kOut},
      // -1 is the largest value of an unsigned field; no other negative
      // number is in its range.
      {"-1", 0xFFFF, 65535, 255},
      {"-2", 0xFFFE, kOut, kOut},
      {"-128", 0xFF80, kOut, kOut},
      {"-32768", 0x8000, kOut, kOut},
      {"-32769", kOut, kOut, kOut},
      {"-40000", kOut, kOut, kOut},
      {"-2147483649", kOut, kOut, kOut},
      // "$" gives the field's bits, as many as it has.
      {"$0", 0, 0, 0},
      {"$1F", 31, 31, 31},
      {"$ff", 255, 255, 255},
      {"$000000FF", 255, 255, 255},
      {"$100", 256, 256, kOut},
      {"$8000", 0x8000, 0x8000, kOut},
      {"$FFFF", 0xFFFF, 0xFFFF, kOut},
      {"$10000", kOut, kOut, kOut},
      {"$FFFFFFFF", kOut, kOut, kOut},
      {"$123456789ABCDEF0123", kOut, kOut, kOut},
  };
  for (const Case& c : cases) {
    const std::pair<NumberField, int> fields[] = {
        {kSigned16, c.signed16}, {kUnsigned16, c.unsigned16}, {kUnsigned8, c.unsigned8}};
    for (const auto& [field, want] : fields) {
      SCOPED_TRACE(std::string(c.word) + " in " + RangeOf(field));
      const FieldNumber number = ParseFieldNumber(c.word, field);
      if (want == kOut) {
        EXPECT_EQ(number.fit, FieldNumber::kOutOfRange);
      } else {
        EXPECT_EQ(number.fit, FieldNumber::kFits);
        EXPECT_EQ(number.bits, want);
      }
    }
  }
}

// Words that are not numbers: every one must be refused in every field.
const char* const kBadWords[] = {
    "+",
    "-",
    "$",
    "--1",
    "+-1",
    "-$10",
    "+$10",
    "$-1",
    "12a",
    "1.5",
    "1,000",
    "1e3",
    "0x10",
    "$G",
    "$1G",
    "FidoNet",
    "Othernet",
    "99999999999x",
    "\xFE"
    "1",
    "1\x7F",
};

TEST(ParseFieldNumberTest, RefusesWordsThatAreNoNumber) {
  for (NumberField field : {kSigned16, kUnsigned16, kUnsigned8}) {
    EXPECT_EQ(ParseFieldNumber("", field).fit, FieldNumber::kNoNumber);
    for (const char* word : kBadWords) {
      EXPECT_EQ(ParseFieldNumber(word, field).fit, FieldNumber::kNoNumber) << word;
    }
  }
}

TEST(ParseFieldNumberTest, RangesAsTheSysopIsToldThem) {
  EXPECT_EQ(RangeOf(kSigned16), "-32768 to 32767 or $0 to $FFFF");
  EXPECT_EQ(RangeOf(kUnsigned16), "0 to 65535 (-1 for 65535) or $0 to $FFFF");
  EXPECT_EQ(RangeOf(kUnsigned8), "0 to 255 (-1 for 255) or $0 to $FF");
}

TEST(ValueReaderTest, NumbersSkipBlanksAndLineEnds) {
  struct Case {
    std::string bytes;
    uint16_t value16;
    uint8_t value8;
  };
  const Case cases[] = {
      {"12\r\n", 12, 12},
      {"  \t12\r\n", 12, 12},
      // Empty lines are no value: the read goes on to the next line.
      {"\r\n\r\n  \r\n7\r\n", 7, 7},
      {"7", 7, 7},
      {"1 FidoNet\r\n", 1, 1},
      {"1\tFidoNet\r\n", 1, 1},
      {"-1\r\n", 65535, 255},
      {"$ff\r\n", 255, 255},
      // At the end of the file a number is 0, without error.
      {"", 0, 0},
      {"\r\n  \r\n\t", 0, 0},
      // 0x1A ends the file, wherever it stands.
      {"\x1A"
       "5\r\n",
       0, 0},
      {"\r\n\x1A"
       "5",
       0, 0},
      {"3\x1A"
       "4\r\n",
       3, 3},
      // Bytes below the blank separate words like blanks do.
      {"\x01\x02"
       "9\0x\r\n"s,
       9, 9},
  };
  for (const Case& c : cases) {
    ValueReader reader16(c.bytes, "Test.cfg");
    EXPECT_EQ(reader16.ReadUnsigned16(), c.value16) << c.bytes;
    ValueReader reader8(c.bytes, "Test.cfg");
    EXPECT_EQ(reader8.ReadUnsigned8(), c.value8) << c.bytes;
  }
  ValueReader bonus("-32768\r\n$FFFF\r\n", "RandUset.Dat");
  EXPECT_EQ(bonus.ReadSigned16(), -32768);
  EXPECT_EQ(bonus.ReadSigned16(), -1);
}

TEST(ValueReaderTest, BadWordsEndTheRunWithErrorOneHundredSix) {
  for (const char* word : kBadWords) {
    for (const std::string& layout : {std::string(word) + "\r\n", "\r\n  " + std::string(word)}) {
      ValueReader reader(layout, "Plevorin.Cfg");
      try {
        reader.ReadUnsigned16();
        ADD_FAILURE() << "no error for " << word;
      } catch (const NumberFormatError& e) {
        EXPECT_EQ(e.code(), kInvalidNumericFormat) << word;
        EXPECT_EQ(e.where(), "read Plevorin.Cfg");
      }
    }
  }
}

// A sequence of reads over one file, and the values they give as text
// ("T:" a text, "N:" a 16-bit number).
TEST(ValueReaderTest, ReadsTextsAndNumbersInLineOrder) {
  struct Step {
    char kind;  // 'T' text of capacity 255, 't' text of capacity 3, 'N' number
    std::string want;
  };
  struct Case {
    std::string bytes;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      // The rest of a number's line is skipped; the text is the next line.
      {"1 FidoNet\r\nFido\r\n", {{'N', "1"}, {'T', "Fido"}, {'T', ""}}},
      // A text is the whole line, blanks included; an empty line is an empty text.
      {"C:\\FD\r\n\r\n  two words  \r\n", {{'T', "C:\\FD"}, {'T', ""}, {'T', "  two words  "}}},
      // Cut to its capacity; the rest of the line is skipped.
      {"abcdef\r\nX\r\n", {{'t', "abc"}, {'T', "X"}}},
      // 0x1A ends the file inside a line; after it texts are empty, numbers 0.
      {"ab\x1A"
       "cd\r\n5\r\n",
       {{'T', "ab"}, {'T', ""}, {'N', "0"}}},
      // At the end of the file a text is empty.
      {"x", {{'T', "x"}, {'T', ""}, {'T', ""}}},
      // Lines ended by a lone LF or CR, as files edited elsewhere have.
      {"a\nb\rc\r\n", {{'T', "a"}, {'T', "b"}, {'T', "c"}}},
      // A number skips the empty lines before it, across lines.
      {"path\r\n\r\n\r\n2\r\nName\r\n", {{'T', "path"}, {'N', "2"}, {'T', "Name"}}},
      // A number at the end of a line without a line end, then nothing.
      {"5", {{'N', "5"}, {'T', ""}, {'N', "0"}}},
  };
  for (const Case& c : cases) {
    ValueReader reader(c.bytes, "FdNet.dat");
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      std::string got = step.kind == 'N'   ? std::to_string(reader.ReadUnsigned16())
                        : step.kind == 't' ? reader.ReadText(3)
                                           : reader.ReadText(255);
      EXPECT_EQ(got, step.want) << "file " << c.bytes << " step " << i;
    }
  }
}

TEST(ValueReaderTest, FromFileReadsAsTheValuesGoAndMissingFileIsErrorTwo) {
  testing::FakeFileSystem fs;
  fs.AddFile("RANDUSET.DAT", "10\r\n20\r\n" + std::string(1 << 20, 'x'));
  int reads = fs.read_calls();
  ValueReader reader = ValueReader::FromFile(fs, "RandUset.Dat");
  EXPECT_EQ(reader.ReadSigned16(), 10);
  EXPECT_EQ(reader.ReadSigned16(), 20);
  reader.Close();
  EXPECT_EQ(fs.read_calls() - reads, 1);  // the first block, not the megabyte after it
  try {
    ValueReader::FromFile(fs, "Plevorin.Cfg");
    ADD_FAILURE() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), kFileNotFound);
  }
}

// Words and lines of any length: a number's leading zeros change nothing,
// a longer number is out of range, every other long word is no number, and
// a line's rest is read past.
TEST(ValueReaderTest, LongWordsAndLinesReadAsShortOnes) {
  const std::string zeros(200000, '0');
  struct Case {
    std::string bytes;
    char result;       // 'N' the number, 'W' no number, 'R' out of range
    uint16_t number;   // the 16-bit number read first
    std::string text;  // the text read after it (capacity 255)
  };
  const Case cases[] = {
      {zeros + "42\r\nnext\r\n", 'N', 42, "next"},
      {zeros + "\r\nnext\r\n", 'N', 0, "next"},
      {"-" + zeros + "1 rest\r\nnext", 'N', 65535, "next"},
      {"+" + zeros + "7\r\nnext", 'N', 7, "next"},
      {"$" + zeros + "1F\r\nnext", 'N', 31, "next"},
      {zeros + "65535\r\nnext", 'N', 65535, "next"},
      {"12 " + std::string(200000, 'w') + "\r\nnext", 'N', 12, "next"},
      {"12\r\n" + std::string(200000, 't'), 'N', 12, std::string(255, 't')},
      {zeros + "65536\r\n", 'R', 0, ""},
      {zeros + "2147483648\r\n", 'R', 0, ""},
      {"$" + zeros + "100000000\r\n", 'R', 0, ""},
      {"1" + zeros + "\r\n", 'R', 0, ""},
      {std::string(200000, '7') + "\r\n", 'R', 0, ""},
      {"$" + std::string(200000, 'F') + "\r\n", 'R', 0, ""},
      {std::string(200000, '7') + "x\r\n", 'W', 0, ""},
      {"$" + std::string(200000, 'F') + "G\r\n", 'W', 0, ""},
      {zeros + "x\r\n", 'W', 0, ""},
      {zeros + "$1\r\n", 'W', 0, ""},
      {"-" + zeros + "-1\r\n", 'W', 0, ""},
  };
  for (const Case& c : cases) {
    ValueReader reader(c.bytes, "Test.cfg");
    const std::string shown = c.bytes.substr(0, 3) + "..." + c.bytes.substr(c.bytes.size() - 12);
    switch (c.result) {
      case 'N':
        EXPECT_EQ(reader.ReadUnsigned16(), c.number) << shown;
        EXPECT_EQ(reader.ReadText(255), c.text) << shown;
        break;
      case 'W':
        EXPECT_THROW(reader.ReadUnsigned16(), NumberFormatError) << shown;
        break;
      default:
        EXPECT_THROW(reader.ReadUnsigned16(), NumberRangeError) << shown;
    }
  }
}

// The error of a word where a number belongs tells the word's line, however
// the reads before it moved through the file.
TEST(ValueReaderTest, AWordWhereANumberBelongsTellsItsLine) {
  struct Case {
    std::string bytes;
    int texts_first;  // texts read (capacity 4) before the numbers
    int line;
  };
  const std::string many_empty_lines = [] {
    std::string lines;
    for (int i = 0; i < 50000; ++i) lines += "\r\n";
    return lines;
  }();
  const Case cases[] = {
      {"word\r\n", 0, 1},
      {"12\r\nword\r\n", 0, 2},
      {"12 34\r\n56\r\nword", 0, 3},
      {"\r\n\r\n  \t\r\nword\r\n", 0, 4},
      {"\n\nword\n", 0, 3},
      {"a long text\r\nmore\r\nword\r\n", 2, 3},
      {"1\r\n" + std::string(100000, 'x') + "\r\nword\r\n", 2, 3},
      {many_empty_lines + "word\r\n", 0, 50001},
      {"1 " + std::string(100000, ' ') + "\r\n\r\nword", 0, 3},
  };
  for (const Case& c : cases) {
    ValueReader reader(c.bytes, "Plevorin.Cfg");
    for (int k = 0; k < c.texts_first; ++k) reader.ReadText(4);
    try {
      for (int k = 0; k < 4; ++k) reader.ReadUnsigned16();
      ADD_FAILURE() << "no error for line " << c.line;
    } catch (const NumberFormatError& e) {
      EXPECT_EQ(e.code(), kInvalidNumericFormat);
      EXPECT_EQ(e.where(), "read Plevorin.Cfg");
      EXPECT_EQ(e.line(), c.line);
    }
  }
}

// A number outside its field: error 106 whose line for the sysop names the
// file, the line and the range, with the number as written (its leading
// zeros left out, a very long one cut).
TEST(ValueReaderTest, NumberOutsideItsFieldNamesTheFileTheLineAndTheRange) {
  struct Case {
    std::string bytes;
    NumberField field;  // of every number read
    int line;
    std::string cause;
  };
  const Case cases[] = {
      {"40000\r\n", kSigned16, 1, "40000 is out of range: -32768 to 32767 or $0 to $FFFF"},
      {"25\r\n-40000\r\n", kSigned16, 2, "-40000 is out of range: -32768 to 32767 or $0 to $FFFF"},
      {"\r\n\r\n$10000 credits\r\n", kSigned16, 3,
       "$10000 is out of range: -32768 to 32767 or $0 to $FFFF"},
      {"10\r\n65536\r\n", kUnsigned16, 2,
       "65536 is out of range: 0 to 65535 (-1 for 65535) or $0 to $FFFF"},
      {"100\r\n-2\r\n", kUnsigned8, 2, "-2 is out of range: 0 to 255 (-1 for 255) or $0 to $FF"},
      {"0000256\r\n", kUnsigned8, 1, "256 is out of range: 0 to 255 (-1 for 255) or $0 to $FF"},
      {"-000300\r\n", kUnsigned8, 1, "-300 is out of range: 0 to 255 (-1 for 255) or $0 to $FF"},
      {"$00100\r\n", kUnsigned8, 1, "$100 is out of range: 0 to 255 (-1 for 255) or $0 to $FF"},
      {"12345678901234567890\r\n", kUnsigned8, 1,
       "1234567890123456... is out of range: 0 to 255 (-1 for 255) or $0 to $FF"},
  };
  for (const Case& c : cases) {
    testing::FakeFileSystem fs;
    fs.AddFile("Plevorin.Cfg", c.bytes);
    ValueReader reader = ValueReader::FromFile(fs, "Plevorin.Cfg");
    try {
      for (int k = 0; k < 4; ++k) {
        if (c.field.is_signed) {
          reader.ReadSigned16();
        } else if (c.field.bits == 16) {
          reader.ReadUnsigned16();
        } else {
          reader.ReadUnsigned8();
        }
      }
      ADD_FAILURE() << "no error for " << c.bytes;
    } catch (const NumberRangeError& e) {
      EXPECT_EQ(e.code(), kInvalidNumericFormat);
      EXPECT_EQ(e.Report(), "Runtime error 106 at read Plevorin.Cfg.");
      EXPECT_EQ(e.line(), c.line);
      EXPECT_EQ(e.cause(), c.cause);
      EXPECT_EQ(e.detail(), "vestran: cannot read Plevorin.Cfg: Plevorin.Cfg: line " +
                                std::to_string(c.line) + ": " + c.cause);
    }
  }
}

}  // namespace
}  // namespace vestran

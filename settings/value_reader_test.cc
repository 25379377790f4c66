#include "settings/value_reader.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/error.h"
#include "tests/testing/fakes.h"

namespace vestran {
namespace {

using namespace std::string_literals;

TEST(ParseNumberWordTest, AcceptsSignedDecimalAndDollarHexadecimal) {
  struct Case {
    const char* word;
    int32_t value;
  };
  const Case cases[] = {
      {"0", 0},
      {"7", 7},
      {"007", 7},
      {"+12", 12},
      {"-12", -12},
      {"-0", 0},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"00000000000000000000042", 42},
      {"$0", 0},
      {"$1F", 31},
      {"$ff", 255},
      {"$7FFFFFFF", INT32_MAX},
      {"$80000000", INT32_MIN},
      {"$FFFFFFFF", -1},
      {"$000000001", 1},
  };
  for (const Case& c : cases) {
    std::optional<int32_t> value = ParseNumberWord(c.word);
    ASSERT_TRUE(value.has_value()) << c.word;
    EXPECT_EQ(*value, c.value) << c.word;
  }
}

// Words that are not numbers: every one must be refused.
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
    "2147483648",
    "-2147483649",
    "99999999999",
    "$100000000",
    "$123456789",
    "\xFE"
    "1",
    "1\x7F",
};

TEST(ParseNumberWordTest, RefusesWordsThatAreNoNumber) {
  EXPECT_FALSE(ParseNumberWord("").has_value());
  for (const char* word : kBadWords) EXPECT_FALSE(ParseNumberWord(word).has_value()) << word;
}

TEST(ValueReaderTest, NumbersSkipBlanksAndLineEndsAndKeepTheLowBits) {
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
      {"300\r\n", 300, 44},
      {"70000\r\n", 4464, 112},
      {"-1\r\n", 65535, 255},
      {"-32768\r\n", 32768, 0},
      {"$FFFF1\r\n", 0xFFF1, 0xF1},
      {"$1ff\r\n", 0x1FF, 0xFF},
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
    EXPECT_EQ(reader16.ReadNumber16(), c.value16) << c.bytes;
    ValueReader reader8(c.bytes, "Test.cfg");
    EXPECT_EQ(reader8.ReadNumber8(), c.value8) << c.bytes;
  }
}

TEST(ValueReaderTest, BadWordsEndTheRunWithErrorOneHundredSix) {
  for (const char* word : kBadWords) {
    for (const std::string& layout : {std::string(word) + "\r\n", "\r\n  " + std::string(word)}) {
      ValueReader reader(layout, "Plevorin.Cfg");
      try {
        reader.ReadNumber16();
        ADD_FAILURE() << "no error for " << word;
      } catch (const RunError& e) {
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
      std::string got = step.kind == 'N'   ? std::to_string(reader.ReadNumber16())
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
  EXPECT_EQ(reader.ReadNumber16(), 10);
  EXPECT_EQ(reader.ReadNumber16(), 20);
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
// every other long word is no number, and a line's rest is read past.
TEST(ValueReaderTest, LongWordsAndLinesReadAsShortOnes) {
  const std::string zeros(200000, '0');
  struct Case {
    std::string bytes;
    int32_t number;    // the 16-bit number read first; -1: error 106
    std::string text;  // the text read after it (capacity 255)
  };
  const Case cases[] = {
      {zeros + "42\r\nnext\r\n", 42, "next"},
      {zeros + "\r\nnext\r\n", 0, "next"},
      {"-" + zeros + "7 rest\r\nnext", 65529, "next"},
      {"+" + zeros + "7\r\nnext", 7, "next"},
      {"$" + zeros + "1F\r\nnext", 31, "next"},
      {zeros + "2147483647\r\nnext", 65535, "next"},
      {"12 " + std::string(200000, 'w') + "\r\nnext", 12, "next"},
      {"12\r\n" + std::string(200000, 't'), 12, std::string(255, 't')},
      {zeros + "2147483648\r\n", -1, ""},
      {zeros + "x\r\n", -1, ""},
      {zeros + "$1\r\n", -1, ""},
      {"$" + zeros + "100000000\r\n", -1, ""},
      {"-" + zeros + "-1\r\n", -1, ""},
      {"1" + zeros + "\r\n", -1, ""},
      {std::string(200000, '7') + "\r\n", -1, ""},
  };
  for (const Case& c : cases) {
    ValueReader reader(c.bytes, "Test.cfg");
    const std::string shown = c.bytes.substr(0, 3) + "..." + c.bytes.substr(c.bytes.size() - 12);
    if (c.number < 0) {
      try {
        reader.ReadNumber16();
        ADD_FAILURE() << "no error for " << shown;
      } catch (const RunError& e) {
        EXPECT_EQ(e.code(), kInvalidNumericFormat) << shown;
      }
      continue;
    }
    EXPECT_EQ(reader.ReadNumber16(), c.number) << shown;
    EXPECT_EQ(reader.ReadText(255), c.text) << shown;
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
      for (int k = 0; k < 4; ++k) reader.ReadNumber16();
      ADD_FAILURE() << "no error for line " << c.line;
    } catch (const NumberFormatError& e) {
      EXPECT_EQ(e.code(), kInvalidNumericFormat);
      EXPECT_EQ(e.where(), "read Plevorin.Cfg");
      EXPECT_EQ(e.line(), c.line);
    }
  }
}

}  // namespace
}  // namespace vestran

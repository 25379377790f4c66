#include "settings/value_reader.h"

#include <algorithm>

#include "system/cp437.h"
#include "system/error.h"

namespace vestran {
namespace {

// A file's content held in memory, read as the file would be.
class BytesFile final : public File {
 public:
  BytesFile(std::string bytes, std::string name)
      : bytes_(std::move(bytes)), name_(std::move(name)) {}
  const std::string& name() const override { return name_; }
  uint64_t Size() override { return bytes_.size(); }
  size_t ReadAt(uint64_t pos, void* buf, size_t n) override {
    if (pos >= bytes_.size()) return 0;
    return bytes_.copy(static_cast<char*>(buf), n, static_cast<size_t>(pos));
  }
  void WriteAt(uint64_t, const void*, size_t) override {
    throw RunError(kDiskWriteError, Where("write", name_));
  }
  void Append(const void*, size_t) override {
    throw RunError(kDiskWriteError, Where("write", name_));
  }
  void Close() override {}

 private:
  std::string bytes_;
  std::string name_;
};

// A number word is kept to this many characters, its leading zeros counted
// as one (see ReadNumber).  A longer one is no number, or a number of more
// than 13 digits: beyond every field.
constexpr size_t kNumberWordCapacity = 16;

// Whether `word` is an optional sign or "$" and a single "0": a further
// "0" changes neither the value nor whether the word is a number.
bool IsLeadingZero(const std::string& word) {
  return word == "0" || word == "+0" || word == "-0" || word == "$0";
}

int DigitOf(char c, bool hexadecimal) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hexadecimal) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A number word as the sysop wrote it, for the line that refuses it: the
// one zero that ReadNumber kept of its leading zeros is left out.
std::string ShownWord(std::string word, bool cut) {
  const size_t digits = word[0] == '$' || word[0] == '+' || word[0] == '-' ? 1 : 0;
  if (word.size() > digits + 1 && word[digits] == '0') word.erase(digits, 1);
  return cut ? word + "..." : word;
}

}  // namespace

std::string RangeOf(NumberField field) {
  const uint32_t all_ones = (uint32_t{1} << field.bits) - 1;
  std::string hex;
  for (uint32_t rest = all_ones; rest != 0; rest >>= 4) {
    hex.insert(hex.begin(), "0123456789ABCDEF"[rest & 15]);
  }
  const std::string largest = std::to_string(all_ones);
  const std::string decimal = field.is_signed
                                  ? std::to_string(-static_cast<int32_t>(all_ones / 2 + 1)) +
                                        " to " + std::to_string(all_ones / 2)
                                  : "0 to " + largest + " (-1 for " + largest + ")";
  return decimal + " or $0 to $" + hex;
}

FieldNumber ParseFieldNumber(const std::string& word, NumberField field) {
  const bool hexadecimal = !word.empty() && word[0] == '$';
  const bool negative = !word.empty() && word[0] == '-';
  const size_t first = hexadecimal || negative || (!word.empty() && word[0] == '+') ? 1 : 0;
  if (first == word.size()) return {};
  // The magnitude stops at a bound past every field's: a number with more
  // digits is as far out of range.
  constexpr uint64_t kBeyondEveryField = uint64_t{1} << 32;
  uint64_t magnitude = 0;
  for (size_t i = first; i < word.size(); ++i) {
    const int digit = DigitOf(word[i], hexadecimal);
    if (digit < 0) return {};
    magnitude = std::min(magnitude * (hexadecimal ? 16 : 10) + static_cast<uint64_t>(digit),
                         kBeyondEveryField);
  }
  const int64_t all_ones = (int64_t{1} << field.bits) - 1;
  const int64_t value =
      negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  int64_t lowest = field.is_signed ? -(all_ones / 2 + 1) : -1;
  int64_t highest = field.is_signed ? all_ones / 2 : all_ones;
  if (hexadecimal) {
    lowest = 0;
    highest = all_ones;
  }
  if (value < lowest || value > highest) return {FieldNumber::kOutOfRange};
  return {FieldNumber::kFits, static_cast<uint16_t>(value & all_ones)};
}

std::string TrimTrailingBlanks(std::string text) {
  size_t end = text.find_last_not_of(' ');
  text.resize(end == std::string::npos ? 0 : end + 1);
  return text;
}

ValueReader::ValueReader(std::string bytes, std::string file_name)
    : ValueReader(std::make_unique<BytesFile>(std::move(bytes), std::move(file_name)), nullptr) {}

ValueReader::ValueReader(std::unique_ptr<File> file, FileSystem* fs)
    : file_(std::move(file)), fs_(fs), bytes_(*file_) {}

ValueReader ValueReader::FromFile(FileSystem& fs, const std::string& file_name) {
  return ValueReader(fs.Open(file_name, OpenMode::kRead), &fs);
}

int ValueReader::Peek() {
  if (next_ == kUnread) {
    uint8_t byte;
    next_ = bytes_.Next(byte) && byte != 0x1A ? byte : -1;
  }
  return next_;
}

// The skips scan the fetched block for their stop rather than take each
// byte in turn: a line or a run of blanks of a gigabyte is read past at the
// speed of the disk.
void ValueReader::SkipRestOfLine() {
  if (!line_rest_pending_) return;
  line_rest_pending_ = false;
  if (next_ == kUnread) {
    for (;;) {
      std::span<const uint8_t> rest = bytes_.Buffered();
      size_t end = FindLineEnd(rest);
      bytes_.Skip(end);
      if (end < rest.size() || rest.empty()) break;
    }
  }
  for (int byte; (byte = Peek()) >= 0 && byte != '\r' && byte != '\n';) Advance();
  if (Peek() == '\r') Advance();
  if (Peek() == '\n') Advance();
}

void ValueReader::SkipBlanks() {
  if (next_ == kUnread) {
    for (;;) {
      std::span<const uint8_t> rest = bytes_.Buffered();
      size_t end = 0;
      while (end < rest.size() && rest[end] <= 0x20 && rest[end] != 0x1A) {
        if (rest[end] == '\n') ++line_;
        ++end;
      }
      bytes_.Skip(end);
      if (end < rest.size() || rest.empty()) break;
    }
  }
  for (int byte; (byte = Peek()) >= 0 && byte <= 0x20;) Advance();
}

std::string ValueReader::ReadText(size_t capacity) {
  SkipRestOfLine();
  std::string text;
  for (int byte; (byte = Peek()) >= 0 && byte != '\r' && byte != '\n' && text.size() < capacity;
       Advance()) {
    text += static_cast<char>(byte);
  }
  line_rest_pending_ = true;
  return text;
}

uint16_t ValueReader::ReadNumber(NumberField field) {
  SkipRestOfLine();
  SkipBlanks();
  int byte = Peek();
  if (byte < 0) return 0;
  const int word_line = line_;
  // The word is kept with its leading zeros as one and cut past what a
  // number can be, so that a word of any length takes the same memory.
  // What is cut must still be digits for the word to be a number.
  std::string word;
  bool cut = false;
  bool cut_digits = true;
  for (; (byte = Peek()) > 0x20; Advance()) {
    if (byte == '0' && IsLeadingZero(word)) continue;
    if (word.size() < kNumberWordCapacity) {
      word += static_cast<char>(byte);
    } else {
      cut = true;
      cut_digits = cut_digits && DigitOf(static_cast<char>(byte), word[0] == '$') >= 0;
    }
  }
  FieldNumber number = ParseFieldNumber(word, field);
  if (cut && number.fit != FieldNumber::kNoNumber) {
    number.fit = cut_digits ? FieldNumber::kOutOfRange : FieldNumber::kNoNumber;
  }
  const std::string where = Where("read", file_->name());
  if (number.fit == FieldNumber::kNoNumber) throw NumberFormatError(where, word_line);
  if (number.fit == FieldNumber::kOutOfRange) {
    const std::string cause = ShownWord(word, cut) + " is out of range: " + RangeOf(field);
    const std::string path = fs_ != nullptr ? fs_->LinuxPath(file_->name()) : file_->name();
    throw NumberRangeError(where,
                           DiagnosticLine("vestran", "cannot " + Cp437ToUtf8(where), path,
                                          "line " + std::to_string(word_line) + ": " + cause),
                           word_line, cause);
  }
  line_rest_pending_ = true;
  return number.bits;
}

}  // namespace vestran

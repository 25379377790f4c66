#include "settings/value_reader.h"

#include "platform/error.h"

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
// as one (see ReadNumber); every longer one is no number.  The longest that
// is one, "-02147483648", has 12.
constexpr size_t kNumberWordCapacity = 16;

// Whether `word` is an optional sign or "$" and a single "0": a further
// "0" changes neither the value nor whether the word is a number.
bool IsLeadingZero(const std::string& word) {
  return word == "0" || word == "+0" || word == "-0" || word == "$0";
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<int32_t> ParseNumberWord(const std::string& word) {
  if (word.empty()) return std::nullopt;
  if (word[0] == '$') {
    if (word.size() == 1) return std::nullopt;
    // The limit is on the value, not on the digits: "$000000FF" is 255.
    uint32_t value = 0;
    for (size_t i = 1; i < word.size(); ++i) {
      int digit = HexDigit(word[i]);
      if (digit < 0 || value > 0x0FFFFFFF) return std::nullopt;
      value = value * 16 + static_cast<uint32_t>(digit);
    }
    return static_cast<int32_t>(value);
  }
  size_t i = 0;
  bool negative = false;
  if (word[0] == '+' || word[0] == '-') {
    negative = word[0] == '-';
    i = 1;
  }
  if (i == word.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < word.size(); ++i) {
    if (word[i] < '0' || word[i] > '9') return std::nullopt;
    value = value * 10 + (word[i] - '0');
    if (value > (int64_t{1} << 31)) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
  return static_cast<int32_t>(value);
}

std::string TrimTrailingBlanks(std::string text) {
  size_t end = text.find_last_not_of(' ');
  text.resize(end == std::string::npos ? 0 : end + 1);
  return text;
}

ValueReader::ValueReader(std::string bytes, std::string file_name)
    : ValueReader(std::make_unique<BytesFile>(std::move(bytes), std::move(file_name))) {}

ValueReader::ValueReader(std::unique_ptr<File> file) : file_(std::move(file)), bytes_(*file_) {}

ValueReader ValueReader::FromFile(FileSystem& fs, const std::string& file_name) {
  return ValueReader(fs.Open(file_name, OpenMode::kRead));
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

int32_t ValueReader::ReadNumber() {
  SkipRestOfLine();
  SkipBlanks();
  int byte = Peek();
  if (byte < 0) return 0;
  const int word_line = line_;
  // The word is kept with its leading zeros as one and cut past what a
  // number can be, so that a word of any length takes the same memory.
  std::string word;
  bool too_long = false;
  for (; (byte = Peek()) > 0x20; Advance()) {
    if (byte == '0' && IsLeadingZero(word)) continue;
    if (word.size() == kNumberWordCapacity) {
      too_long = true;
    } else {
      word += static_cast<char>(byte);
    }
  }
  std::optional<int32_t> value = too_long ? std::nullopt : ParseNumberWord(word);
  if (!value) throw NumberFormatError(Where("read", file_->name()), word_line);
  line_rest_pending_ = true;
  return *value;
}

uint16_t ValueReader::ReadNumber16() { return static_cast<uint16_t>(ReadNumber()); }

uint8_t ValueReader::ReadNumber8() { return static_cast<uint8_t>(ReadNumber()); }

}  // namespace vestran

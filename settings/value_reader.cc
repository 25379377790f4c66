#include "settings/value_reader.h"

#include "platform/error.h"
#include "platform/file_io.h"

namespace vestran {
namespace {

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

ValueReader::ValueReader(std::string bytes, std::string file_name)
    : bytes_(std::move(bytes)), file_name_(std::move(file_name)) {
  size_t end = bytes_.find('\x1A');
  if (end != std::string::npos) bytes_.resize(end);
}

ValueReader ValueReader::FromFile(FileSystem& fs, const std::string& file_name) {
  std::unique_ptr<File> file = fs.Open(file_name, OpenMode::kRead);
  std::string bytes = ReadWholeFile(*file);
  file->Close();
  return ValueReader(std::move(bytes), file_name);
}

void ValueReader::SkipRestOfLine() {
  while (pos_ < bytes_.size() && bytes_[pos_] != '\r' && bytes_[pos_] != '\n') ++pos_;
  if (pos_ < bytes_.size() && bytes_[pos_] == '\r') ++pos_;
  if (pos_ < bytes_.size() && bytes_[pos_] == '\n') ++pos_;
}

std::string ValueReader::ReadText(size_t capacity) {
  size_t start = pos_;
  while (pos_ < bytes_.size() && bytes_[pos_] != '\r' && bytes_[pos_] != '\n') ++pos_;
  std::string text = bytes_.substr(start, pos_ - start);
  if (text.size() > capacity) text.resize(capacity);
  SkipRestOfLine();
  return text;
}

int32_t ValueReader::ReadNumber() {
  while (pos_ < bytes_.size() && static_cast<uint8_t>(bytes_[pos_]) <= 0x20) ++pos_;
  if (pos_ == bytes_.size()) return 0;
  size_t start = pos_;
  while (pos_ < bytes_.size() && static_cast<uint8_t>(bytes_[pos_]) > 0x20) ++pos_;
  std::optional<int32_t> value = ParseNumberWord(bytes_.substr(start, pos_ - start));
  if (!value) throw RunError(kInvalidNumericFormat, Where("read", file_name_));
  SkipRestOfLine();
  return *value;
}

uint16_t ValueReader::ReadNumber16() { return static_cast<uint16_t>(ReadNumber()); }

uint8_t ValueReader::ReadNumber8() { return static_cast<uint8_t>(ReadNumber()); }

}  // namespace vestran

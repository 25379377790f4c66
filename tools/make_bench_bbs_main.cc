// make-bench-bbs DIR USERS [MESSAGE_FILES MESSAGE_BYTES]: a BBS tree for
// timing the user-file jobs and the backup.
//
// DIR/c is drive C (C:\RG\ with DATA, TEXT, LOGS, MSGS), DIR/work the
// current directory of the runs, holding the template and the settings of
// the bonus and the ranking.  Users.dat gets USERS users plus record 0,
// written in pieces so that the tool itself stays small.  One user in a
// thousand is named like the only caller of Laston.dat; the levels and
// message counts spread over the whole ranking table, so that the ranking
// changes most records.
//
// With MESSAGE_FILES, the message folder gets that many files of
// MESSAGE_BYTES bytes each: messages of generated text, with headers and
// lines of words drawn from a vocabulary of a few thousand made-up words,
// the common ones far more often than the rare ones, so that they compress
// about as mail does.  The text depends only on the file's number, so that
// every tree made with the same numbers holds the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/record_writers.h"

namespace {

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "make-bench-bbs: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

// A small deterministic generator (xorshift64*), seeded per file.
class Words {
 public:
  explicit Words(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {
    static const char* const kSyllables[] = {
        "ba", "con", "de", "er", "fi", "go", "ha", "in", "jo", "ka", "le", "mo", "na", "or",
        "pe", "qui", "ra", "se", "ti", "un", "ve", "wa", "xe", "yo", "za", "st", "tr", "ph"};
    constexpr size_t kCount = sizeof kSyllables / sizeof kSyllables[0];
    Words vocabulary_maker(0, true);
    for (int i = 0; i < 4000; ++i) {
      std::string word;
      const int parts = 1 + static_cast<int>(vocabulary_maker.Next() % 4);
      for (int k = 0; k < parts; ++k) word += kSyllables[vocabulary_maker.Next() % kCount];
      vocabulary_.push_back(word);
    }
  }

  uint64_t Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
  }

  // A word, the first ones of the vocabulary far more often than the last
  // (roughly as in a language: the square of a uniform draw).
  const std::string& Word() {
    const double u = static_cast<double>(Next() >> 11) / 9007199254740992.0;
    return vocabulary_[static_cast<size_t>(u * u * u * static_cast<double>(vocabulary_.size()))];
  }

 private:
  Words(uint64_t seed, bool) : state_(seed + 0x5DEECE66Dull) {}
  uint64_t state_;
  std::vector<std::string> vocabulary_;
};

// One message file of `bytes` bytes: messages of a header and lines of
// words, each line ended by CR LF.
std::string MessageText(int number, long bytes) {
  Words words(static_cast<uint64_t>(number) + 1);
  std::string text;
  long message = 0;
  while (static_cast<long>(text.size()) < bytes) {
    text += "Msg #" + std::to_string(++message) + " of area " + std::to_string(number) + "\r\n";
    text += "From: " + words.Word() + " " + words.Word() + "\r\n";
    text += "To: " + words.Word() + " " + words.Word() + "\r\n";
    text += "Subj: " + words.Word() + " " + words.Word() + " " + words.Word() + "\r\n\r\n";
    const int lines = 3 + static_cast<int>(words.Next() % 30);
    for (int l = 0; l < lines; ++l) {
      const int count = 4 + static_cast<int>(words.Next() % 11);
      for (int w = 0; w < count; ++w) {
        if (w > 0) text += ' ';
        text += words.Word();
      }
      text += words.Next() % 5 == 0 ? ".\r\n" : "\r\n";
    }
    text += "\r\n--- " + words.Word() + " " + std::to_string(words.Next() % 100) + "\r\n\r\n";
  }
  text.resize(static_cast<size_t>(bytes));
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: make-bench-bbs DIR USERS [MESSAGE_FILES MESSAGE_BYTES]\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  const long users = std::atol(argv[2]);
  const std::filesystem::path rg = dir / "c" / "RG";
  const std::filesystem::path work = dir / "work";

  vestran::ConfigRecord config;
  config.SetDataPath("C:\\RG\\DATA\\");
  config.SetTextPath("C:\\RG\\TEXT\\");
  config.SetLogsPath("C:\\RG\\LOGS\\");
  config.SetMsgPath("C:\\RG\\MSGS\\");
  config.SetBbsName("Benchmark BBS");
  WriteFile(rg / "Renegade.dat", vestran::EncodeConfigFile(config));
  std::vector<vestran::HistoryRecord> days(1);
  days[0].date = "08/14/94";
  WriteFile(rg / "DATA" / "History.Dat", vestran::EncodeHistoryFile(days));
  vestran::LastCallerRecord caller;
  caller.name = "Lucky Caller";
  WriteFile(rg / "DATA" / "Laston.dat", vestran::EncodeLastCallerFile({caller}));
  WriteFile(rg / "LOGS" / "Sysop.log", "");
  std::filesystem::create_directories(rg / "TEXT");
  std::filesystem::create_directories(rg / "MSGS");
  if (argc == 5) {
    const int files = std::atoi(argv[3]);
    const long bytes = std::atol(argv[4]);
    for (int i = 0; i < files; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "AREA%03d.MSG", i);
      WriteFile(rg / "MSGS" / name, MessageText(i, bytes));
    }
  }

  WriteFile(work / "Vestran.tpl", "@C@N@L@B@T\r\n");
  WriteFile(work / "RandUset.dat", "25\r\n30\r\n");
  WriteFile(work / "Plevorin.cfg",
            "10\r\nValidated\r\n100\r\n50\r\nMember\r\n120\r\n100\r\nRegular\r\n140\r\n"
            "200\r\nVeteran\r\n160\r\n400\r\nElite\r\n180\r\n800\r\nLegend\r\n200\r\n"
            "C:\\RG\\DATA\\Users.dat\r\n200\r\n20\r\n");

  std::ofstream out(rg / "DATA" / "Users.dat", std::ios::binary | std::ios::trunc);
  std::vector<vestran::UserRecord> piece;
  for (long i = 0; i <= users; ++i) {
    vestran::UserRecord user;
    user.SetName(i % 1000 == 7 ? "LUCKY CALLER" : "USER " + std::to_string(i));
    user.SetSecurityLevel(static_cast<uint8_t>(21 + i % 180));
    user.SetMessageCount(static_cast<uint16_t>((i * 37) % 900));
    user.SetLevelName("New User");
    user.SetCredits(static_cast<int32_t>(i));
    piece.push_back(user);
    if (piece.size() == 1000 || i == users) {
      const std::string bytes = vestran::EncodeUserFile(piece);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      piece.clear();
    }
  }
  if (!out) {
    std::fprintf(stderr, "make-bench-bbs: cannot write Users.dat\n");
    return 1;
  }
  return 0;
}

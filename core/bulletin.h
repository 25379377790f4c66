// The bulletin file, TextPath + BaseName + ".ASC", and the frame that every
// bulletin shares.
//
// Start-up begins tonight's file once (FileSystem::BeginWhole: a new file
// beside the old one); each bulletin job appends one bulletin to it, so a
// run's file holds its bulletins in the order the jobs ran, and after the
// last bulletin job it takes the old file's place.  Callers go on reading
// last night's file until then, and keep it when the run ends early.  Where
// the text directory takes no new file, the file is emptied and written in
// place instead.  The text carries the BBS's pipe colour codes
// ("|15") and display codes ("%CL" clears the caller's screen, "%PA" waits
// for a key), which the BBS interprets when it shows the file.
//
// A bulletin's frame: "%CL", the banner line, a rule, the title line naming
// the BBS, a rule, the job's body, a closing rule, the credit line and
// "%PA".  The last-callers bulletin keeps "%CL" and the banner on one line,
// the bonus bulletin has no rule before its title, and the last-callers and
// birthday bulletins end their bodies with lines of their own instead of the
// closing rule.
#ifndef VESTRAN_CORE_BULLETIN_H_
#define VESTRAN_CORE_BULLETIN_H_

#include <string>

#include "core/run_context.h"
#include "filesystem/file_io.h"

namespace vestran {

// code1, the text's first character, code2, its second, code3, the rest.
// All three codes are always written; missing characters are left out.
std::string Tricolour(const std::string& text, const std::string& code1, const std::string& code2,
                      const std::string& code3);

// A counter in decimal, left-aligned and padded on the right with spaces to
// four characters; longer numbers are written whole.
std::string CounterText(int64_t value);

// The bulletin's file: the text directory, the base name and ".ASC".
std::string BulletinFileName(RunContext& ctx);
// The same for the configuration `config` and the base name `base_name`.
std::string BulletinFileName(const ConfigRecord& config, const std::string& base_name);

// Begins tonight's bulletin file, empty (ctx.bulletin_file).
void BeginBulletinFile(RunContext& ctx);
// Puts tonight's bulletin file in place; nothing when none was begun.
void CommitBulletinFile(RunContext& ctx);
// The line for the sysop when the run ended with tonight's bulletin file
// begun and not put in place (last night's stays); empty otherwise.
std::string BulletinKeptLine(RunContext& ctx);

// Replaces slots 1 to `count` with the first `count` lines of a colour file
// in the current directory (lines cut to 255 characters; slots without a
// line become empty).  A missing file is error 2.
void LoadColourSet(RunContext& ctx, const std::string& file_name, int count);

struct FrameStyle {
  bool clear_ends_line = true;    // "%CL" on a line of its own
  bool rule_before_title = true;  // a rule between banner and title
};

// One bulletin being appended to the bulletin file.
class Bulletin {
 public:
  // Appends to tonight's bulletin file, or without one opens the bulletin
  // file for appending (it must exist).
  explicit Bulletin(RunContext& ctx);

  void Write(const std::string& text) { out_.Write(text); }
  void WriteLine(const std::string& text) { out_.WriteLine(text); }
  void WriteTricolour(const std::string& text, const std::string& a, const std::string& b,
                      const std::string& c) {
    Write(Tricolour(text, a, b, c));
  }
  void WriteTricolourLine(const std::string& text, const std::string& a, const std::string& b,
                          const std::string& c) {
    WriteLine(Tricolour(text, a, b, c));
  }

  void BannerLine();
  void RuleLine();
  // The title, "|02", BbsName, "|10 ■".
  void TitleLine(const std::string& title);
  // The credit text in colour slots 7, 8 and 9.
  void CreditLine();

  // "%CL", banner, rule, title, rule.
  void Header(const std::string& title, FrameStyle style = {});
  // The closing rule when asked, the credit line, "%PA".
  void Footer(bool closing_rule = true);

  // Writes out the rest and closes the file.
  void Close() { out_.Close(); }

 private:
  RunContext& ctx_;
  AppendBuffer out_;
};

}  // namespace vestran

#endif  // VESTRAN_CORE_BULLETIN_H_

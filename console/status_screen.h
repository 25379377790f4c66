// VESTRAN's status screen: the job list with a check box per job, the error
// panel, the job ticks, the error boxes and their sounds.
//
// The screen is drawn once the configuration files are found and then only
// by ShowErrorBox, which draws it afresh (erasing earlier ticks) before it
// writes its lines: the screen shows how far the run got and why it stopped.
#ifndef VESTRAN_CONSOLE_STATUS_SCREEN_H_
#define VESTRAN_CONSOLE_STATUS_SCREEN_H_

#include <string>
#include <vector>

#include "console/console.h"
#include "console/screen.h"
#include "system/tones.h"

namespace vestran {

const ScreenImage& StatusScreen();

// The rows of the job check boxes.
enum JobRow : int {
  kRowLastCallers = 9,
  kRowFrontDoor = 10,
  kRowStatistics = 11,
  kRowBirthdays = 12,
  kRowQuote = 13,
  kRowBonus = 14,
  kRowRanking = 15,
  kRowAccountInfo = 16,
  kRowBackup = 17,
};

// The tick "\xFE" in column 11 of the job's row: blinking light red while
// the job runs, blinking light green when it is done.
void MarkJobStarted(Console& console, int row);
void MarkJobDone(Console& console, int row);

extern const std::vector<ToneStep> kAlarmTone;
extern const std::vector<ToneStep> kErrorBeep;

struct ErrorBoxLine {
  int row;
  const char* text;
};

struct ErrorBox {
  int column;
  uint8_t foreground;
  uint8_t background;
  std::vector<ErrorBoxLine> lines;
  const std::vector<ToneStep>* sound;  // null: silent
  int exit_code;
};

namespace boxes {
extern const ErrorBox kMissingRenegadeDat;        // no Renegade.dat in the BBS directory
extern const ErrorBox kMissingRenegadeDatNoArgs;  // too few arguments, none in the current one
extern const ErrorBox kNoCommandLine;
extern const ErrorBox kMissingTemplate;
extern const ErrorBox kFrontDoorSettings;
extern const ErrorBox kBonusSettings;
extern const ErrorBox kQuoteFile;
extern const ErrorBox kRankingSettings;
}  // namespace boxes

// Draws the status screen afresh, writes the box's lines, leaves the cursor
// at column 1 of row 24, plays the box's sound and ends the program with
// the box's exit code (by throwing ProgramExit, which carries `detail`, the
// line for the sysop that the program's entry writes after the final
// screen).  When the screen is not drawn (under cron, on a terminal too
// small for it) the lines also go to standard error.
[[noreturn]] void ShowErrorBox(Console& console, const ErrorBox& box, std::string detail = {});

}  // namespace vestran

#endif  // VESTRAN_CONSOLE_STATUS_SCREEN_H_

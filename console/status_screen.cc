/*
 * Composes the status screen as a fixed image, ticks jobs on the console while they run, and ends
 * the run with an error box when something is missing. The image is built once and shared by its
 * callers. A tick goes to the console and not into the image, which is why showing the image again
 * wipes the ticks. The boxes are constant data; ShowErrorBox draws one over the fresh image and
 * then throws, so code after a call to it is not reached.
 */
#include "console/status_screen.h"

#include <string>

#include "console/banner.h"
#include "system/cp437.h"
#include "system/error.h"

namespace vestran {
namespace {

// Label i goes to row kFirstJobRow + i, so this row and the order of the labels must agree with
// JobRow in the header: index 6, "PLEVORIN", lands on row 15, which is kRowRanking. A label moved
// here without its enumerator would have the tick appear beside another job.
constexpr int kFirstJobRow = 9;
constexpr const char* kJobLabels[9] = {
    "LAST FEW CALLERS", "INBOUND/OUTBOUND", "SYSTEM STATISTICS", "USERS BIRTHDAYS", "RANDOM QUOTE",
    "RANDOM BONUS",     "PLEVORIN",         "ACCOUNT INFO",      "NIGHTLY BACKUP",
};

// `n` must not be negative: the cast would turn it into a huge length and the string constructor
// would throw.
std::string Repeat(char c, int n) { return std::string(static_cast<size_t>(n), c); }

// Starts from blank cells in white and puts each piece at its own column and row, both counted
// from 1. The columns of the rules, the bars and the check boxes depend on each other, so moving
// one means moving the rest.
ScreenImage BuildStatusScreen() {
  const uint8_t white = Attribute(kWhite);
  ScreenImage image = BlankImage(white);
  DrawBanner(image);
  PutText(image, 10, 7, "STATUS OF BULLETINS", Attribute(kLightBlue));
  PutText(image, 47, 7, "ERROR MESSAGES", Attribute(kLightMagenta));

  // The lengths fit the bars below: a corner in column 1, 32 dashes, the junction in column 34, 44
  // dashes and the last corner in column 79. Column 80 stays blank.
  const std::string left_rule = Repeat(cp437::kLightHorizontal, 32);
  const std::string right_rule = Repeat(cp437::kLightHorizontal, 44);
  PutText(image, 1, 8,
          std::string(1, cp437::kLightDownRight) + left_rule + cp437::kLightDownHorizontal +
              right_rule + cp437::kLightDownLeft,
          white);
  // One row more than there are jobs: the labels end on row 17, and row 18 is an empty row above
  // the lower rule.
  for (int row = 9; row <= 18; ++row) {
    const std::string bar(1, cp437::kLightVertical);
    PutText(image, 1, row, bar, white);
    PutText(image, 34, row, bar, white);
    PutText(image, 79, row, bar, white);
  }
  for (int i = 0; i < 9; ++i) {
    // The brackets take columns 10 and 12, which leaves column 11 between them for the tick of
    // MarkJob.
    PutText(image, 10, kFirstJobRow + i, "[ ]", Attribute(kLightCyan));
    PutText(image, 14, kFirstJobRow + i, kJobLabels[i], Attribute(kLightRed));
  }
  PutText(image, 1, 19,
          std::string(1, cp437::kLightUpRight) + left_rule + cp437::kLightUpHorizontal +
              right_rule + cp437::kLightUpLeft,
          white);
  return image;
}

// Sets both colours itself, since an earlier writer may have left another background; `true` makes
// the tick blink. The colours stay set on the console afterwards, and WriteLine leaves the cursor
// at column 1 of the next row. A second call for the same row overwrites the first tick, which is
// how a started job turns into a done one.
void MarkJob(Console& console, int row, uint8_t colour) {
  console.PlaceCursor(11, row);
  console.SetBackground(kBlack);
  console.SetColour(colour, true);
  console.WriteLine(std::string(1, cp437::kBlock));
}

// Two columns right of the middle bar in column 34. Text from here has 43 characters, columns 36
// to 78, before it would run over the right bar in column 79.
constexpr int kPanelColumn = 36;

}  // namespace

// The image is built on the first call, and later calls return a reference to the same one, so
// callers need not copy it.
const ScreenImage& StatusScreen() {
  static const ScreenImage image = BuildStatusScreen();
  return image;
}

void MarkJobStarted(Console& console, int row) { MarkJob(console, row, kLightRed); }
void MarkJobDone(Console& console, int row) { MarkJob(console, row, kLightGreen); }

// The boxes below keep the addresses of these two vectors, not copies, so a changed tone is heard
// with each box that points to it.
const std::vector<ToneStep> kAlarmTone = {{1200, 200}, {600, 200}, {1200, 200}, {600, 200}};
const std::vector<ToneStep> kErrorBeep = {{600, 75}};

namespace boxes {

const ErrorBox kMissingRenegadeDat = {kPanelColumn,
                                      kWhite,
                                      kBlack,
                                      {{9, "Renegade.dat file is missing"},
                                       {10, "are you sure you specified the "},
                                       {11, "proper path to where its"},
                                       {12, "located?.                "}},
                                      &kAlarmTone,
                                      1};

// Copies the lines of the box above and so must stay below it: objects in one source file are
// initialised in the order of their definitions, and placed earlier this one would read lines that
// do not exist yet.
const ErrorBox kMissingRenegadeDatNoArgs = {kPanelColumn, kWhite, kBlack, kMissingRenegadeDat.lines,
                                            &kErrorBeep,  1};

// Row 12 has no entry on purpose of layout: it stays blank on the screen and becomes an empty line
// on standard error.
const ErrorBox kNoCommandLine = {kPanelColumn,
                                 kWhite,
                                 kBlack,
                                 {{9, "Command line Error"},
                                  {10, "You must specify a command line"},
                                  {11, "for this program to work"},
                                  {13, "Incase of difficulty check"},
                                  {14, "VESTRAN.DOC for details on the"},
                                  {15, "command line."}},
                                 nullptr,
                                 kExitUsage};

const ErrorBox kMissingTemplate = {kPanelColumn,
                                   kWhite,
                                   kBlack,
                                   {{9, "FILE MISSING ERROR"},
                                    {10, "VESTRAN.TPL missing "},
                                    {11, "please make sure this file"},
                                    {12, "is in the same directory as"},
                                    {13, "VESTRAN.EXE is in"}},
                                   &kErrorBeep,
                                   kExitConfig};

const ErrorBox kFrontDoorSettings = {kPanelColumn,
                                     kWhite,
                                     kBlack,
                                     {{9, "SETUP ERROR"},
                                      {10, "Pleae run the setup program to"},
                                      {11, "setup this function *FD IN/OUTBOUND MAIL"}},
                                     &kErrorBeep,
                                     kExitConfig};

const ErrorBox kBonusSettings = {kPanelColumn,
                                 kWhite,
                                 kBlack,
                                 {{9, "SETUP ERROR       "},
                                  {10, "Please Run the setup program to"},
                                  {11, "setup this function *RANDOM BONUS*"}},
                                 &kErrorBeep,
                                 kExitConfig};

const ErrorBox kQuoteFile = {kPanelColumn,
                             kWhite,
                             kBlack,
                             {{9, "FILE MISSING ERROR"},
                              {10, "please make sure the VESTRAN.DAT"},
                              {11, "file is in the same directory"},
                              {12, "as your VESTRAN program   "}},
                             &kErrorBeep,
                             kExitConfig};

// Drawn over the job list instead of the error panel: from column 6 on rows 13 to 16 it covers the
// check boxes there. The last line has 13 characters and ends in column 18, so the label of row 16
// still shows from column 19 on.
const ErrorBox kRankingSettings = {6,
                                   kWhite,
                                   kRed,
                                   {{13, "Error 105 - Program File"},
                                    {14, "Error, Please run the"},
                                    {15, "setup program to setup"},
                                    {16, "the Plevorin."}},
                                   &kErrorBeep,
                                   kExitConfig};

}  // namespace boxes

// The order matters: the image first, since it would erase lines written before it, then the text,
// the sound, and the throw last. `detail` is not shown here but travels in the exception.
void ShowErrorBox(Console& console, const ErrorBox& box, std::string detail) {
  console.ShowScreen(StatusScreen());
  for (const ErrorBoxLine& line : box.lines) {
    console.PlaceCursor(box.column, line.row);
    console.SetBackground(box.background);
    console.SetColour(box.foreground);
    console.WriteLine(line.text);
  }
  console.PlaceCursor(1, 24);
  if (!console.on_terminal()) {
    // Nobody sees the screen (a run under cron, a terminal too small for
    // it): standard error shows the box instead, with the empty rows inside
    // the box kept.
    int previous = box.lines.empty() ? 0 : box.lines.front().row;
    for (const ErrorBoxLine& line : box.lines) {
      // In kNoCommandLine row 11 is followed by row 13, so `gap` takes the value 12 once and one
      // empty line goes out; rows that follow directly give none. As `previous` starts at the
      // first line's own row, no empty line comes before the text.
      for (int gap = previous + 1; gap < line.row; ++gap) console.ReportLine("");
      console.ReportLine(line.text);
      previous = line.row;
    }
  }
  if (box.sound != nullptr) console.Play(*box.sound);
  throw ProgramExit(box.exit_code, std::move(detail));
}

}  // namespace vestran

/*
 * Holds the expected pictures of the status screen: a logo header, the job list with an empty
 * message pane, and seven variants that each show one error message. StatusPicture copies the six
 * rows of HeaderPicture and appends nineteen; each box function replaces rows 9 to 18 of that
 * through WithRows and pairs the result with the message as plain lines. All are built on first
 * use and kept in function-local statics. A change to the rows around the job list therefore
 * reaches every variant, while a change to rows 9 to 18 has to be repeated in each box.
 */
#include "tests/testing/status_screen_pictures.h"

namespace vestran::testing {

// Gives the top six rows: three of logo, a rule, the title line and a second rule. It is not a
// whole screen, so ScreenShows would refuse it for having 6 rows and not 25; StatusPicture adds
// the others. Text rows come first and colour rows second, and row n of one belongs to row n of
// the other. Both lists have the same type, so the compiler accepts them swapped, and the mistake
// comes out only when ReadRow counts the colour letters.
const ScreenPicture& HeaderPicture() {
  // The colours follow bands of columns, not the strokes of the glyphs, and a blank cell has its
  // own letter too. In the first logo row columns 6 to 9 are 7 although only column 6 holds a
  // stroke, and in the title line the change from 8 to 7 falls inside the word "Vestran".
  // ScreenShows compares the attributes of blanks as well, so these letters cannot be tidied to
  // fit the shapes.
  static const ScreenPicture header = {
      {
          "     ║     ║   ╔══════   ╔══════   ═══╦═══   ╔═════╗   ╔═════╗   ╔══╗  ║        ",
          "     ╚╗   ╔╝   ╠═════    ╚═════╗      ║      ╠═══╦═╝   ╠═════╣   ║  ╚╗ ║        ",
          "      ╚═══╝    ╚══════   ══════╝      ╩      ╩   ╚══   ╩     ╩   ╩   ╚═╝        ",
          "────────────────────────────────────────────────────────────────────────────────",
          "                 Vestran - Unique Bulletin Generation Program -                 ",
          "────────────────────────────────────────────────────────────────────────────────",
      },
      {
          "FFFFF7777FFFFFF7777FFFFFF7777FFFFFF7777FFFFFF7777FFFFFF7777FFFFFF7777FFFFFFFFFFF",
          "FFFFF3333BBBFFF3333BBBFFF3333BBBFFF3333BBBFFF3333BBBFFF3333BBBFFF3333BBBFFFFFFFF",
          "FFFFF1111999FFF1111999FFF1111999FFF1111999FFF1111999FFF1111999FFF1111999FFFFFFFF",
          "8888888888888888888888877777777777777777777777777777777FFFFFFFFFFFFFFFFFFFFFFFFF",
          "FFFFFFFFFFFFFFFFF888888777777777777777777777777777777777FFFFFFFFFFFFFFFFFFFFFFFF",
          "8888888888888888888888877777777777777777777777777777777FFFFFFFFFFFFFFFFFFFFFFFFF",
      }};
  return header;
}

// Gives the whole 25-row screen with no job ticked and no message shown. The jobs stand in rows 9
// to 17 with their labels from column 14 on; the cell for the tick is column 11, between the
// brackets in columns 10 and 12. For example, WithCell(11, 13, "■", 'g') on this picture gives the
// screen with RANDOM QUOTE done, as that is the fifth job and the first is in row 9.
const ScreenPicture& StatusPicture() {
  // The lambda runs once, during the first call: the picture takes several statements to put
  // together but is const afterwards.
  static const ScreenPicture status = [] {
    // A copy, so that the rows appended below do not also grow the shared header.
    ScreenPicture picture = HeaderPicture();
    // These are screen rows 7 to 25. The left pane takes columns 2 to 33, the divider column 34,
    // the message pane columns 35 to 78 and the right border column 79. Column 80 lies outside the
    // frame, yet each string must still hold a blank for it: 1 + 32 + 1 + 44 + 1 + 1 makes 80
    // glyphs. The borders are F like the empty cells, so only the headings, brackets and job
    // labels have other letters.
    const ScreenPicture rows = {
        {
            "         STATUS OF BULLETINS                  ERROR MESSAGES                    ",
            "┌────────────────────────────────┬────────────────────────────────────────────┐ ",
            "│        [ ] LAST FEW CALLERS    │                                            │ ",
            "│        [ ] INBOUND/OUTBOUND    │                                            │ ",
            "│        [ ] SYSTEM STATISTICS   │                                            │ ",
            "│        [ ] USERS BIRTHDAYS     │                                            │ ",
            "│        [ ] RANDOM QUOTE        │                                            │ ",
            "│        [ ] RANDOM BONUS        │                                            │ ",
            "│        [ ] PLEVORIN            │                                            │ ",
            "│        [ ] ACCOUNT INFO        │                                            │ ",
            "│        [ ] NIGHTLY BACKUP      │                                            │ ",
            "│                                │                                            │ ",
            "└────────────────────────────────┴────────────────────────────────────────────┘ ",
            "                                                                                ",
            "                                                                                ",
            "                                                                                ",
            "                                                                                ",
            "                                                                                ",
            "                                                                                ",
        },
        {
            "FFFFFFFFF9999999999999999999FFFFFFFFFFFFFFFFFFDDDDDDDDDDDDDDFFFFFFFFFFFFFFFFFFFF",
            "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
            "FFFFFFFFFBBBFCCCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
            "FFFFFFFFFBBBFCCCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
            "FFFFFFFFFBBBFCCCCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
            "FFFFFFFFFBBBFCCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
            "FFFFFFFFFBBBFCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
            "FFFFFFFFFBBBFCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
            "FFFFFFFFFBBBFCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
            "FFFFFFFFFBBBFCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
            "FFFFFFFFFBBBFCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
            "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
            "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
            "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
            "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
            "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
            "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
            "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
            "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
        }};
    // Text and colours both grow by 19 rows, and 6 + 19 = 25 is the count ScreenShows checks
    // before it looks at a cell. The header must come first: entry 6 of either list is then screen
    // row 7, and the box pictures rely on the first job being in row 9.
    picture.text.insert(picture.text.end(), rows.text.begin(), rows.text.end());
    picture.colours.insert(picture.colours.end(), rows.colours.begin(), rows.colours.end());
    return picture;
  }();
  // The reference stays valid until the statics are destroyed at program exit. Callers that want a
  // variant use WithRows or WithCell, which return changed copies and leave this picture as it is.
  return status;
}

// No Renegade.dat.
const BoxPicture& RenegadeDatBox() {
  // WithRows counts from 1, so 9 is the LAST FEW CALLERS row, and the ten rows given reach row 18,
  // the last one inside the frame. Each replaces all 80 cells, which is why the job list and the
  // borders are written out again beside the message. The text starts in column 36, one blank
  // after the divider, and line n stands in row 8 + n; here four lines fill rows 9 to 12. The
  // colour rows equal those of StatusPicture, since the message is F like the empty pane.
  static const BoxPicture box = {
      StatusPicture().WithRows(
          9,
          {{
               "│        [ ] LAST FEW CALLERS    │ Renegade.dat file is missing               │ ",
               "│        [ ] INBOUND/OUTBOUND    │ are you sure you specified the             │ ",
               "│        [ ] SYSTEM STATISTICS   │ proper path to where its                   │ ",
               "│        [ ] USERS BIRTHDAYS     │ located?.                                  │ ",
               "│        [ ] RANDOM QUOTE        │                                            │ ",
               "│        [ ] RANDOM BONUS        │                                            │ ",
               "│        [ ] PLEVORIN            │                                            │ ",
               "│        [ ] ACCOUNT INFO        │                                            │ ",
               "│        [ ] NIGHTLY BACKUP      │                                            │ ",
               "│                                │                                            │ ",
           },
           {
               "FFFFFFFFFBBBFCCCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
           }}),
      "Renegade.dat file is missing\n"
      "are you sure you specified the \n"
      "proper path to where its\n"
      "located?.                \n"};
  // The blanks that end the second and fourth lines of the string cannot be seen in the picture,
  // where the cells after the text are F blanks anyway. Only the string records them.
  return box;
}

// Too few arguments: an empty row 12 inside the box.
const BoxPicture& CommandLineBox() {
  static const BoxPicture box = {
      StatusPicture().WithRows(
          9,
          {{
               "│        [ ] LAST FEW CALLERS    │ Command line Error                         │ ",
               "│        [ ] INBOUND/OUTBOUND    │ You must specify a command line            │ ",
               "│        [ ] SYSTEM STATISTICS   │ for this program to work                   │ ",
               "│        [ ] USERS BIRTHDAYS     │                                            │ ",
               "│        [ ] RANDOM QUOTE        │ Incase of difficulty check                 │ ",
               "│        [ ] RANDOM BONUS        │ VESTRAN.DOC for details on the             │ ",
               "│        [ ] PLEVORIN            │ command line.                              │ ",
               "│        [ ] ACCOUNT INFO        │                                            │ ",
               "│        [ ] NIGHTLY BACKUP      │                                            │ ",
               "│                                │                                            │ ",
           },
           {
               "FFFFFFFFFBBBFCCCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
           }}),
      "Command line Error\n"
      "You must specify a command line\n"
      "for this program to work\n"
      "\n"
      "Incase of difficulty check\n"
      "VESTRAN.DOC for details on the\n"
      "command line.\n"};
  // Should the row counts handed to WithRows disagree, the failure is recorded in whichever test
  // calls the box function first; later calls get the finished box without a new report. The same
  // goes for the other boxes.
  return box;
}

// No VESTRAN.TPL.
const BoxPicture& TemplateBox() {
  // Five lines fill rows 9 to 13, so the last one stands beside RANDOM QUOTE. The second line of
  // the string ends in a blank that the picture cannot show. Row 9 is the same as in QuoteFileBox,
  // cell for cell, so the two screens first differ in row 10.
  static const BoxPicture box = {
      StatusPicture().WithRows(
          9,
          {{
               "│        [ ] LAST FEW CALLERS    │ FILE MISSING ERROR                         │ ",
               "│        [ ] INBOUND/OUTBOUND    │ VESTRAN.TPL missing                        │ ",
               "│        [ ] SYSTEM STATISTICS   │ please make sure this file                 │ ",
               "│        [ ] USERS BIRTHDAYS     │ is in the same directory as                │ ",
               "│        [ ] RANDOM QUOTE        │ VESTRAN.EXE is in                          │ ",
               "│        [ ] RANDOM BONUS        │                                            │ ",
               "│        [ ] PLEVORIN            │                                            │ ",
               "│        [ ] ACCOUNT INFO        │                                            │ ",
               "│        [ ] NIGHTLY BACKUP      │                                            │ ",
               "│                                │                                            │ ",
           },
           {
               "FFFFFFFFFBBBFCCCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
           }}),
      "FILE MISSING ERROR\n"
      "VESTRAN.TPL missing \n"
      "please make sure this file\n"
      "is in the same directory as\n"
      "VESTRAN.EXE is in\n"};
  return box;
}

// No network list for the FrontDoor job.
const BoxPicture& FrontDoorSettingsBox() {
  // Three lines fill rows 9 to 11. The third has 40 glyphs, more than any other message line in
  // the right-hand pane: from column 36 it ends in column 75 and leaves three blanks before the
  // border. A longer wording has to fit the 43 cells up to column 78 if the border is to stay in
  // column 79.
  static const BoxPicture box = {
      StatusPicture().WithRows(
          9,
          {{
               "│        [ ] LAST FEW CALLERS    │ SETUP ERROR                                │ ",
               "│        [ ] INBOUND/OUTBOUND    │ Pleae run the setup program to             │ ",
               "│        [ ] SYSTEM STATISTICS   │ setup this function *FD IN/OUTBOUND MAIL   │ ",
               "│        [ ] USERS BIRTHDAYS     │                                            │ ",
               "│        [ ] RANDOM QUOTE        │                                            │ ",
               "│        [ ] RANDOM BONUS        │                                            │ ",
               "│        [ ] PLEVORIN            │                                            │ ",
               "│        [ ] ACCOUNT INFO        │                                            │ ",
               "│        [ ] NIGHTLY BACKUP      │                                            │ ",
               "│                                │                                            │ ",
           },
           {
               "FFFFFFFFFBBBFCCCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
           }}),
      "SETUP ERROR\n"
      "Pleae run the setup program to\n"
      "setup this function *FD IN/OUTBOUND MAIL\n"};
  return box;
}

// No award settings for the bonus job.
const BoxPicture& BonusSettingsBox() {
  // Three lines again fill rows 9 to 11. Row 9 is the same as in FrontDoorSettingsBox, so only
  // rows 10 and 11 tell the two screens apart. The first line of this string ends in blanks and
  // that of the other box does not, so the strings differ in their first line although the cells
  // do not.
  static const BoxPicture box = {
      StatusPicture().WithRows(
          9,
          {{
               "│        [ ] LAST FEW CALLERS    │ SETUP ERROR                                │ ",
               "│        [ ] INBOUND/OUTBOUND    │ Please Run the setup program to            │ ",
               "│        [ ] SYSTEM STATISTICS   │ setup this function *RANDOM BONUS*         │ ",
               "│        [ ] USERS BIRTHDAYS     │                                            │ ",
               "│        [ ] RANDOM QUOTE        │                                            │ ",
               "│        [ ] RANDOM BONUS        │                                            │ ",
               "│        [ ] PLEVORIN            │                                            │ ",
               "│        [ ] ACCOUNT INFO        │                                            │ ",
               "│        [ ] NIGHTLY BACKUP      │                                            │ ",
               "│                                │                                            │ ",
           },
           {
               "FFFFFFFFFBBBFCCCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
           }}),
      "SETUP ERROR       \n"
      "Please Run the setup program to\n"
      "setup this function *RANDOM BONUS*\n"};
  return box;
}

// No thought file for the quote job.
const BoxPicture& QuoteFileBox() {
  // Four lines fill rows 9 to 12, and rows 13 to 18 repeat StatusPicture unchanged. The job
  // concerned is in row 13, but the message starts at the top of the pane all the same and not
  // beside its job. The blanks that end the last line of the string cannot be told from the empty
  // cells after it in row 12.
  static const BoxPicture box = {
      StatusPicture().WithRows(
          9,
          {{
               "│        [ ] LAST FEW CALLERS    │ FILE MISSING ERROR                         │ ",
               "│        [ ] INBOUND/OUTBOUND    │ please make sure the VESTRAN.DAT           │ ",
               "│        [ ] SYSTEM STATISTICS   │ file is in the same directory              │ ",
               "│        [ ] USERS BIRTHDAYS     │ as your VESTRAN program                    │ ",
               "│        [ ] RANDOM QUOTE        │                                            │ ",
               "│        [ ] RANDOM BONUS        │                                            │ ",
               "│        [ ] PLEVORIN            │                                            │ ",
               "│        [ ] ACCOUNT INFO        │                                            │ ",
               "│        [ ] NIGHTLY BACKUP      │                                            │ ",
               "│                                │                                            │ ",
           },
           {
               "FFFFFFFFFBBBFCCCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
           }}),
      "FILE MISSING ERROR\n"
      "please make sure the VESTRAN.DAT\n"
      "file is in the same directory\n"
      "as your VESTRAN program   \n"};
  return box;
}

// No rank table for the ranking job: white on red (w), from column 6 over
// the job list, where "ACCOUNT INFO" shows through after the last line.
const BoxPicture& RankingSettingsBox() {
  // The message starts in row 13, so here line n stands in row 12 + n, and the right-hand pane
  // stays empty. Its four lines of 24, 21, 22 and 13 glyphs cover the brackets of the jobs from
  // RANDOM QUOTE to ACCOUNT INFO. The last line ends in column 18, while the label ACCOUNT INFO
  // runs from column 14 to 25, so columns 19 to 25 keep "NT INFO" and its seven C letters.
  static const BoxPicture box = {
      StatusPicture().WithRows(
          9,
          {{
               "│        [ ] LAST FEW CALLERS    │                                            │ ",
               "│        [ ] INBOUND/OUTBOUND    │                                            │ ",
               "│        [ ] SYSTEM STATISTICS   │                                            │ ",
               "│        [ ] USERS BIRTHDAYS     │                                            │ ",
               "│    Error 105 - Program File    │                                            │ ",
               "│    Error, Please run the       │                                            │ ",
               "│    setup program to setup      │                                            │ ",
               "│    the Plevorin.NT INFO        │                                            │ ",
               "│        [ ] NIGHTLY BACKUP      │                                            │ ",
               "│                                │                                            │ ",
           },
           {
               "FFFFFFFFFBBBFCCCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFwwwwwwwwwwwwwwwwwwwwwwwwFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFwwwwwwwwwwwwwwwwwwwwwFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFwwwwwwwwwwwwwwwwwwwwwwFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFwwwwwwwwwwwwwCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFBBBFCCCCCCCCCCCCCCFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
           }}),
      "Error 105 - Program File\n"
      "Error, Please run the\n"
      "setup program to setup\n"
      "the Plevorin.\n"};
  // The string stops after the 13 glyphs of the last line, because the "NT INFO" next to them in
  // row 16 belongs to the screen beneath and not to the message. Blanks between the words are w
  // like the letters, whereas the cells after each line keep the colours of StatusPicture.
  return box;
}

}  // namespace vestran::testing

// The screens of VESTRAN that several tests compare with, written out once
// as the sysop sees them (screen_picture.h): the header that both programs
// share, the status screen, and the status screen with each error box.
//
// The error boxes' texts stand here and nowhere else in the unit tests:
// a test names the box it expects by its picture.
#ifndef VESTRAN_TESTS_TESTING_STATUS_SCREEN_PICTURES_H_
#define VESTRAN_TESTS_TESTING_STATUS_SCREEN_PICTURES_H_

#include <string>

#include "tests/testing/screen_picture.h"

namespace vestran::testing {

// Rows 1 to 6 of every screen of both programs: the banner, the rules and
// the title.
const ScreenPicture& HeaderPicture();

// The whole status screen as start-up shows it: no tick, an empty panel.
const ScreenPicture& StatusPicture();

// An error box as it ends a run: the fresh status screen (no tick) with the
// box's lines over it, and what standard error shows under cron instead
// (the same lines, an empty line for each empty row inside the box).
struct BoxPicture {
  ScreenPicture screen;
  std::string mail;
};

const BoxPicture& RenegadeDatBox();        // no Renegade.dat, with either sound
const BoxPicture& CommandLineBox();        // too few arguments
const BoxPicture& TemplateBox();           // no VESTRAN.TPL
const BoxPicture& FrontDoorSettingsBox();  // the FrontDoor job without its network list
const BoxPicture& BonusSettingsBox();      // the bonus job without its award settings
const BoxPicture& QuoteFileBox();          // the quote job without its thoughts
const BoxPicture& RankingSettingsBox();    // the ranking job without its table

}  // namespace vestran::testing

#endif  // VESTRAN_TESTS_TESTING_STATUS_SCREEN_PICTURES_H_

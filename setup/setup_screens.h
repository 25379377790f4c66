// The four screens of the setup program: the menu and the screens of its
// three editors.  Each shares rows 1-6 with VESTRAN's status screen, has
// "Setup Program v2.0" on row 7 and draws its entry fields as yellow dots
// between brackets; the editors place the cursor on those fields (the
// cells are listed with each editor).
#ifndef VESTRAN_SETUP_SETUP_SCREENS_H_
#define VESTRAN_SETUP_SETUP_SCREENS_H_

#include "console/screen.h"

namespace vestran {

const ScreenImage& MenuScreen();
const ScreenImage& RankScreen();
const ScreenImage& BonusScreen();
const ScreenImage& NetListScreen();

}  // namespace vestran

#endif  // VESTRAN_SETUP_SETUP_SCREENS_H_

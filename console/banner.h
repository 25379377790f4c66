// The header that every screen image of both programs shares: rows 1-3 the
// product name in box-drawing characters, rows 4 and 6 a shaded rule, row 5
// the title.
#ifndef VESTRAN_CONSOLE_BANNER_H_
#define VESTRAN_CONSOLE_BANNER_H_

#include <string>

#include "console/screen.h"

namespace vestran {

// An image of blanks in the given attribute.
ScreenImage BlankImage(uint8_t attribute);

// Writes a text into an image from (column, row) on, in one attribute.
void PutText(ScreenImage& image, int column, int row, const std::string& text, uint8_t attribute);

// Draws rows 1 to 6 of the shared header.
void DrawBanner(ScreenImage& image);

}  // namespace vestran

#endif  // VESTRAN_CONSOLE_BANNER_H_

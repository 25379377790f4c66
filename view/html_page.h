// A bulletin as one self-contained web page.
//
// Each screen (what stands between two clears) is a block of 80-column
// text in the PC's sixteen colours, blinking where the attribute says so,
// with every pause shown as a mark in it.  The page needs nothing outside
// itself: no fonts, styles or scripts are fetched.
#ifndef VESTRAN_VIEW_HTML_PAGE_H_
#define VESTRAN_VIEW_HTML_PAGE_H_

#include <string>
#include <vector>

#include "view/bulletin_view.h"

namespace vestran {

// The page's geometry in CSS pixels: each screen is a block of
// 80 x kHtmlCellWidth pixels by kHtmlRowHeight per row, the first one
// kHtmlPageMargin from the page's top left corner, each next one
// kHtmlScreenGap below the one before.
inline constexpr int kHtmlCellWidth = 10;
inline constexpr int kHtmlRowHeight = 20;
inline constexpr int kHtmlPageMargin = 16;
inline constexpr int kHtmlScreenGap = 24;

// The colour a palette number (0-15) is drawn in, as "#RRGGBB".
const char* HtmlColour(int palette_number);

// The page of the lines; `title` is UTF-8 text (it is escaped).  A screen
// that holds neither a row nor a pause (a clear right after another, or at
// the start) makes no block.
std::string RenderViewHtml(const std::vector<ViewEvent>& events, const std::string& title);

}  // namespace vestran

#endif  // VESTRAN_VIEW_HTML_PAGE_H_

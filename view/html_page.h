// Bulletins as one self-contained web page.
//
// The page starts with a heading: the BBS's name in its colours, when and
// a list of the bulletins with a link to each.  Then each bulletin under
// its name: each screen (what stands between two clears) a block of
// 80-column text in the PC's sixteen colours, blinking where the attribute
// says so, with every pause shown as a mark in it.  The page needs nothing
// outside itself: no fonts, styles or scripts are fetched, and it holds no
// script.  It is written a piece at a time, so its length costs no memory.
#ifndef VESTRAN_VIEW_HTML_PAGE_H_
#define VESTRAN_VIEW_HTML_PAGE_H_

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "view/bulletin_view.h"

namespace vestran {

// The page's geometry in CSS pixels in a window of at least
// 80 x kHtmlCellWidth + 2 x kHtmlPageMargin pixels: each screen is a block
// of 80 x kHtmlCellWidth pixels by kHtmlRowHeight per row, kHtmlPageMargin
// from the page's left edge, kHtmlScreenGap above what follows it.  In a
// narrower window every size but the margin shrinks by one factor, so that
// a screen is as wide as the window less its margins.
inline constexpr int kHtmlCellWidth = 10;
inline constexpr int kHtmlRowHeight = 20;
inline constexpr int kHtmlPageMargin = 16;
inline constexpr int kHtmlScreenGap = 24;
// The heights, in rows, of the parts of the page around the screens: the
// BBS's name, the line of when the page was made, each entry of the list
// of bulletins (the heading then ends with a kHtmlScreenGap), each
// bulletin's name above its screens, and the note that stands for a
// screen left out (a kHtmlScreenGap below it).
inline constexpr int kHtmlNameRows = 2;
inline constexpr int kHtmlMadeRows = 1;
inline constexpr int kHtmlListEntryRows = 1;
inline constexpr int kHtmlBulletinNameRows = 2;
inline constexpr int kHtmlNoteRows = 2;

// The colour a palette number (0-15) is drawn in, as "#RRGGBB".
const char* HtmlColour(int palette_number);

// What the heading says.
struct PageHeading {
  // The BBS's name as Renegade.dat holds it (code page 437, with its pipe
  // codes); empty when no BBS was named.
  std::string bbs_name;
  // When the page was made, as MadeText writes it.
  std::string made;
  // The name of each bulletin (code page 437), in the page's order.
  std::vector<std::string> names;
};

// The page's title, UTF-8 and not yet escaped: "NAME: BULLETIN" for one
// bulletin, "NAME: bulletins" for several, without "NAME: " when no BBS is
// named; the pipe codes taken out of the name.
std::string PageTitle(const PageHeading& heading);

// The time `seconds` after the epoch, in local time with its offset from
// UTC: "1994-08-14 03:00:00 +0200".
std::string MadeText(long long seconds);

// The name a bulletin goes under: the last component of `path` (a Linux
// path or a DOS name) without its extension, its letters a to z in
// capitals, as DOS names it.  Code page 437 bytes stay as they are.
std::string BulletinName(const std::string& path);

// Where the page goes, a piece at a time.
class PageOutput {
 public:
  virtual ~PageOutput() = default;
  virtual void Write(std::string_view bytes) = 0;
};

// The page, written to `out` as it is made, in pieces of up to 64 KiB.
class HtmlPage {
 public:
  // Writes the page's head and heading.
  HtmlPage(PageOutput& out, const PageHeading& heading);
  HtmlPage(const HtmlPage&) = delete;
  HtmlPage& operator=(const HtmlPage&) = delete;

  // The bulletins, each between BeginBulletin and EndBulletin, in the order
  // of the heading's names.
  void BeginBulletin();
  void Show(const ViewEvent& event);
  // Stands for a screen that is left out: a note that the BBS shows it to
  // each caller with their own details.
  void LeftOut();
  void EndBulletin();
  // The end of the page; the rest of it goes out.
  void Finish();

 private:
  void Line(const std::string& cells);
  void Pause();
  void OpenScreen();
  void CloseScreen();
  void CloseRun(std::string& run, int pen);
  void Flush(bool always);

  PageOutput& out_;
  std::vector<std::string> names_;
  size_t bulletin_ = 0;
  bool screen_open_ = false;
  std::string buffer_;
};

// A file's bytes, read from its start.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `n` bytes; 0 at the end.
  virtual size_t Read(char* buf, size_t n) = 0;
};

// Writes the bulletin that `text` reads into `page` (between its
// BeginBulletin and EndBulletin).  With `caller`, its codes are filled.
// Without, a screen that holds a code the BBS fills for each caller is left
// out: `scout`, a second reading of the same file, runs ahead of `text` to
// the end of each screen to tell.  Both are read in blocks.
void WriteBulletin(HtmlPage& page, ByteSource& text, ByteSource& scout,
                   const CallerDetails* caller);

// The page of the lines of one bulletin (or dump) in memory, under
// `heading` (whose names hold one): what the tests and the fuzz target
// look at.  No screen is left out.
std::string RenderViewHtml(const std::vector<ViewEvent>& events, const PageHeading& heading);

}  // namespace vestran

#endif  // VESTRAN_VIEW_HTML_PAGE_H_

// vestran-view --html as a browser shows it: the page is loaded in headless
// Chromium, and the colours of chosen blank cells of its screenshot are
// checked against the palette.  Glyph pixels are never looked at: text is
// anti-aliased, and blinking text comes and goes.  The page gives every
// cell a fixed size in CSS pixels (view/html_page.h), so a cell's place in
// the picture follows from its screen, row and column.
//
// Chromium is Debian's chromium package (scripts/install-deps --tests installs it);
// where no chromium program can be found the tests skip, and anything else
// that keeps the screenshot from being made is a failure.  It runs without
// network, with an empty profile and a home folder of its own in the tree,
// and is killed if it does not finish in time.
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/e2e_harness.h"
#include "view/html_page.h"

extern char** environ;

namespace vestran::e2e {
namespace {

// The CGA palette, written out: the page must draw exactly these.
constexpr const char* kPalette[16] = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
};
constexpr char kBlack[] = "#000000";  // the page's black: a screen's cells without text
constexpr char kBody[] = "#202020";   // the page around the screens

constexpr std::chrono::seconds kChromiumTimeLimit{90};

// The chromium program on PATH (Debian's package puts it in /usr/bin), or "".
std::string FindChromium() {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr && *path != '\0' ? path : "/usr/bin:/bin";
  for (const char* name : {"chromium", "chromium-browser"}) {
    size_t from = 0;
    for (;;) {
      const size_t colon = dirs.find(':', from);
      const std::string dir = dirs.substr(from, colon - from);
      const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
      struct stat st;
      if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          ::access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
      if (colon == std::string::npos) break;
      from = colon + 1;
    }
  }
  return "";
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A file: URL of an absolute path, its bytes outside [A-Za-z0-9/._-] escaped.
std::string FileUrl(const std::string& path) {
  std::string url = "file://";
  for (unsigned char c : path) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
        c == '.' || c == '_' || c == '-') {
      url += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      url += escaped;
    }
  }
  return url;
}

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows top first

  // The pixel's colour as "#RRGGBB", or "outside" past the picture's edge.
  std::string Colour(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return "outside";
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 3;
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", rgb[at], rgb[at + 1], rgb[at + 2]);
    return text;
  }
};

// Reads a PNG file with libpng's simplified interface, as 8-bit RGB.
std::optional<Picture> ReadPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << "cannot read the screenshot " << path << ": " << image.message;
    return std::nullopt;
  }
  image.format = PNG_FORMAT_RGB;
  Picture picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
    ADD_FAILURE() << "cannot decode the screenshot " << path << ": " << image.message;
    png_image_free(&image);
    return std::nullopt;
  }
  return picture;
}

// Loads the page in headless Chromium with a window of `width` x `height`
// CSS pixels (at one device pixel each) and reads back its screenshot.
// Every way this fails is a test failure, with Chromium's own output.
std::optional<Picture> Screenshot(const Tree& tree, const std::string& chromium,
                                  const std::string& page, int width, int height) {
  const std::string base = tree.root() + "/chromium";
  const std::string home = base + "/home", profile = base + "/profile";
  const std::string shot = base + "/shot.png", log = base + "/chromium.log";
  std::filesystem::create_directories(home);
  std::filesystem::create_directories(profile);

  std::vector<std::string> args = {
      chromium,
      "--headless",
      "--disable-gpu",
      "--disable-background-networking",
      "--no-first-run",
      "--user-data-dir=" + profile,
      "--disable-extensions",
      "--disable-component-update",
      "--disable-default-apps",
      "--disable-sync",
      "--disable-breakpad",
      "--no-default-browser-check",
      "--no-pings",
      "--mute-audio",
      "--disable-dev-shm-usage",
      "--hide-scrollbars",
      "--force-device-scale-factor=1",
      "--force-color-profile=srgb",
      "--window-size=" + std::to_string(width) + "," + std::to_string(height),
      "--screenshot=" + shot,
  };
  // Chromium's sandbox refuses to start as root; as anyone else it stays on.
  if (::geteuid() == 0) args.push_back("--no-sandbox");
  args.push_back(FileUrl(page));

  std::map<std::string, std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const size_t eq = entry.find('=');
    if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  // Nothing of the account's own: caches and settings go into the tree.
  vars["HOME"] = home;
  vars["XDG_CONFIG_HOME"] = home + "/.config";
  vars["XDG_CACHE_HOME"] = home + "/.cache";
  vars["XDG_DATA_HOME"] = home + "/.local/share";
  std::vector<std::string> env;
  for (const auto& [key, value] : vars) env.push_back(key + "=" + value);
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork failed";
    return std::nullopt;
  }
  if (pid == 0) {
    // A group of its own, so that a hanging Chromium goes with all its helpers.
    ::setpgid(0, 0);
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::setpgid(pid, pid);
  const auto deadline = std::chrono::steady_clock::now() + kChromiumTimeLimit;
  int wstatus = 0;
  bool finished = false;
  while (!finished) {
    const pid_t got = ::waitpid(pid, &wstatus, WNOHANG);
    if (got == pid) {
      finished = true;
    } else if (std::chrono::steady_clock::now() > deadline) {
      break;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  // Whatever of its group is left (or all of it, if it hangs).
  ::kill(-pid, SIGKILL);
  if (!finished) ::waitpid(pid, &wstatus, 0);
  const std::string output = ReadWhole(log);
  if (!finished) {
    ADD_FAILURE() << chromium << " did not finish in " << kChromiumTimeLimit.count()
                  << " s and was killed; its output:\n"
                  << output;
    return std::nullopt;
  }
  if (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0) {
    ADD_FAILURE() << chromium << " failed (wait status " << wstatus << "); its output:\n" << output;
    return std::nullopt;
  }
  if (!std::filesystem::exists(shot)) {
    ADD_FAILURE() << chromium << " wrote no screenshot; its output:\n" << output;
    return std::nullopt;
  }
  std::optional<Picture> picture = ReadPng(shot);
  if (picture && (picture->width != width || picture->height != height)) {
    ADD_FAILURE() << "the screenshot is " << picture->width << "x" << picture->height
                  << ", the window " << width << "x" << height;
    return std::nullopt;
  }
  return picture;
}

// The rows of each screen block of a page, as text (the markup taken out;
// an escape counts as the one character it stands for).
std::vector<std::vector<std::string>> ScreensOfPage(const std::string& page) {
  std::vector<std::vector<std::string>> screens;
  const std::string open = "<pre class=\"screen\">", close = "</pre>";
  for (size_t at = page.find(open); at != std::string::npos; at = page.find(open, at)) {
    at += open.size();
    // As a browser does: a line end right after <pre> is dropped.
    if (at < page.size() && page[at] == '\n') ++at;
    const size_t end = page.find(close, at);
    if (end == std::string::npos) break;
    std::vector<std::string> rows(1);
    for (size_t i = at; i < end; ++i) {
      if (page[i] == '<') {
        i = page.find('>', i);
      } else if (page[i] == '&') {
        i = page.find(';', i);
        rows.back() += '?';
      } else if (page[i] == '\n') {
        rows.emplace_back();
      } else {
        rows.back() += page[i];
      }
    }
    rows.pop_back();  // after the last row's end
    screens.push_back(rows);
    at = end;
  }
  return screens;
}

// How many characters a UTF-8 text holds.
size_t Characters(const std::string& utf8) {
  size_t count = 0;
  for (unsigned char c : utf8) count += (c & 0xC0) != 0x80;
  return count;
}

// Where the parts of a page stand in a window `width` pixels wide: the
// heading, then each bulletin's name, its screens and its notes, every
// height a number of cells (view/html_page.h).  In a window narrower than
// a screen and its margins the cell is what is left of the width, an 80th.
struct Layout {
  double cell = kHtmlCellWidth;
  std::vector<double> tops;  // of each screen block
  std::vector<size_t> rows;  // of each screen block
  int width = 0;
  int height = 0;

  Layout(const std::string& page, int window_width) : width(window_width) {
    cell =
        std::min<double>(kHtmlCellWidth, (window_width - 2.0 * kHtmlPageMargin) / kScreenColumns);
    const double row = cell * kHtmlRowHeight / kHtmlCellWidth;
    const double gap = cell * kHtmlScreenGap / kHtmlCellWidth;
    size_t bulletins = 0;
    for (size_t at = page.find("<li>"); at != std::string::npos; at = page.find("<li>", at + 1)) {
      ++bulletins;
    }
    double y = kHtmlPageMargin +
               (kHtmlNameRows + kHtmlMadeRows + kHtmlListEntryRows * bulletins) * row + gap;
    const auto screens = ScreensOfPage(page);
    size_t screen = 0;
    // The parts in the order they stand.
    for (size_t at = page.find("</header>"); at != std::string::npos;) {
      const size_t section = page.find("<section ", at);
      const size_t block = page.find("<pre class=\"screen\">", at);
      const size_t note = page.find("<p class=\"note\">", at);
      const size_t next = std::min({section, block, note});
      if (next == std::string::npos) break;
      if (next == section) {
        y += kHtmlBulletinNameRows * row;
      } else if (next == note) {
        y += kHtmlNoteRows * row + gap;
      } else {
        tops.push_back(y);
        rows.push_back(screens.at(screen).size());
        y += static_cast<double>(rows.back()) * row + gap;
        ++screen;
      }
      at = next + 1;
    }
    height = static_cast<int>(y - gap + kHtmlPageMargin + 0.5);
  }
  double Row() const { return cell * kHtmlRowHeight / kHtmlCellWidth; }
  // The middle of a cell: the pixel farthest from any neighbour's glyph.
  int X(int column) const { return static_cast<int>(kHtmlPageMargin + (column + 0.5) * cell); }
  int Y(size_t screen, int row) const {
    return static_cast<int>(tops.at(screen) + (row + 0.5) * Row());
  }
  // The last pixel column of a screen, and just past its right edge.
  int LastPixelOfScreen() const {
    return static_cast<int>(kHtmlPageMargin + kScreenColumns * cell - 0.5);
  }
  int RightOfScreen() const {
    return static_cast<int>(kHtmlPageMargin + kScreenColumns * cell + 4);
  }
  // Halfway down the gap below a screen.
  int BelowScreen(size_t screen) const {
    return static_cast<int>(tops.at(screen) + static_cast<double>(rows.at(screen)) * Row() +
                            cell * kHtmlScreenGap / kHtmlCellWidth / 2);
  }
};

// The width of the window that shows a screen at its full size.
constexpr int kFullWidth = 2 * kHtmlPageMargin + kScreenColumns * kHtmlCellWidth;

std::string PagePath(const Tree& tree) { return tree.work() + "/page.html"; }

// Writes the page of vestran-view --html ARGS into the work folder.
void WritePage(Tree& tree, const std::vector<std::string>& args) {
  std::vector<std::string> view_args = {"--html"};
  view_args.insert(view_args.end(), args.begin(), args.end());
  const RunResult view = tree.Run(VESTRAN_VIEW_BIN, view_args, {{"SOURCE_DATE_EPOCH", "0"}});
  ASSERT_EQ(view.status, 0) << view.err;
  ASSERT_EQ(view.err, "");
  tree.Write("page.html", view.out);
}

#define SKIP_WITHOUT_CHROMIUM(chromium)                                         \
  if ((chromium).empty())                                                       \
  GTEST_SKIP()                                                                  \
      << "no chromium program on PATH: install Debian's chromium package (and " \
         "fonts-dejavu-core) with ./scripts/install-deps --tests to run the browser tests"

// Checks the blank cells of every screen of the page: a row shorter than
// the screen leaves its last cell black, the blank after a pause mark's
// "───" is black, the page's grey is right after the 80th column, which is
// inside the window, and below each screen.  The demo's bulletins set no
// background, so every blank cell is the page's black.
void CheckBlankCells(const std::string& page, const Layout& layout, const Picture& picture) {
  const auto screens = ScreensOfPage(page);
  ASSERT_EQ(screens.size(), layout.tops.size());
  ASSERT_LT(layout.RightOfScreen(), layout.width) << "the screens do not fit the window";
  EXPECT_EQ(picture.Colour(kHtmlPageMargin / 2, kHtmlPageMargin / 2), kBody);
  for (size_t s = 0; s < screens.size(); ++s) {
    int pauses = 0;
    for (size_t r = 0; r < screens[s].size(); ++r) {
      const std::string& text = screens[s][r];
      const int row = static_cast<int>(r);
      const std::string where = "screen " + std::to_string(s) + " row " + std::to_string(r) +
                                " at " + std::to_string(layout.width) + " pixels";
      if (Characters(text) < kScreenColumns) {
        EXPECT_EQ(picture.Colour(layout.X(kScreenColumns - 1), layout.Y(s, row)), kBlack)
            << where << ": " << text;
        EXPECT_EQ(picture.Colour(layout.LastPixelOfScreen(), layout.Y(s, row)), kBlack)
            << where << ": the 80th column's right edge";
      }
      if (text.rfind("\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80 pause ", 0) == 0) {
        ++pauses;
        EXPECT_EQ(picture.Colour(layout.X(3), layout.Y(s, row)), kBlack) << where;
      }
      EXPECT_EQ(picture.Colour(layout.RightOfScreen(), layout.Y(s, row)), kBody) << where;
    }
    EXPECT_EQ(pauses, 1) << "screen " << s;
    EXPECT_EQ(picture.Colour(layout.X(0), layout.BelowScreen(s)), kBody) << "below screen " << s;
  }
}

// A BBS tree with the demo's bulletins: the sample BBS, a run with every
// job switch writing BULL1, then one of the bulletins alone writing BULL2.
void WriteDemoBulletins(Tree& tree) {
  WriteSampleTree(tree, std::chrono::year_month_day(std::chrono::year(1994) / 8 / 14));
  const RunResult run =
      tree.RunVestran({"-L", "-S", "-Q", "-I", "-R", "-M", "-BK", "-B", "-F", "BULL1", "C:\\RG\\"});
  ASSERT_EQ(run.status, 0) << run.err;
  const RunResult second = tree.RunVestran({"-S", "-Q", "BULL2", "C:\\RG\\"});
  ASSERT_EQ(second.status, 0) << second.err;
}

// The demo's bulletin, made as the demo makes it.  The screens stand apart
// on the page's grey; the account screen is left out.
TEST(ViewBrowserE2eTest, TheDemosBulletinShowsItsScreensOnBlack) {
  const std::string chromium = FindChromium();
  SKIP_WITHOUT_CHROMIUM(chromium);
  Tree tree;
  ASSERT_NO_FATAL_FAILURE(WriteDemoBulletins(tree));
  ASSERT_NO_FATAL_FAILURE(WritePage(tree, {tree.Path("C:\\RG\\TEXT\\BULL1.ASC")}));
  const std::string page = tree.Read("page.html");
  // The bulletin holds several parts, each cleared before and ended by a pause.
  ASSERT_GE(ScreensOfPage(page).size(), 3u);
  const Layout layout(page, kFullWidth);
  const std::optional<Picture> picture =
      Screenshot(tree, chromium, PagePath(tree), layout.width, layout.height);
  ASSERT_TRUE(picture);
  CheckBlankCells(page, layout, *picture);
}

// Two of the demo's bulletin files on one page, named by their DOS names,
// in a window of 1000 pixels and in one of a phone's 390: the heading with
// its list of links, every link's target, and the screens whole and in
// their colours at both widths.  The account screen is left out with its
// note; with --user it is there, filled.
TEST(ViewBrowserE2eTest, ThePageOfTwoBulletinsFitsAWideAndANarrowWindow) {
  const std::string chromium = FindChromium();
  SKIP_WITHOUT_CHROMIUM(chromium);
  Tree tree;
  ASSERT_NO_FATAL_FAILURE(WriteDemoBulletins(tree));
  ASSERT_NO_FATAL_FAILURE(
      WritePage(tree, {"--bbs", "C:\\RG\\", "C:\\RG\\TEXT\\BULL1.ASC", "c:\\rg\\text\\bull2.asc"}));
  const std::string page = tree.Read("page.html");
  // Headless Chromium lays a page out at the window's width whatever the
  // viewport tag says: that the tag is there is checked on its own.
  EXPECT_NE(page.find("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"),
            std::string::npos);
  EXPECT_NE(page.find("<ul>\n<li><a href=\"#bulletin-1\">BULL1</a></li>\n"
                      "<li><a href=\"#bulletin-2\">BULL2</a></li>\n</ul>"),
            std::string::npos)
      << page;
  for (const char* target : {"<section id=\"bulletin-1\">\n<h2>BULL1</h2>",
                             "<section id=\"bulletin-2\">\n<h2>BULL2</h2>"}) {
    EXPECT_NE(page.find(target), std::string::npos) << target;
  }
  EXPECT_NE(page.find("<p class=\"note\">"), std::string::npos);
  EXPECT_EQ(page.find("%RN"), std::string::npos);
  EXPECT_EQ(page.find(tree.root()), std::string::npos) << "a Linux path in the page";

  for (int width : {1000, 390}) {
    SCOPED_TRACE(std::to_string(width) + " pixels wide");
    const Layout layout(page, width);
    const std::optional<Picture> picture =
        Screenshot(tree, chromium, PagePath(tree), layout.width, layout.height);
    ASSERT_TRUE(picture);
    CheckBlankCells(page, layout, *picture);
    // The heading stands on the page's grey, left of the screens' edge.
    EXPECT_EQ(picture->Colour(layout.width - 2, kHtmlPageMargin + 2), kBody);
  }

  // With a caller, the account screen is there with the caller's details.
  ASSERT_NO_FATAL_FAILURE(
      WritePage(tree, {"--user", "Nighthawk", "C:\\RG\\", "C:\\RG\\TEXT\\BULL1.ASC"}));
  const std::string filled = tree.Read("page.html");
  EXPECT_EQ(filled.find("<p class=\"note\">"), std::string::npos);
  EXPECT_NE(filled.find("NIGHTHAWK"), std::string::npos);
  EXPECT_EQ(filled.find("%EX"), std::string::npos);
  const Layout layout(filled, kFullWidth);
  const std::optional<Picture> picture =
      Screenshot(tree, chromium, PagePath(tree), layout.width, layout.height);
  ASSERT_TRUE(picture);
  CheckBlankCells(filled, layout, *picture);
}

// A bulletin with every background: each of "|16" to "|23" colours its
// cells, a foreground code keeps the background, a full row of blue is
// followed at once by the next row (no empty row), cells past a row's end
// are black, and a clear starts a screen of its own, here with an empty
// first row.
TEST(ViewBrowserE2eTest, BackgroundCodesColourTheirCells) {
  const std::string chromium = FindChromium();
  SKIP_WITHOUT_CHROMIUM(chromium);
  Tree tree;
  std::string bulletin = "|15";
  for (int b = 0; b < 8; ++b) {
    bulletin += "|" + std::to_string(16 + b) + "  " + static_cast<char>('A' + b) + " ";
  }
  bulletin += "|12  \r\n";                            // row 0: cells 4b+1 in colour b; 32 grey
  bulletin += "|17" + std::string(80, ' ') + "\r\n";  // row 1: all blue
  bulletin += "|20  \r\n";                            // row 2: two red cells
  bulletin += "%PA%CL\r\n|23|14 next\r\n";            // row 3: the pause; screen 1: 2 rows
  tree.Write("COLOURS.ASC", bulletin);
  ASSERT_NO_FATAL_FAILURE(WritePage(tree, {"COLOURS.ASC"}));
  const Layout layout(tree.Read("page.html"), kFullWidth);
  ASSERT_EQ(layout.rows, (std::vector<size_t>{4, 2}));
  const std::optional<Picture> picture =
      Screenshot(tree, chromium, PagePath(tree), layout.width, layout.height);
  ASSERT_TRUE(picture);

  struct {
    const char* name;
    int x, y;
    std::string colour;
  } cells[] = {
      {"|16", layout.X(1), layout.Y(0, 0), kPalette[0]},
      {"|17", layout.X(5), layout.Y(0, 0), kPalette[1]},
      {"|18", layout.X(9), layout.Y(0, 0), kPalette[2]},
      {"|19", layout.X(13), layout.Y(0, 0), kPalette[3]},
      {"|20", layout.X(17), layout.Y(0, 0), kPalette[4]},
      {"|21", layout.X(21), layout.Y(0, 0), kPalette[5]},
      {"|22", layout.X(25), layout.Y(0, 0), kPalette[6]},
      {"|23", layout.X(29), layout.Y(0, 0), kPalette[7]},
      {"the blank after a |23 and its letter", layout.X(31), layout.Y(0, 0), kPalette[7]},
      {"|12 after |23 keeps the background", layout.X(32), layout.Y(0, 0), kPalette[7]},
      {"past the end of row 0", layout.X(40), layout.Y(0, 0), kBlack},
      {"the full blue row, first cell", layout.X(0), layout.Y(0, 1), kPalette[1]},
      {"the full blue row, last cell", layout.X(79), layout.Y(0, 1), kPalette[1]},
      {"the full blue row's lower edge", layout.X(40), layout.Y(0, 1) + 9, kPalette[1]},
      {"right of the full row", layout.RightOfScreen(), layout.Y(0, 1), kBody},
      {"the row right after the full row", layout.X(0), layout.Y(0, 2), kPalette[4]},
      {"the row right after, its upper edge", layout.X(1), layout.Y(0, 2) - 9, kPalette[4]},
      {"past the end of row 2", layout.X(2), layout.Y(0, 2), kBlack},
      {"the blank of the pause mark", layout.X(3), layout.Y(0, 3), kBlack},
      {"between the two screens", layout.X(0), layout.BelowScreen(0), kBody},
      {"the next screen's first row, empty", layout.X(0), layout.Y(1, 0), kBlack},
      {"the next screen's |23 on its second row", layout.X(0), layout.Y(1, 1), kPalette[7]},
      {"past the end of that row", layout.X(10), layout.Y(1, 1), kBlack},
      {"below the last screen", layout.X(0), layout.BelowScreen(1), kBody},
  };
  for (const auto& c : cells) {
    EXPECT_EQ(picture->Colour(c.x, c.y), c.colour) << c.name << " at " << c.x << "," << c.y;
  }
}

// A screen dump is one screen of 25 rows; a blinking cell keeps its
// background while its text blinks.
TEST(ViewBrowserE2eTest, AScreenDumpKeepsItsBackgroundsAndBlinks) {
  const std::string chromium = FindChromium();
  SKIP_WITHOUT_CHROMIUM(chromium);
  Tree tree;
  std::string dump;
  for (int i = 0; i < 2000; ++i) dump += " \x07";
  auto put = [&dump](int column, int row, char ch, uint8_t attribute) {
    dump[static_cast<size_t>((row * 80 + column) * 2)] = ch;
    dump[static_cast<size_t>((row * 80 + column) * 2 + 1)] = static_cast<char>(attribute);
  };
  put(5, 0, ' ', 0xCE);  // blinking yellow on red
  put(6, 0, 'X', 0xCE);  // the same, with a letter that blinks
  put(7, 0, ' ', 0xCE);
  put(79, 24, ' ', 0x30);  // the last cell: cyan
  put(0, 12, ' ', 0x60);   // brown, halfway down
  dump += "\x01\x01";
  tree.Write("SCREEN.DMP", dump);
  ASSERT_NO_FATAL_FAILURE(WritePage(tree, {"--screen", "SCREEN.DMP"}));
  const Layout layout(tree.Read("page.html"), kFullWidth);
  ASSERT_EQ(layout.rows, std::vector<size_t>{25});
  const std::optional<Picture> picture =
      Screenshot(tree, chromium, PagePath(tree), layout.width, layout.height);
  ASSERT_TRUE(picture);

  struct {
    const char* name;
    int column, row;
    std::string colour;
  } cells[] = {
      {"a blinking blank", 5, 0, kPalette[4]},
      {"the blank after a blinking letter", 7, 0, kPalette[4]},
      {"a grey-on-black blank", 20, 0, kBlack},
      {"brown on row 13", 0, 12, kPalette[6]},
      {"cyan in the last cell", 79, 24, kPalette[3]},
  };
  for (const auto& c : cells) {
    EXPECT_EQ(picture->Colour(layout.X(c.column), layout.Y(0, c.row)), c.colour) << c.name;
  }
  EXPECT_EQ(picture->Colour(layout.X(0), layout.BelowScreen(0)), kBody);
}

}  // namespace
}  // namespace vestran::e2e

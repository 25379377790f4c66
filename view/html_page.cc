#include "view/html_page.h"

#include <time.h>

#include <optional>

#include "dosnames/dos_path.h"
#include "system/cp437.h"

namespace vestran {
namespace {

// The CGA's colours, in PC palette order.
constexpr const char* kPalette[16] = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
};

constexpr size_t kFlushSize = 64 * 1024;

void AppendEscaped(std::string& out, std::string_view utf8) {
  for (char c : utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
}

// A code page 437 text, shown: UTF-8 with the glyphs of control bytes, escaped.
void AppendText(std::string& out, const std::string& cp437) {
  AppendEscaped(out, Cp437ToUtf8(cp437, true));
}

// The class names of an attribute: foreground, background, blink.
std::string Classes(uint8_t attribute) {
  std::string classes =
      "f" + std::to_string(attribute & 0x0F) + " b" + std::to_string((attribute >> 4) & 0x07);
  if (attribute & 0x80) classes += " k";
  return classes;
}

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// Calls `run` with each stretch of `text` between its pipe codes ("|" and
// two digits) and the attribute the codes before it give, as a bulletin's
// codes would.
template <typename Run>
void ForEachColouredRun(const std::string& text, Run run) {
  uint8_t attribute = kViewStartAttribute;
  std::string part;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '|' && i + 2 < text.size() && IsDecimalDigit(text[i + 1]) &&
        IsDecimalDigit(text[i + 2])) {
      if (!part.empty()) run(part, attribute);
      part.clear();
      const int code = (text[i + 1] - '0') * 10 + (text[i + 2] - '0');
      if (code < 16) {
        attribute = static_cast<uint8_t>((attribute & 0xF0) | code);
      } else if (code < 24) {
        attribute = static_cast<uint8_t>(((code - 16) << 4) | (attribute & 0x0F));
      }
      i += 2;
    } else {
      part += text[i];
    }
  }
  if (!part.empty()) run(part, attribute);
}

std::string WithoutPipeCodes(const std::string& text) {
  std::string plain;
  ForEachColouredRun(text, [&plain](const std::string& part, uint8_t) { plain += part; });
  return plain;
}

// A length in CSS of `cells` cell widths: every size of the page but its
// margin is one, so that the whole page shrinks with the cell in a window
// narrower than a screen.
std::string Cells(double cells) {
  std::string n = std::to_string(cells);
  n.erase(n.find_last_not_of('0') + 1);
  if (n.back() == '.') n.pop_back();
  return "calc(var(--c) * " + n + ")";
}

// The cells have a fixed size in CSS pixels, as on a terminal: whatever
// monospace font the browser picks, its advance is made one cell by the
// letter spacing, and each run is a box of the row's full height, so
// backgrounds meet without seams and a cell's place on the page is known
// (the end-to-end test of the page relies on it).  The cell is 10 pixels
// wide, or less in a window too narrow for 80 of them and the margins
// (a phone's): the viewport tag makes a phone's browser lay the page out
// at its own width, and the cell is then the width left over an 80th.
// The heading's parts have heights of whole rows, text that does not fit
// them is cut at the edge, so that the screens' places follow from the
// number of bulletins alone.
std::string Style() {
  const std::string margin = std::to_string(kHtmlPageMargin) + "px";
  const double row = static_cast<double>(kHtmlRowHeight) / kHtmlCellWidth;
  const double gap = static_cast<double>(kHtmlScreenGap) / kHtmlCellWidth;
  const std::string columns = std::to_string(kScreenColumns);
  const std::string cell = std::to_string(kHtmlCellWidth) + "px";
  // The width left over the margins: the body's own where the browser
  // knows container units, else the window's (which holds a scroll bar).
  std::string css = ":root{--c:min(" + cell + ", calc((100vw - 2 * " + margin + ") / " + columns +
                    "))}\n"
                    "@supports (width: 1cqi){body{container-type:inline-size}"
                    ":root{--c:min(" +
                    cell + ", calc(100cqi / " + columns +
                    "))}}\n"
                    // The grey is the root's own: the body, a container, gives the
                    // page no background of its own.
                    "html{background:#202020}\n"
                    "body{background:#202020;color:#AAAAAA;margin:" +
                    margin + ";font-family:sans-serif}\n";
  auto line_box = [&](double rows, double font) {
    return "margin:0;height:" + Cells(rows * row) + ";line-height:" + Cells(rows * row) +
           ";font-size:" + Cells(font) +
           ";white-space:nowrap;overflow:hidden;text-overflow:ellipsis";
  };
  css += "header,section{display:flow-root}\n";
  css += "header{padding-bottom:" + Cells(gap) + "}\n";
  css += "h1{" + line_box(kHtmlNameRows, 2.8) + "}\n";
  css += ".made{" + line_box(kHtmlMadeRows, 1.4) + "}\n";
  css += "ul{margin:0;padding:0 0 0 " + Cells(3) + "}\n";
  css += "li{" + line_box(kHtmlListEntryRows, 1.4) + "}\n";
  css += "a{color:#55FFFF}\n";
  css += "h2{" + line_box(kHtmlBulletinNameRows, 2) + ";color:#FFFFFF}\n";
  css += ".note{" + line_box(kHtmlNoteRows, 1.4) + ";margin:0 0 " + Cells(gap) +
         ";width:" + Cells(kScreenColumns) + ";font-style:italic}\n";
  css +=
      ".screen{display:block;width:" + Cells(kScreenColumns) + ";margin:0 0 " + Cells(gap) +
      ";padding:0;background:#000000;color:#AAAAAA;font-family:monospace;font-size:" + Cells(1.6) +
      ";line-height:" + Cells(row) +
      ";letter-spacing:calc(var(--c) - 1ch);white-space:pre;overflow:hidden}\n"
      ".screen span{white-space:pre;display:inline-block;vertical-align:top;height:" +
      Cells(row) +
      "}\n"
      ".pause{color:#555555;background:#000000;font-style:italic}\n"
      ".k{animation:blink 1s steps(1,end) infinite}\n"
      "@keyframes blink{50%{color:transparent}}\n";
  for (int i = 0; i < 16; ++i) {
    css += ".f" + std::to_string(i) + "{color:" + kPalette[i] + "}";
    if (i < 8) css += ".b" + std::to_string(i) + "{background:" + kPalette[i] + "}";
    css += "\n";
  }
  return css;
}

std::string Anchor(size_t bulletin) { return "bulletin-" + std::to_string(bulletin + 1); }

}  // namespace

const char* HtmlColour(int palette_number) { return kPalette[palette_number & 0x0F]; }

std::string PageTitle(const PageHeading& heading) {
  std::string title;
  if (!heading.bbs_name.empty())
    title = Cp437ToUtf8(WithoutPipeCodes(heading.bbs_name), true) + ": ";
  title += heading.names.size() == 1 ? Cp437ToUtf8(heading.names[0], true) : "bulletins";
  return title;
}

std::string MadeText(long long seconds) {
  const time_t when = static_cast<time_t>(seconds);
  struct tm local {};
  char text[64];
  if (::localtime_r(&when, &local) == nullptr ||
      ::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &local) == 0) {
    return std::to_string(seconds) + " seconds after 1970-01-01 00:00:00 +0000";
  }
  return text;
}

std::string BulletinName(const std::string& path) {
  std::string name = path;
  const size_t separator = name.find_last_of("/\\");
  if (separator != std::string::npos) {
    name.erase(0, separator + 1);
  } else if (HasDrive(name)) {
    name.erase(0, 2);
  }
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return AsciiUpper(name);
}

HtmlPage::HtmlPage(PageOutput& out, const PageHeading& heading) : out_(out), names_(heading.names) {
  buffer_ =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  AppendEscaped(buffer_, PageTitle(heading));
  buffer_ += "</title>\n<style>\n" + Style() + "</style></head>\n<body>\n<header>\n<h1>";
  if (heading.bbs_name.empty()) {
    buffer_ += "Bulletins";
  } else {
    ForEachColouredRun(heading.bbs_name, [this](const std::string& part, uint8_t attribute) {
      // The heading stands on the page's grey: black is no background there.
      buffer_ += "<span class=\"f" + std::to_string(attribute & 0x0F);
      if ((attribute & 0x70) != 0) buffer_ += " b" + std::to_string((attribute >> 4) & 0x07);
      buffer_ += "\">";
      AppendText(buffer_, part);
      buffer_ += "</span>";
    });
  }
  buffer_ += "</h1>\n<p class=\"made\">Made ";
  AppendEscaped(buffer_, heading.made);
  buffer_ += "</p>\n<ul>\n";
  for (size_t i = 0; i < names_.size(); ++i) {
    buffer_ += "<li><a href=\"#" + Anchor(i) + "\">";
    AppendText(buffer_, names_[i]);
    buffer_ += "</a></li>\n";
  }
  buffer_ += "</ul>\n</header>\n";
  Flush(false);
}

void HtmlPage::BeginBulletin() {
  buffer_ += "<section id=\"" + Anchor(bulletin_) + "\">\n<h2>";
  if (bulletin_ < names_.size()) AppendText(buffer_, names_[bulletin_]);
  buffer_ += "</h2>\n";
}

void HtmlPage::Show(const ViewEvent& event) {
  switch (event.kind) {
    case ViewEvent::kLine:
      Line(event.cells);
      break;
    case ViewEvent::kPause:
      Pause();
      break;
    case ViewEvent::kClear:
      CloseScreen();
      break;
  }
  Flush(false);
}

void HtmlPage::LeftOut() {
  CloseScreen();
  buffer_ +=
      "<p class=\"note\">A screen is left out here: the BBS shows it to each caller with their "
      "own name, level and credits.</p>\n";
}

void HtmlPage::EndBulletin() {
  CloseScreen();
  buffer_ += "</section>\n";
  ++bulletin_;
  Flush(false);
}

void HtmlPage::Finish() {
  buffer_ += "</body></html>\n";
  Flush(true);
}

void HtmlPage::Line(const std::string& cells) {
  OpenScreen();
  std::string run;
  int pen = -1;
  for (size_t k = 0; k + 1 < cells.size(); k += 2) {
    const auto attribute = static_cast<uint8_t>(cells[k + 1]);
    if (attribute != pen) {
      CloseRun(run, pen);
      pen = attribute;
    }
    run += cells[k];
  }
  CloseRun(run, pen);
  buffer_ += '\n';
}

void HtmlPage::Pause() {
  OpenScreen();
  std::string rule(3, cp437::kLightHorizontal);
  rule += " pause ";
  rule.append(kScreenColumns - rule.size(), cp437::kLightHorizontal);
  buffer_ += "<span class=\"pause\" title=\"the display waits for a key here\">";
  AppendText(buffer_, rule);
  buffer_ += "</span>\n";
}

// An HTML parser drops a line end right after <pre>: the block starts
// with one for it to drop, so that a screen whose first row is empty (a
// clear, then a line end) keeps that row.
void HtmlPage::OpenScreen() {
  if (!screen_open_) buffer_ += "<pre class=\"screen\">\n";
  screen_open_ = true;
}

void HtmlPage::CloseScreen() {
  if (screen_open_) buffer_ += "</pre>\n";
  screen_open_ = false;
}

void HtmlPage::CloseRun(std::string& run, int pen) {
  if (run.empty()) return;
  buffer_ += "<span class=\"" + Classes(static_cast<uint8_t>(pen)) + "\">";
  AppendText(buffer_, run);
  buffer_ += "</span>";
  run.clear();
}

void HtmlPage::Flush(bool always) {
  if (buffer_.empty() || (!always && buffer_.size() < kFlushSize)) return;
  out_.Write(buffer_);
  buffer_.clear();
}

namespace {

constexpr size_t kBlockSize = 64 * 1024;

// Reads the scout's file ahead and tells, screen by screen, which hold a
// caller's code.  It keeps the answers for at most the screens of one
// block beyond the one asked about.
class Scout {
 public:
  explicit Scout(ByteSource& source) : source_(source), interpreter_(sink_) {}

  bool HoldsCallerCode(size_t screen) {
    while (first_ + sink_.verdicts.size() <= screen) {
      if (done_) return false;
      ReadMore();
    }
    while (first_ < screen) {
      sink_.verdicts.pop_front();
      ++first_;
    }
    return sink_.verdicts.front();
  }

 private:
  struct Sink : ViewSink {
    void Event(const ViewEvent& event) override {
      if (event.kind != ViewEvent::kClear) return;
      verdicts.push_back(current);
      current = false;
    }
    void CallerCode() override { current = true; }
    std::deque<bool> verdicts;  // of the screens from `first_` on
    bool current = false;
  };

  void ReadMore() {
    block_.resize(kBlockSize);
    const size_t got = source_.Read(block_.data(), block_.size());
    if (got > 0) interpreter_.Feed(std::string_view(block_.data(), got));
    if (got == 0 || interpreter_.ended()) {
      interpreter_.Finish();
      sink_.verdicts.push_back(sink_.current);
      done_ = true;
    }
  }

  ByteSource& source_;
  Sink sink_;
  BulletinInterpreter interpreter_;
  std::string block_;
  size_t first_ = 0;  // the screen of the first verdict kept
  bool done_ = false;
};

// Passes the lines of the screens that hold no caller's code on to the page.
class ScreenFilter : public ViewSink {
 public:
  ScreenFilter(HtmlPage& page, Scout* scout) : page_(page), scout_(scout) {}

  void Event(const ViewEvent& event) override {
    if (event.kind == ViewEvent::kClear) {
      page_.Show(event);
      ++screen_;
      decided_ = false;
      return;
    }
    if (!decided_) {
      left_out_ = scout_ != nullptr && scout_->HoldsCallerCode(screen_);
      decided_ = true;
      if (left_out_) page_.LeftOut();
    }
    if (!left_out_) page_.Show(event);
  }

 private:
  HtmlPage& page_;
  Scout* scout_;
  size_t screen_ = 0;
  bool decided_ = false;
  bool left_out_ = false;
};

class StringOutput : public PageOutput {
 public:
  void Write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

}  // namespace

void WriteBulletin(HtmlPage& page, ByteSource& text, ByteSource& scout,
                   const CallerDetails* caller) {
  std::optional<Scout> ahead;
  if (caller == nullptr) ahead.emplace(scout);
  ScreenFilter filter(page, ahead ? &*ahead : nullptr);
  BulletinInterpreter interpreter(filter, caller);
  std::string block(kBlockSize, '\0');
  while (!interpreter.ended()) {
    const size_t got = text.Read(block.data(), block.size());
    if (got == 0) break;
    interpreter.Feed(std::string_view(block.data(), got));
  }
  interpreter.Finish();
}

std::string RenderViewHtml(const std::vector<ViewEvent>& events, const PageHeading& heading) {
  StringOutput out;
  HtmlPage page(out, heading);
  page.BeginBulletin();
  for (const ViewEvent& event : events) page.Show(event);
  page.EndBulletin();
  page.Finish();
  return std::move(out.text);
}

}  // namespace vestran

#include "view/html_page.h"

#include "platform/cp437.h"

namespace vestran {
namespace {

// The CGA's colours, in PC palette order.
constexpr const char* kPalette[16] = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
};

void AppendEscaped(std::string& out, const std::string& utf8) {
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

// The class names of an attribute: foreground, background, blink.
std::string Classes(uint8_t attribute) {
  std::string classes =
      "f" + std::to_string(attribute & 0x0F) + " b" + std::to_string((attribute >> 4) & 0x07);
  if (attribute & 0x80) classes += " k";
  return classes;
}

// The cells have a fixed size in CSS pixels, as on a terminal: whatever
// monospace font the browser picks, its advance is made 10px by the letter
// spacing, and each run is a box of the row's full height, so backgrounds
// meet without seams and a cell's place on the page is known (the
// end-to-end test of the page relies on it).
std::string Style() {
  const std::string cell_width = std::to_string(kHtmlCellWidth) + "px";
  const std::string row_height = std::to_string(kHtmlRowHeight) + "px";
  std::string css =
      "body{background:#202020;color:#AAAAAA;margin:" + std::to_string(kHtmlPageMargin) +
      "px}\n"
      ".screen{display:block;width:" +
      std::to_string(kScreenColumns * kHtmlCellWidth) + "px;margin:0 0 " +
      std::to_string(kHtmlScreenGap) +
      "px 0;padding:0;"
      "background:#000000;color:#AAAAAA;font-family:monospace;font-size:16px;"
      "line-height:" +
      row_height + ";letter-spacing:calc(" + cell_width +
      " - 1ch);white-space:pre;overflow:hidden}\n"
      ".screen span{white-space:pre;display:inline-block;vertical-align:top;height:" +
      row_height +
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

class PageBuilder {
 public:
  explicit PageBuilder(std::string& out) : out_(out) {}

  void Line(const std::string& cells) {
    Open();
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
    out_ += '\n';
  }
  void Pause() {
    Open();
    std::string rule(3, cp437::kLightHorizontal);
    rule += " pause ";
    rule.append(kScreenColumns - rule.size(), cp437::kLightHorizontal);
    out_ += "<span class=\"pause\" title=\"the display waits for a key here\">";
    AppendEscaped(out_, Cp437ToUtf8(rule, true));
    out_ += "</span>\n";
  }
  void Close() {
    if (open_) out_ += "</pre>\n";
    open_ = false;
  }

 private:
  // An HTML parser drops a line end right after <pre>: the block starts
  // with one for it to drop, so that a screen whose first row is empty
  // (a clear, then a line end) keeps that row.
  void Open() {
    if (!open_) out_ += "<pre class=\"screen\">\n";
    open_ = true;
  }
  void CloseRun(std::string& run, int pen) {
    if (run.empty()) return;
    out_ += "<span class=\"" + Classes(static_cast<uint8_t>(pen)) + "\">";
    AppendEscaped(out_, Cp437ToUtf8(run, true));
    out_ += "</span>";
    run.clear();
  }

  std::string& out_;
  bool open_ = false;
};

}  // namespace

const char* HtmlColour(int palette_number) { return kPalette[palette_number & 0x0F]; }

std::string RenderViewHtml(const std::vector<ViewEvent>& events, const std::string& title) {
  std::string out = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>";
  AppendEscaped(out, title);
  out += "</title>\n<style>\n" + Style() + "</style></head>\n<body>\n";
  PageBuilder page(out);
  for (const ViewEvent& event : events) {
    switch (event.kind) {
      case ViewEvent::kLine:
        page.Line(event.cells);
        break;
      case ViewEvent::kPause:
        page.Pause();
        break;
      case ViewEvent::kClear:
        page.Close();
        break;
    }
  }
  page.Close();
  out += "</body></html>\n";
  return out;
}

}  // namespace vestran

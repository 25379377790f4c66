#include "view/bulletin_view.h"

#include "console/ansi_renderer.h"
#include "platform/cp437.h"

namespace vestran {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Builds the lines as the text arrives.
class LineBuilder {
 public:
  explicit LineBuilder(std::vector<ViewEvent>& events) : events_(events) {}

  void Put(char ch, uint8_t attribute) {
    held_ = false;
    line_ += ch;
    line_ += static_cast<char>(attribute);
    // A caller's terminal holds the cursor on the last column after the
    // 80th character: the row is full, and only the next character goes to
    // the next row.  A line end there ends this row, not one more.
    if (line_.size() == kScreenColumns * 2) {
      EndLine();
      held_ = true;
    }
  }
  // A line end in the text.
  void LineEnd() {
    if (!held_) EndLine();
    held_ = false;
  }
  // Ends a row that holds something: before a clear, a pause or the end.
  void EndOpenLine() {
    if (!line_.empty()) EndLine();
    held_ = false;
  }
  void Mark(ViewEvent::Kind kind) {
    EndOpenLine();
    events_.push_back({kind, {}});
  }

 private:
  void EndLine() {
    events_.push_back({ViewEvent::kLine, std::move(line_)});
    line_.clear();
  }

  std::vector<ViewEvent>& events_;
  std::string line_;
  bool held_ = false;  // the row before is full, the cursor still on it
};

// The pause mark: a rule across the row with the word in it.
std::string PauseRule() {
  std::string rule(3, cp437::kLightHorizontal);
  rule += " pause ";
  rule.append(kScreenColumns - rule.size(), cp437::kLightHorizontal);
  return Cp437ToUtf8(rule, true);
}

}  // namespace

std::vector<ViewEvent> InterpretBulletin(std::string_view bytes, const CallerDetails* caller) {
  std::vector<ViewEvent> events;
  LineBuilder lines(events);
  uint8_t attribute = kViewStartAttribute;
  const size_t n = bytes.size();
  for (size_t i = 0; i < n; ++i) {
    const char ch = bytes[i];
    if (ch == '\x1A') break;
    if (ch == '\r' || ch == '\n') {
      if (ch == '\r' && i + 1 < n && bytes[i + 1] == '\n') ++i;
      lines.LineEnd();
      continue;
    }
    if (ch == '|' && i + 2 < n && IsDigit(bytes[i + 1]) && IsDigit(bytes[i + 2])) {
      const int code = (bytes[i + 1] - '0') * 10 + (bytes[i + 2] - '0');
      if (code < 16) {
        attribute = static_cast<uint8_t>((attribute & 0xF0) | code);
      } else if (code < 24) {
        attribute = static_cast<uint8_t>(((code - 16) << 4) | (attribute & 0x0F));
      }  // the others are taken and show nothing
      i += 2;
      continue;
    }
    if (ch == '%' && i + 2 < n) {
      const std::string_view code = bytes.substr(i + 1, 2);
      if (code == "CL" || code == "PA") {
        lines.Mark(code == "CL" ? ViewEvent::kClear : ViewEvent::kPause);
        i += 2;
        continue;
      }
      if (caller != nullptr) {
        const std::string* value = code == "RN"   ? &caller->name
                                   : code == "SL" ? &caller->security_level
                                   : code == "CR" ? &caller->credits
                                                  : nullptr;
        if (value != nullptr) {
          for (char v : *value) lines.Put(v, attribute);
          i += 2;
          continue;
        }
      }
    }
    lines.Put(ch, attribute);
  }
  lines.EndOpenLine();
  return events;
}

std::vector<ViewEvent> ScreenImageLines(const ScreenImage& image) {
  std::vector<ViewEvent> events;
  const size_t row_bytes = kScreenColumns * 2;
  for (size_t at = 0; at < image.size(); at += row_bytes) {
    events.push_back({ViewEvent::kLine,
                      std::string(reinterpret_cast<const char*>(image.data()) + at, row_bytes)});
  }
  return events;
}

std::string RenderViewText(const std::vector<ViewEvent>& events, bool colours,
                           bool clear_sequence) {
  std::string out;
  std::string run;  // the characters of one attribute, translated together
  for (const ViewEvent& event : events) {
    switch (event.kind) {
      case ViewEvent::kClear:
        if (clear_sequence) out += "\x1b[0m\x1b[2J\x1b[H";
        break;
      case ViewEvent::kPause:
        if (colours) out += AnsiRenderer::Sgr(Attribute(kDarkGrey));
        out += PauseRule();
        if (colours) out += "\x1b[0m";
        out += '\n';
        break;
      case ViewEvent::kLine: {
        int pen = -1;
        for (size_t k = 0; k + 1 < event.cells.size(); k += 2) {
          const auto attribute = static_cast<uint8_t>(event.cells[k + 1]);
          if (colours && attribute != pen) {
            out += Cp437ToUtf8(run, true);
            run.clear();
            out += AnsiRenderer::Sgr(attribute);
            pen = attribute;
          }
          run += event.cells[k];
        }
        out += Cp437ToUtf8(run, true);
        run.clear();
        if (colours && pen != -1) out += "\x1b[0m";
        out += '\n';
        break;
      }
    }
  }
  return out;
}

}  // namespace vestran

/*
 * Turns the bytes of a bulletin into rows, clears and pauses, and these into coloured or plain
 * text. Feed passes each byte to Step, which gathers a possible code in pending_; Code settles a
 * whole one and Unwind gives a failed one back as text. Put adds cells to line_, and a row leaves
 * for the sink when it is full, at a line end or before a mark. The state lives in members, so a
 * code may span calls of Feed, and Finish has to follow the last one to release what is still
 * open.
 */
#include "view/bulletin_view.h"

#include "console/ansi_renderer.h"
#include "system/cp437.h"

namespace vestran {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The pause mark: a rule across the row with the word in it.
std::string PauseRule() {
  // Built in code page 437, where a byte is a column: 3 dashes and the 7 characters of the word
  // leave 70 to append. In UTF-8, size() would count three bytes for each dash.
  std::string rule(3, cp437::kLightHorizontal);
  rule += " pause ";
  rule.append(kScreenColumns - rule.size(), cp437::kLightHorizontal);
  return Cp437ToUtf8(rule, true);
}

// Collects the lines of a whole interpretation.
class CollectingSink : public ViewSink {
 public:
  void Event(const ViewEvent& event) override { events.push_back(event); }
  std::vector<ViewEvent> events;
};

}  // namespace

bool IsCallerCode(std::string_view code) {
  static constexpr std::string_view kCodes[] = {"RN", "SL", "EX", "ED", "TC",
                                                "LC", "DL", "DK", "CR"};
  for (std::string_view c : kCodes) {
    if (code == c) return true;
  }
  return false;
}

void BulletinInterpreter::Feed(std::string_view bytes) {
  for (char ch : bytes) {
    if (ended_) return;
    Step(ch);
  }
}

// One Unwind may not be enough: a file that ends in "%%" leaves both bytes pending, and putting
// the first opens a new code with the second. Each round puts at least one byte, so the loop ends.
void BulletinInterpreter::Finish() {
  while (!ended_ && !pending_.empty()) Unwind();
  EndOpenLine();
}

void BulletinInterpreter::Step(char ch) {
  switch (state_) {
    // The row was sent at the CR, so a CR at the end of a block needs no look ahead; any byte but
    // LF is handled below as in kText.
    case State::kAfterCarriageReturn:
      state_ = State::kText;
      if (ch == '\n') return;  // the second byte of CR LF
      break;
    case State::kBar:
    case State::kBarDigit:
      if (!IsDigit(ch)) {
        Unwind();
        if (!ended_) Step(ch);
        return;
      }
      pending_ += ch;
      if (state_ == State::kBar) {
        state_ = State::kBarDigit;
        return;
      }
      Code(pending_);
      return;
    case State::kPercent:
      pending_ += ch;
      state_ = State::kPercentLetter;
      return;
    case State::kPercentLetter:
      pending_ += ch;
      Code(pending_);
      return;
    case State::kText:
      break;
  }
  if (ch == '\x1A') {
    ended_ = true;
  } else if (ch == '\r' || ch == '\n') {
    LineEnd();
    if (ch == '\r') state_ = State::kAfterCarriageReturn;
  } else if (ch == '|' || ch == '%') {
    pending_.assign(1, ch);
    state_ = ch == '|' ? State::kBar : State::kPercent;
  } else {
    Put(ch);
  }
}

// `code` is the three bytes of a code: "|" and two digits, or "%" and any
// two bytes.
void BulletinInterpreter::Code(std::string_view code) {
  if (code[0] == '|') {
    const int number = (code[1] - '0') * 10 + (code[2] - '0');
    // A foreground replaces the low four bits and a background the high four: from 0x07, "|17"
    // gives 0x17 and "|12" then 0x1C.
    if (number < 16) {
      attribute_ = static_cast<uint8_t>((attribute_ & 0xF0) | number);
    } else if (number < 24) {
      attribute_ = static_cast<uint8_t>(((number - 16) << 4) | (attribute_ & 0x0F));
    }  // the others are taken and show nothing
    pending_.clear();
    state_ = State::kText;
    return;
  }
  const std::string_view name = code.substr(1);
  if (name == "CL" || name == "PA") {
    pending_.clear();
    state_ = State::kText;
    Mark(name == "CL" ? ViewEvent::kClear : ViewEvent::kPause);
    return;
  }
  if (IsCallerCode(name)) {
    // Told before a value is put, since a long value can fill the row and send it.
    sink_.CallerCode();
    if (caller_ != nullptr) {
      const std::string* value = name == "RN"   ? &caller_->name
                                 : name == "SL" ? &caller_->security_level
                                 : name == "CR" ? &caller_->credits
                                                : nullptr;
      if (value != nullptr || caller_->others_as_dash) {
        pending_.clear();
        state_ = State::kText;
        if (value == nullptr) {
          Put('-');
        } else {
          // Put rather than Step, so a "|" or a line end within a value is shown and not acted on.
          for (char v : *value) Put(v);
        }
        return;
      }
    }
  }
  Unwind();
}

// Copies pending_ before clearing it, because Step may fill it anew: "%%C" shows the first "%" and
// leaves "%C" pending, so that a following "L" still makes a clear.
void BulletinInterpreter::Unwind() {
  const std::string again = pending_.substr(1);
  const char first = pending_[0];
  pending_.clear();
  state_ = State::kText;
  Put(first);
  for (char ch : again) {
    if (ended_) return;
    Step(ch);
  }
}

void BulletinInterpreter::Put(char ch) {
  held_ = false;
  line_ += ch;
  line_ += static_cast<char>(attribute_);
  // A caller's terminal holds the cursor on the last column after the 80th
  // character: the row is full, and only the next character goes to the
  // next row.  A line end there ends this row, not one more.
  if (line_.size() == kScreenColumns * 2) {
    sink_.Event({ViewEvent::kLine, std::move(line_)});
    line_.clear();
    held_ = true;
  }
}

void BulletinInterpreter::LineEnd() {
  if (!held_) {
    sink_.Event({ViewEvent::kLine, std::move(line_)});
    line_.clear();
  }
  held_ = false;
}

// Ends a row that holds something: before a clear, a pause or the end.
void BulletinInterpreter::EndOpenLine() {
  if (!line_.empty()) {
    sink_.Event({ViewEvent::kLine, std::move(line_)});
    line_.clear();
  }
  held_ = false;
}

void BulletinInterpreter::Mark(ViewEvent::Kind kind) {
  // This also drops held_, so a line end after a clear or a pause makes an empty row even when the
  // row before it was full.
  EndOpenLine();
  sink_.Event({kind, {}});
}

std::vector<ViewEvent> InterpretBulletin(std::string_view bytes, const CallerDetails* caller) {
  CollectingSink sink;
  BulletinInterpreter interpreter(sink, caller);
  interpreter.Feed(bytes);
  interpreter.Finish();
  return std::move(sink.events);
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

void TextRenderer::Render(const ViewEvent& event, std::string& out) const {
  switch (event.kind) {
    case ViewEvent::kClear:
      if (clear_) out += "\x1b[0m\x1b[2J\x1b[H";
      break;
    case ViewEvent::kPause:
      if (colours_) out += AnsiRenderer::Sgr(Attribute(kDarkGrey));
      out += PauseRule();
      if (colours_) out += "\x1b[0m";
      out += '\n';
      break;
    case ViewEvent::kLine: {
      std::string run;  // the characters of one attribute, translated together
      // No attribute byte equals -1, so with colours the first cell sets one, and a row without
      // cells gets no escapes at all. The cast below matters here: 0xFF as a signed char would be
      // -1 too.
      int pen = -1;
      for (size_t k = 0; k + 1 < event.cells.size(); k += 2) {
        const auto attribute = static_cast<uint8_t>(event.cells[k + 1]);
        if (colours_ && attribute != pen) {
          out += Cp437ToUtf8(run, true);
          run.clear();
          out += AnsiRenderer::Sgr(attribute);
          pen = attribute;
        }
        run += event.cells[k];
      }
      out += Cp437ToUtf8(run, true);
      if (colours_ && pen != -1) out += "\x1b[0m";
      out += '\n';
      break;
    }
  }
}

std::string RenderViewText(const std::vector<ViewEvent>& events, bool colours,
                           bool clear_sequence) {
  const TextRenderer renderer(colours, clear_sequence);
  std::string out;
  for (const ViewEvent& event : events) renderer.Render(event, out);
  return out;
}

}  // namespace vestran

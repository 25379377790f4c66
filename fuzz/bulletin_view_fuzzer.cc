// vestran-view's reading of a bulletin file (and of a caller's name from
// the user file): whatever the bytes, the rows stay 80 cells wide, the text
// sent to a terminal holds no escape but the renderer's own colour codes,
// and the web page, whose BBS name and file name come from the input too,
// is valid UTF-8 and holds only the page's own markup.  The page is made
// as the program makes it, the file read in blocks of a size the input
// picks, with the screens of a caller's codes left out or filled.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "fuzz/fuzz_support.h"
#include "system/cp437.h"
#include "view/bulletin_view.h"
#include "view/html_page.h"

using vestran::fuzz::Check;

namespace {

bool ValidUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    size_t length = byte < 0x80         ? 1
                    : (byte >> 5) == 6  ? 2
                    : (byte >> 4) == 14 ? 3
                    : (byte >> 3) == 30 ? 4
                                        : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
    }
    i += length;
  }
  return true;
}

// No control byte but the line end.
bool OnlyLineEnds(const std::string& text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\n') || byte == 0x7F;
  });
}

// Every ESC opens a colour code "ESC [ digits and ; m", and no other
// control byte but the line end is there.
bool OnlyColourCodes(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == 0x1B) {
      if (i + 1 >= text.size() || text[i + 1] != '[') return false;
      size_t k = i + 2;
      while (k < text.size() &&
             (std::isdigit(static_cast<unsigned char>(text[k])) || text[k] == ';'))
        ++k;
      if (k >= text.size() || text[k] != 'm') return false;
      i = k;
    } else if ((byte < 0x20 && byte != '\n') || byte == 0x7F) {
      return false;
    }
  }
  return true;
}

// Every "<" of the page opens one of the page's own tags: the text of the
// bulletin, the caller's name and the title are all escaped.  And the page
// is one document: one html, title, style and body.
bool OnlyOwnMarkup(const std::string& page) {
  static const char* const kTags[] = {
      "<!DOCTYPE html>",
      "</html>",
      "<head>",
      "</head>",
      "<meta charset=\"utf-8\">",
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
      "</title>",
      "</style>",
      "</body>",
      "</header>",
      "</h1>",
      "<p class=\"made\">",
      "</p>",
      "<ul>",
      "</ul>",
      "<li>",
      "<a href=\"#bulletin-1\">",
      "</li>",
      "</a>",
      "<section id=\"bulletin-1\">",
      "</section>",
      "<h2>",
      "</h2>",
      "<p class=\"note\">",
      "<pre class=\"screen\">",
      "</pre>",
      "</span>",
      "<span class=\"pause\" title=\"the display waits for a key here\">"};
  static const char* const kOnce[] = {"<html lang=\"en\">", "<title>", "<style>", "<body>",
                                      "<header>",           "<h1>"};
  size_t once = 0;
  for (size_t at = page.find('<'); at != std::string::npos; at = page.find('<', at + 1)) {
    auto opens = [&](const char* tag) { return page.compare(at, std::strlen(tag), tag) == 0; };
    if (std::any_of(std::begin(kTags), std::end(kTags), opens)) continue;
    if (std::any_of(std::begin(kOnce), std::end(kOnce), opens)) {
      ++once;
      continue;
    }
    // A run of colours: <span class="fN bN">, with " k" for blink.
    static constexpr char kSpan[] = "<span class=\"";
    if (page.compare(at, sizeof kSpan - 1, kSpan) != 0) return false;
    size_t k = at + sizeof kSpan - 1;
    while (k < page.size() &&
           (std::islower(static_cast<unsigned char>(page[k])) ||
            std::isdigit(static_cast<unsigned char>(page[k])) || page[k] == ' ')) {
      ++k;
    }
    if (page.compare(k, 2, "\">") != 0) return false;
  }
  return once == std::size(kOnce);
}

// A file in memory, read in blocks of `block` bytes.
class Blocks : public vestran::ByteSource {
 public:
  Blocks(const std::string& bytes, size_t block) : bytes_(bytes), block_(block) {}
  size_t Read(char* buf, size_t n) override {
    const size_t got = std::min({n, block_, bytes_.size() - at_});
    std::memcpy(buf, bytes_.data() + at_, got);
    at_ += got;
    return got;
  }

 private:
  const std::string& bytes_;
  size_t block_;
  size_t at_ = 0;
};

class Collect : public vestran::PageOutput {
 public:
  void Write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A caller's name first, when the input has two parts, then the bulletin.
  const auto files = vestran::fuzz::SplitFiles(data, size, 2);
  vestran::CallerDetails caller;
  const bool with_caller = files[1].has_value();
  if (with_caller) caller = {files[0]->substr(0, 36), "255", "-1"};
  const std::string& bulletin = with_caller ? *files[1] : *files[0];

  const std::vector<vestran::ViewEvent> events =
      vestran::InterpretBulletin(bulletin, with_caller ? &caller : nullptr);
  for (const vestran::ViewEvent& event : events) {
    Check(event.kind == vestran::ViewEvent::kLine || event.cells.empty(), "only a row has cells");
    Check(event.cells.size() % 2 == 0 && event.cells.size() <= 160, "a row of at most 80 cells");
  }

  // The same of a screen dump's image, from the first 4000 bytes.
  if (bulletin.size() >= vestran::kScreenImageSize) {
    vestran::ScreenImage image;
    std::copy_n(bulletin.begin(), image.size(), image.begin());
    const std::string dump = vestran::RenderViewText(vestran::ScreenImageLines(image), true);
    Check(ValidUtf8(dump) && OnlyColourCodes(dump), "a dump sends only text and colour codes");
  }

  const std::string plain = vestran::RenderViewText(events, /*colours=*/false);
  Check(ValidUtf8(plain), "plain text is UTF-8");
  Check(OnlyLineEnds(plain), "plain text sends no control byte");
  const std::string coloured = vestran::RenderViewText(events, /*colours=*/true);
  Check(ValidUtf8(coloured), "coloured text is UTF-8");
  Check(OnlyColourCodes(coloured), "coloured text sends only colour codes");

  // The page: the BBS's name and the file's name from the first bytes,
  // the file read in blocks of 1 to 16 bytes, as the program reads it.
  const std::string name = bulletin.substr(0, 40);
  const size_t block = bulletin.empty() ? 1 : 1 + static_cast<unsigned char>(bulletin[0]) % 16;
  Collect out;
  {
    vestran::HtmlPage page(out, {name, vestran::MadeText(0), {vestran::BulletinName(name)}});
    Blocks text(bulletin, block), scout(bulletin, block);
    page.BeginBulletin();
    vestran::WriteBulletin(page, text, scout, with_caller ? &caller : nullptr);
    page.EndBulletin();
    page.Finish();
  }
  Check(ValidUtf8(out.text), "the page is UTF-8");
  Check(OnlyOwnMarkup(out.text), "the page holds only its own markup");
  // Without a caller, no caller's code reaches a screen of the page.
  if (!with_caller) {
    for (size_t at = out.text.find("<pre"); at != std::string::npos;
         at = out.text.find("<pre", at + 1)) {
      const std::string screen = out.text.substr(at, out.text.find("</pre>", at) - at);
      for (const char* code : {"%RN", "%SL", "%CR", "%EX", "%ED", "%TC", "%LC", "%DL", "%DK"}) {
        Check(screen.find(code) == std::string::npos, "a screen of a caller's codes left out");
      }
    }
  }
  return 0;
}

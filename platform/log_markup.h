#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zul {

// The log markup is what the program itself writes into a log line, and nothing more:
//   "<img index=N>"                                  a status image (N: 1 to 9 decimal digits)
//   "<a name="NAME" hint="HINT">TEXT</a>"            a link; the name may also stand bare:
//   "<a name=NAME hint="HINT">TEXT</a>"              (one message writes it that way)
//   "<font color=clGreen>TEXT</font>"                TEXT in green
// NAME and HINT hold no '"' and no '<'; TEXT holds no '<'. Anything else, including a form
// broken anywhere, is plain text character for character. Text that comes from outside the
// program (the server, the user, the system) is spliced in through EscapeLogText, so it can
// never form one of these.

struct TLogRun {
  enum class Kind { Text, Image, Link };
  Kind Type = Kind::Text;
  std::string Text;    // Text: the characters shown; Link: the link's text
  bool Green = false;  // Text: from a green span
  int Image = -1;      // Image: the status image index
  std::string Name;    // Link: the name the link event carries
  std::string Hint;    // Link: shown on hover
  bool operator==(const TLogRun&) const = default;
};

// The runs of one line, in order. Plain text between tags forms one run; every green span is
// a run of its own, even an empty one. Texts, link texts, names and hints have the entities of
// EscapeLogText decoded, and show its "\xHH" forms as written; a line without tags and without
// '&' comes back as one run of the very same bytes, and an empty line as no run.
std::vector<TLogRun> ParseLogMarkup(std::string_view line);

// The text made inert inside a log line: '&', '<', '>' and '"' become "&amp;", "&lt;", "&gt;"
// and "&quot;", which ParseLogMarkup turns back into the characters; a control character (below
// 0x20, and 0x7F) becomes the four visible characters "\xHH" (upper-case hex), which stay as
// they are, so the text can neither form markup nor end, split or forge a line. Text without
// these characters comes back byte for byte.
std::string EscapeLogText(std::string_view text);

}  // namespace zul

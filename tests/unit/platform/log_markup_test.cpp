/*
 * Pins down how log lines become runs of text, images and links, and how outside strings are
 * escaped before they enter a line. ParseLogMarkup accepts three exact tag forms and leaves
 * anything else as text. EscapeLogText is its counterpart: the later tests feed its output back
 * through the parser to show that a host name or reply body comes out as text and not as a tag.
 */
#include "platform/log_markup.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace zul {

// GoogleTest finds this by argument-dependent lookup, so it stands in the namespace of TLogRun and
// not in the unnamed one. The names are indexed by the enum value, so their order must match that
// of Kind.
void PrintTo(const TLogRun& run, std::ostream* out) {
  static const char* const kinds[] = {"Text", "Image", "Link"};
  *out << kinds[static_cast<int>(run.Type)] << "{\"" << run.Text << "\""
       << (run.Green ? " green" : "") << " image=" << run.Image << " name=\"" << run.Name
       << "\" hint=\"" << run.Hint << "\"}";
}

namespace {

using Runs = std::vector<TLogRun>;

// Type is not set, so this relies on a default TLogRun being a text run.
TLogRun Text(std::string text, bool green = false) {
  TLogRun run;
  run.Text = std::move(text);
  run.Green = green;
  return run;
}

TLogRun Image(int index) {
  TLogRun run;
  run.Type = TLogRun::Kind::Image;
  run.Image = index;
  return run;
}

// The parameters follow the order in the tag: name, hint, then the visible text.
TLogRun Link(std::string name, std::string hint, std::string text) {
  TLogRun run;
  run.Type = TLogRun::Kind::Link;
  run.Name = std::move(name);
  run.Hint = std::move(hint);
  run.Text = std::move(text);
  return run;
}

// Lines as the program writes them.
TEST(ParseLogMarkupTest, ReadsTheFormsTheProgramWrites) {
  // A name may be bare, as in name=schedulingoptions, or quoted, which one with a space such as
  // "email support" needs. Leading zeros are dropped, so 007 gives 7, and nine digits are still
  // accepted. An empty green pair yields a run of its own, and neighbouring green runs are not
  // merged. A stray "<" before a tag becomes text without spoiling the tag, and an empty line
  // gives no runs.
  const std::pair<std::string, Runs> cases[] = {
      {"***Logging started.***", {Text("***Logging started.***")}},
      {"<img index=3> host1.example.test: 網域名稱(DNS)更新成功.",
       {Image(3), Text(" host1.example.test: 網域名稱(DNS)更新成功.")}},
      {"<img index=7> h: 沒有如此的主機, 按  <a name=\"refreshhosts\" hint=\"按這裡可以重新整理主機"
       "清單         \">這裡</a> 重新整理主機清單.    ",
       {Image(7), Text(" h: 沒有如此的主機, 按  "),
        Link("refreshhosts", "按這裡可以重新整理主機清單         ", "這裡"),
        Text(" 重新整理主機清單.    ")}},
      {"<img index=18> Access not allowed at this time due to scheduling, will retry at the top "
       "of the hour.  To change scheduling options, click <a name=schedulingoptions "
       "hint=\"Click here to edit your scheduling options.\">here</a>.",
       {Image(18),
        Text(" Access not allowed at this time due to scheduling, will retry at the top of the "
             "hour.  To change scheduling options, click "),
        Link("schedulingoptions", "Click here to edit your scheduling options.", "here"),
        Text(".")}},
      {"SERVICE: Started sucessfully.  Service will log to <font color=clGreen>/opt/zul/"
       "Service.log</font> and will not process updates while graphical version is running.",
       {Text("SERVICE: Started sucessfully.  Service will log to "),
        Text("/opt/zul/Service.log", true),
        Text(" and will not process updates while graphical version is running.")}},
      {"contact <a name=\"email support\" hint=\"Click here to e-mail Tovira Support "
       "Services\">support@tovira.com</a> for more help.",
       {Text("contact "),
        Link("email support", "Click here to e-mail Tovira Support Services", "support@tovira.com"),
        Text(" for more help.")}},
      {"<img index=12><img index=007>", {Image(12), Image(7)}},
      {"<img index=999999999>", {Image(999999999)}},
      {"<font color=clGreen></font><font color=clGreen>b</font>",
       {Text("", true), Text("b", true)}},
      {"<<img index=3>", {Text("<"), Image(3)}},
      {"", {}},
  };
  for (const auto& [line, runs] : cases) EXPECT_EQ(ParseLogMarkup(line), runs) << line;
}

// Anything but the three forms, whole or broken anywhere, stays text character for character.
TEST(ParseLogMarkupTest, LeavesEverythingElseAsPlainText) {
  // Case, spacing and quoting must match exactly: a second space before hint is enough to break a
  // link. 1234567890 has ten digits, one more than the longest index accepted above. A raw "<" in
  // a name, hint, link text or green text voids the whole tag. Unknown, numeric and upper-case
  // entities are not decoded.
  const char* const lines[] = {
      "<b>bold</b>",
      "<IMG index=3>",
      "<img index=>",
      "<img index=3",
      "<img index=-1>",
      "<img index= 3>",
      "<img index=3 >",
      "<img index=1234567890>",
      "<a name=\"x\" hint=\"y\">no end",
      "<a name=\"x\">t</a>",
      "<a name=\"x\" hint=y>t</a>",
      "<a name=\"x\" hint=\"y\">a<b</a>",
      "<a name=\"x<\" hint=\"y\">t</a>",
      "<a name=\"x\" hint=\"y<\">t</a>",
      "<a name= hint=\"y\">t</a>",
      "<a name=x y hint=\"h\">t</a>",
      "<a name=\"x\"  hint=\"y\">t</a>",
      "<a  name=\"x\" hint=\"y\">t</a>",
      "<font color=clRed>t</font>",
      "<font color=clGreen>t",
      "<font color=clGreen>a<b</font>",
      "</a></font>",
      "a < b > c",
      "<",
      "<<",
      "&",
      "&amp",
      "&unknown; &#60; &LT;",
  };
  // One run is expected for each line, so the pieces of a failed tag must join the text around
  // them.
  for (const char* line : lines) EXPECT_EQ(ParseLogMarkup(line), Runs{Text(line)}) << line;
}

TEST(ParseLogMarkupTest, DecodesTheEscapesInTextsLinksAndHints) {
  // Decoding happens once: "&amp;lt;" becomes "&lt;" and is not decoded again into "<".
  EXPECT_EQ(ParseLogMarkup("a &amp; b &lt;c&gt; &quot;d&quot; &amp;lt;"),
            Runs{Text("a & b <c> \"d\" &lt;")});
  EXPECT_EQ(ParseLogMarkup("<a name=\"n&amp;m\" hint=\"&quot;h&quot;\">&lt;t&gt;</a>"),
            Runs{Link("n&m", "\"h\"", "<t>")});
  // An escaped "<" is allowed where a raw one would void the tag, so tags must be recognised
  // before escapes are decoded.
  EXPECT_EQ(ParseLogMarkup("<font color=clGreen>/srv/a&amp;b&lt;c/</font>"),
            Runs{Text("/srv/a&b<c/", true)});
}

TEST(EscapeLogTextTest, MakesEveryMarkupCharacterAnEscape) {
  EXPECT_EQ(EscapeLogText("a&<>\"b"), "a&amp;&lt;&gt;&quot;b");
  EXPECT_EQ(EscapeLogText("host1.example.test"), "host1.example.test");
  EXPECT_EQ(EscapeLogText(""), "");
}

// Outside text spliced into a real line as the engine does: host names, reply bodies and paths
// that look like markup come out as exactly their own characters.
TEST(EscapeLogTextTest, OutsideTextNeverFormsMarkup) {
  // One entry tries to close a quoted attribute and open a link of its own. Those that already
  // hold entities must keep them: "&amp;&" is written as "&amp;amp;&amp;" and read back as
  // "&amp;&".
  const std::string hostile[] = {
      "<img index=3>",
      "<a name=\"altport\" hint=\"x\">x</a>",
      "<a name=\"altport\">x</a>",
      "<font color=clGreen>green</font>",
      "\" hint=\"fake\">here</a><a name=\"altport",
      "&lt;img index=3&gt;",
      "<html><body>502 Bad Gateway</body></html>",
      "&amp;&",
  };
  for (const std::string& outside : hostile) {
    // Each string is tried alone, between plain text after an image, and inside a green tag, where
    // a surviving "<" would break the tag.
    EXPECT_EQ(ParseLogMarkup(EscapeLogText(outside)), Runs{Text(outside)}) << outside;
    EXPECT_EQ(
        ParseLogMarkup("<img index=3> " + EscapeLogText(outside) + ": 網域名稱(DNS)更新成功."),
        (Runs{Image(3), Text(" " + outside + ": 網域名稱(DNS)更新成功.")}))
        << outside;
    EXPECT_EQ(ParseLogMarkup("log to <font color=clGreen>" + EscapeLogText(outside) +
                             "Service.log</font>."),
              (Runs{Text("log to "), Text(outside + "Service.log", true), Text(".")}))
        << outside;
  }
}

// A reply that carries line ends, NUL or terminal escapes stays on its one line, and the view
// shows the visible forms as they were written.
TEST(EscapeLogTextTest, ControlCharactersBecomeVisibleAndStayVisible) {
  // written is the escaped form and shown is the text after parsing. They differ where markup
  // characters occur: "<b>" is restored, but "\x0A" stays four visible characters because the
  // parser does not decode it. Backslashes and bytes from 0x80 up pass unchanged, while tab and
  // 0x7F are escaped. The explicit length 3 keeps the NUL, at which a plain literal would end.
  const struct {
    std::string outside, written, shown;
  } cases[] = {
      {"1.2.3.4\r\n[2026-12-21 10:00:00] forged", "1.2.3.4\\x0D\\x0A[2026-12-21 10:00:00] forged",
       "1.2.3.4\\x0D\\x0A[2026-12-21 10:00:00] forged"},
      {std::string("a\0b", 3), "a\\x00b", "a\\x00b"},
      {"\x1b[31mred\x7f\t", "\\x1B[31mred\\x7F\\x09", "\\x1B[31mred\\x7F\\x09"},
      {"<b>\n</b>", "&lt;b&gt;\\x0A&lt;/b&gt;", "<b>\\x0A</b>"},
      {"\\x0A is text", "\\x0A is text", "\\x0A is text"},
      {"日本 é ~\x80", "日本 é ~\x80", "日本 é ~\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeLogText(c.outside), c.written) << c.outside;
    const std::string line = "<img index=3> " + EscapeLogText(c.outside) + ": done";
    // The length is given here too, so that NUL is among the characters searched for.
    EXPECT_EQ(line.find_first_of(std::string("\r\n\0", 3)), std::string::npos);
    EXPECT_EQ(ParseLogMarkup(line), (Runs{Image(3), Text(" " + c.shown + ": done")}));
  }
}

}  // namespace
}  // namespace zul

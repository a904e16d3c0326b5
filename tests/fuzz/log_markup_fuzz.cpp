// libFuzzer target for the log markup, whose lines carry text from the update server, the
// settings and the system. Built with -DZUL_FUZZ=ON and clang++; run it with its folder of
// inputs, e.g. <build>/tests/log_markup_fuzz tests/fuzz/log_markup_corpus.
#include "platform/log_markup.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using zul::TLogRun;

void Check(bool condition) {
  if (!condition) std::abort();
}

std::size_t Count(std::string_view text, std::string_view what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos;
       at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// The runs written back as markup, every text escaped.
std::string Markup(const std::vector<TLogRun>& runs) {
  std::string line;
  for (const TLogRun& run : runs) {
    const std::string text = zul::EscapeLogText(run.Text);
    switch (run.Type) {
      case TLogRun::Kind::Image:
        line += "<img index=" + std::to_string(run.Image) + ">";
        break;
      case TLogRun::Kind::Link:
        line += "<a name=\"" + zul::EscapeLogText(run.Name) + "\" hint=\"" +
                zul::EscapeLogText(run.Hint) + "\">" + text + "</a>";
        break;
      case TLogRun::Kind::Text:
        line += run.Green ? "<font color=clGreen>" + text + "</font>" : text;
        break;
    }
  }
  return line;
}

bool HasControl(std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

// Every '<' of the line either opened a recognised tag or is one that the shown texts keep:
// the tags take 1 (image) or 2 (link, green span) each, and decoded "&lt;" may add more.
void CheckNoTagLeaksIntoText(std::string_view line, const std::vector<TLogRun>& runs) {
  std::size_t tagBrackets = 0, shownBrackets = 0;
  for (const TLogRun& run : runs) {
    if (run.Type == TLogRun::Kind::Image) ++tagBrackets;
    if (run.Type == TLogRun::Kind::Link || run.Green) tagBrackets += 2;
    shownBrackets += Count(run.Text, "<");
  }
  const std::size_t written = Count(line, "<");
  Check(tagBrackets <= written);
  Check(shownBrackets >= written - tagBrackets);
  Check(shownBrackets <= written - tagBrackets + Count(line, "&lt;"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::vector<TLogRun> runs = zul::ParseLogMarkup(input);
  CheckNoTagLeaksIntoText(input, runs);
  // Written back, control characters come out in their visible form instead.
  if (!HasControl(input)) Check(zul::ParseLogMarkup(Markup(runs)) == runs);
  if (input.find_first_of("<&") == std::string::npos) {
    Check(input.empty() ? runs.empty() : runs.size() == 1 && runs[0].Text == input);
  }

  // The input as outside text, alone and spliced into a line as the engine splices it: one
  // plain run, and never a control character that could end or split the line.
  const std::string escaped = zul::EscapeLogText(input);
  Check(escaped.find('<') == std::string::npos && !HasControl(escaped));
  const std::vector<TLogRun> alone = zul::ParseLogMarkup(escaped);
  Check(input.empty() ? alone.empty()
                      : alone.size() == 1 && alone[0].Type == TLogRun::Kind::Text &&
                            !alone[0].Green && !HasControl(alone[0].Text));
  if (!HasControl(input)) Check(input.empty() || alone[0].Text == input);
  const std::vector<TLogRun> spliced =
      zul::ParseLogMarkup("<img index=3> " + escaped + ": 網域名稱(DNS)更新成功.");
  Check(spliced.size() == 2 && spliced[0].Type == TLogRun::Kind::Image &&
        spliced[1].Text == " " + (input.empty() ? "" : alone[0].Text) + ": 網域名稱(DNS)更新成功.");
  return 0;
}

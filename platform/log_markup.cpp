/*
 * Splits a log line into text, image and link runs, and escapes text so that it stays plain when
 * such a line is split. ParseLogMarkup looks for each '<' and has ReadTag try one reader per tag
 * form, each with a TTagReader cursor of its own; when no form fits, the '<' stays part of the
 * plain text around it. Entities are decoded only after the borders of a tag are found, so a
 * decoded '<' cannot open another tag. Decode and EscapeLogText work from the same entity table.
 */
#include "platform/log_markup.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace zul {
namespace {

struct TEntity {
  std::string_view Encoded;
  char Plain;
};

// Used in both directions, so an entry added here is escaped and decoded alike. No encoded form is
// the beginning of another, so the order does not matter to Decode.
constexpr TEntity kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};

constexpr std::size_t kMaxImageDigits = 9;  // any such index fits an int

// Works in a single pass and never looks at its own output: in "&amp;lt;" the first five
// characters give '&', the search goes on at 5, and "lt;" is copied as it stands. The result is
// "&lt;", not '<'.
std::string Decode(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  std::size_t from = 0;
  for (std::size_t amp = text.find('&'); amp != std::string_view::npos;
       amp = text.find('&', from)) {
    plain.append(text.substr(from, amp - from));
    from = amp + 1;
    // Added as a plain '&' first and overwritten if an entity matches; an '&' that starts no
    // entity is thus kept, and the search resumes right behind it.
    plain += '&';
    for (const TEntity& entity : kEntities) {
      if (text.substr(amp, entity.Encoded.size()) == entity.Encoded) {
        plain.back() = entity.Plain;
        from = amp + entity.Encoded.size();
        break;
      }
    }
  }
  plain.append(text.substr(from));
  return plain;
}

// Reads one tag from its '<'. Every Take consumes what it matched, or nothing when it does not
// match; a tag that fails anywhere is dropped as a whole.
class TTagReader {
 public:
  TTagReader(std::string_view line, std::size_t at) : line_(line), pos_(at) {}

  std::size_t Position() const { return pos_; }

  bool Take(std::string_view literal) {
    if (line_.substr(pos_, literal.size()) != literal) return false;
    pos_ += literal.size();
    return true;
  }

  // A '"'-quoted value without '<' inside.
  std::optional<std::string_view> TakeQuoted() {
    if (line_.substr(pos_, 1) != "\"") return std::nullopt;
    const std::size_t end = line_.find_first_of("\"<", pos_ + 1);
    if (end == std::string_view::npos || line_[end] != '"') return std::nullopt;
    // The cursor moves only after both checks, so a failed call lets ReadLink try TakeBare from
    // the same place.
    ++pos_;
    return TakeUpTo(end, 1);
  }

  // A bare value: one or more characters up to a blank.
  std::optional<std::string_view> TakeBare() {
    const std::size_t end = line_.find_first_of(" \"<>", pos_);
    // The blank is checked but not consumed, because the " hint=" that ReadLink takes next begins
    // with it.
    if (end == pos_ || end == std::string_view::npos || line_[end] != ' ') return std::nullopt;
    return TakeUpTo(end, 0);
  }

  // The text up to `close`, without '<' inside, and `close` itself.
  std::optional<std::string_view> TakeEnclosed(std::string_view close) {
    const std::size_t end = line_.find('<', pos_);
    if (end == std::string_view::npos || line_.substr(end, close.size()) != close) {
      return std::nullopt;
    }
    return TakeUpTo(end, close.size());
  }

  // Reads at most kMaxImageDigits digits. A tenth digit stays unread, so ReadImage finds it where
  // '>' must be and rejects the tag instead of overflowing the int. "12>" gives 1, then 1 * 10 + 2
  // = 12.
  std::optional<int> TakeIndex() {
    std::size_t end = pos_;
    while (end < line_.size() && end - pos_ < kMaxImageDigits && line_[end] >= '0' &&
           line_[end] <= '9') {
      ++end;
    }
    if (end == pos_) return std::nullopt;
    int index = 0;
    for (char digit : TakeUpTo(end, 0)) index = index * 10 + (digit - '0');
    return index;
  }

 private:
  std::string_view TakeUpTo(std::size_t end, std::size_t skip) {
    const std::string_view value = line_.substr(pos_, end - pos_);
    pos_ = end + skip;
    return value;
  }

  std::string_view line_;
  // Moves only over characters found in line_, so it never passes the end, where substr would
  // throw.
  std::size_t pos_;
};

std::optional<TLogRun> ReadImage(TTagReader& tag) {
  if (!tag.Take("<img index=")) return std::nullopt;
  const std::optional<int> index = tag.TakeIndex();
  if (!index || !tag.Take(">")) return std::nullopt;
  TLogRun run;
  run.Type = TLogRun::Kind::Image;
  run.Image = *index;
  return run;
}

std::optional<TLogRun> ReadLink(TTagReader& tag) {
  if (!tag.Take("<a name=")) return std::nullopt;
  std::optional<std::string_view> name = tag.TakeQuoted();
  // A broken quoted name cannot slip through here: TakeBare stops at the opening quote with
  // nothing read and fails too.
  if (!name) name = tag.TakeBare();
  if (!name || !tag.Take(" hint=")) return std::nullopt;
  const std::optional<std::string_view> hint = tag.TakeQuoted();
  if (!hint || !tag.Take(">")) return std::nullopt;
  const std::optional<std::string_view> text = tag.TakeEnclosed("</a>");
  if (!text) return std::nullopt;
  TLogRun run;
  run.Type = TLogRun::Kind::Link;
  run.Name = Decode(*name);
  run.Hint = Decode(*hint);
  run.Text = Decode(*text);
  return run;
}

std::optional<TLogRun> ReadGreen(TTagReader& tag) {
  if (!tag.Take("<font color=clGreen>")) return std::nullopt;
  const std::optional<std::string_view> text = tag.TakeEnclosed("</font>");
  if (!text) return std::nullopt;
  TLogRun run;
  run.Text = Decode(*text);
  run.Green = true;
  return run;
}

// The tag that starts at `at` (a '<'), and the position after it.
std::optional<TLogRun> ReadTag(std::string_view line, std::size_t& at) {
  for (auto read : {ReadImage, ReadLink, ReadGreen}) {
    // A new cursor for each form, since a failed reader may already have consumed part of the tag.
    TTagReader tag(line, at);
    if (std::optional<TLogRun> run = read(tag)) {
      at = tag.Position();
      return run;
    }
  }
  return std::nullopt;
}

void AddPlain(std::vector<TLogRun>& runs, std::string_view plain) {
  if (plain.empty()) return;
  TLogRun run;
  run.Text = Decode(plain);
  runs.push_back(std::move(run));
}

}  // namespace

// For "a<b<img index=3>c" the '<' at 1 starts no tag and the one at 3 does, so the runs are "a<b",
// image 3 and, from position 16, "c".
std::vector<TLogRun> ParseLogMarkup(std::string_view line) {
  std::vector<TLogRun> runs;
  std::size_t plain = 0;  // where the plain text not yet added starts
  std::size_t pos = line.find('<');
  while (pos != std::string_view::npos) {
    std::size_t after = pos;
    if (std::optional<TLogRun> run = ReadTag(line, after)) {
      AddPlain(runs, line.substr(plain, pos - plain));
      runs.push_back(std::move(*run));
      plain = after;
      pos = line.find('<', after);
    } else {
      // The start of the pending plain text stays where it was, so the rejected '<' goes into the
      // next text run.
      pos = line.find('<', pos + 1);
    }
  }
  AddPlain(runs, line.substr(plain));
  return runs;
}

std::string EscapeLogText(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    // Without the cast, bytes from 0x80 up, as in UTF-8 text, would be negative where char is
    // signed and count as control characters.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      // CR, LF and NUL would end or split the line, escape sequences would reach terminals.
      static constexpr char kHex[] = "0123456789ABCDEF";
      // A line feed, 0x0A, has the halves 0 and 10 and becomes "\x0A".
      escaped += "\\x";
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 0x0F];
      continue;
    }
    const auto entity = std::find_if(std::begin(kEntities), std::end(kEntities),
                                     [c](const TEntity& e) { return e.Plain == c; });
    if (entity == std::end(kEntities)) {
      escaped += c;
    } else {
      escaped += entity->Encoded;
    }
  }
  return escaped;
}

}  // namespace zul

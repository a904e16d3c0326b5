#include "hosts/host_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zul {
namespace {

// One entry written compactly: "G:name=m1,m2" for a group, "H:name" for a host.
std::string Describe(const THostEntry& entry) {
  if (!entry.IsGroup) return "H:" + entry.Name;
  std::string text = "G:" + entry.Name + "=";
  for (std::size_t i = 0; i < entry.Members.size(); ++i) text += (i ? "," : "") + entry.Members[i];
  return text;
}

std::vector<std::string> Parse(const std::string& text, HostNameRule rule) {
  std::vector<std::string> described;
  for (const THostEntry& entry : ParseHostList(text, rule)) described.push_back(Describe(entry));
  return described;
}

struct GrammarCase {
  const char* text;
  std::vector<std::string> stored;  // as the service reads it
};

TEST(HostListGrammar, EntriesInOrderOfFirstAppearance) {
  const GrammarCase cases[] = {
      {"office,pc1|office,pc2|#,nas|laptop|", {"G:office=pc1,pc2", "H:nas", "H:laptop"}},
      {"#,a|", {"H:a"}},
      {"a|", {"H:a"}},
      // The groups keep their place among the hosts; the desktop sorts them into sections.
      {"a|g,x|b|g,y|", {"H:a", "G:g=x,y", "H:b"}},
      {"a|a|", {"H:a", "H:a"}},          // hosts are never merged
      {"G,x|g,y|", {"G:G=x", "G:g=y"}},  // group names compare exactly
      {"a|b", {"H:a", "H:b"}},           // a last entry without "|"
      {"g,x", {"G:g=x"}},
      {"g,", {"G:g="}},               // a trailing "," names a group and adds no host
      {"x,y,z|", {"G:x=", "G:y=z"}},  // every "," closes a group field
      {"a||", {"H:a", "H:"}},
      {" a ,b |", {"G: a =b "}},  // nothing is trimmed
      {"", {}},
  };
  for (const GrammarCase& c : cases)
    EXPECT_EQ(Parse(c.text, HostNameRule::AsStored), c.stored) << c.text;
}

TEST(HostListGrammar, DesktopCaptionsLoseTheFirstDashDotOnly) {
  const std::vector<THostEntry> shown =
      ParseHostList("a-.b-.c|g-.1,m-.n-.o|", HostNameRule::Captions);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].Name, "a-.b-.c");
  EXPECT_EQ(shown[0].Caption, "ab-.c");
  EXPECT_EQ(shown[0].Members, std::vector<std::string>{"a-.b-.c"});
  EXPECT_EQ(shown[1].Name, "g-.1");
  EXPECT_EQ(shown[1].Caption, "g-.1");  // a group's caption is its name
  EXPECT_EQ(shown[1].Members, std::vector<std::string>{"mn-.o"});

  const std::vector<THostEntry> stored =
      ParseHostList("a-.b-.c|g-.1,m-.n-.o|", HostNameRule::AsStored);
  EXPECT_EQ(stored[0].Caption, "a-.b-.c");
  EXPECT_EQ(stored[1].Members, std::vector<std::string>{"m-.n-.o"});
}

TEST(CheckedNames, SplitAtEveryBar) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"office|pc1|", {"office", "pc1"}},
      {"a||b", {"a", "", "b"}},
      {"last", {"last"}},
      {"|", {""}},
      {"", {}},
  };
  for (const auto& [text, names] : cases) {
    EXPECT_EQ(SplitCheckedNames(text), names) << text;
    if (!names.empty() && std::string(text).back() == '|') {
      EXPECT_EQ(JoinCheckedNames(names), text);
    }
  }
}

TEST(CheckedNames, ATickedNameMeansTheGroupBeforeTheHost) {
  const THostEntry host{false, "x", "x", {"x"}};
  const THostEntry group{true, "x", "x", {}};
  const THostEntry other{false, "y", "y", {"y"}};
  const std::vector<const THostEntry*> items = {&host, &group, &other};
  auto find = [&](const std::string& name, bool isGroup) -> const THostEntry* {
    for (const THostEntry* item : items)
      if (item->Name == name && item->IsGroup == isGroup) return item;
    return nullptr;
  };
  EXPECT_EQ(FindCheckedItem("x", find), &group);
  EXPECT_EQ(FindCheckedItem("y", find), &other);
  EXPECT_EQ(FindCheckedItem("z", find), nullptr);
}

}  // namespace
}  // namespace zul

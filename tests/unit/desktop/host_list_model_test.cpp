/*
 * Loads host lists in their text form into a THostListModel and checks the rows, roles, ticks and
 * status images that come back out. Load runs the parser and the model in one step, and Captions
 * collects the display text of the rows so that a whole list can be compared at once. The row
 * numbers used throughout follow from one layout: group header, groups, host header, hosts. Each
 * group therefore moves the host header and the hosts down by one row.
 */
#include "desktop/host_list_model.h"

#include <gtest/gtest.h>
#include <QPointer>
#include <QSignalSpy>

#include <string>
#include <vector>

namespace zul::test {
namespace {

constexpr int kHeader = THostListModel::HeaderRole;

std::vector<std::string> Captions(const THostListModel& model) {
  std::vector<std::string> captions;
  for (int row = 0; row < model.rowCount(); ++row)
    captions.push_back(model.index(row).data().toString().toStdString());
  return captions;
}

void Load(THostListModel& model, const std::string& text) {
  model.Load(ParseHostList(text, HostNameRule::Captions));
}

TEST(HostListModelTest, GroupsAboveTheHostHeaderAndHostsBelow) {
  THostListModel model;
  EXPECT_EQ(Captions(model), (std::vector<std::string>{"群組  ", "主機 "}));
  EXPECT_TRUE(model.OnlyHeaders());

  // Entries end at a bar and split at commas. The two office entries merge into one group with two
  // members, while "#,nas" and the bare "laptop" both become hosts. Two groups put the host header
  // at row 3 and laptop at row 5.
  Load(model, "office,pc1|office,pc2|#,nas|laptop|lab,x|");
  EXPECT_EQ(Captions(model),
            (std::vector<std::string>{"群組  ", "office", "lab", "主機 ", "nas", "laptop"}));
  EXPECT_FALSE(model.OnlyHeaders());
  EXPECT_EQ(model.HostHeaderRow(), 3);
  for (int row : {0, 3}) {
    const QModelIndex header = model.index(row);
    EXPECT_TRUE(header.data(kHeader).toBool());
    EXPECT_FALSE(header.data(Qt::CheckStateRole).isValid()) << "no tick box";
    EXPECT_EQ(model.flags(header), Qt::ItemIsEnabled);
    EXPECT_EQ(model.Item(row), nullptr);
  }
  const QModelIndex office = model.index(1);
  EXPECT_TRUE(office.data(THostListModel::GroupRole).toBool());
  EXPECT_EQ(office.data(THostListModel::MemberCountRole).toInt(), 2);
  EXPECT_EQ(office.data(THostListModel::MembersRole).toStringList(), QStringList({"pc1", "pc2"}));
  EXPECT_EQ(office.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
  EXPECT_EQ(office.data(THostListModel::StatusImageRole).toInt(), 1);
  EXPECT_EQ(model.flags(office), Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
  EXPECT_EQ(model.FindItem("office", true), model.Item(1));
  EXPECT_EQ(model.FindItem("office", false), nullptr);
  EXPECT_EQ(model.RowOf(model.FindItem("laptop", false)), 5);
}

TEST(HostListModelTest, CaptionsLoseTheirFirstDashDotButNamesStayAsSent) {
  // For a host the caption drops the first "-." and the member list keeps the sent name. For a
  // group it is the other way round: the caption stays whole and the member loses the mark, so
  // "m-.x" is listed as "mx".
  struct Case {
    std::string text, caption, name;
    QStringList members;
  } cases[] = {
      {"a-.b-.c|", "ab-.c", "a-.b-.c", {"a-.b-.c"}},
      {"#,a-.b|", "ab", "a-.b", {"a-.b"}},
      {"g-.1,m-.x|", "g-.1", "g-.1", {"mx"}},  // groups show their name
      {"-.|", "", "-.", {"-."}},
  };
  for (const Case& c : cases) {
    THostListModel model;
    Load(model, c.text);
    ASSERT_EQ(model.rowCount(), 3) << c.text;
    // One entry gives three rows. A group sits at row 1; for a host, row 1 is the host header,
    // where Item gives null, and the item is at row 2.
    const int row = model.Item(1) ? 1 : 2;
    const QModelIndex at = model.index(row);
    EXPECT_EQ(at.data().toString().toStdString(), c.caption) << c.text;
    EXPECT_EQ(at.data(THostListModel::NameRole).toString().toStdString(), c.name) << c.text;
    EXPECT_EQ(model.Item(row)->Name, c.name) << c.text;
    EXPECT_EQ(at.data(THostListModel::MembersRole).toStringList(), c.members) << c.text;
  }
}

TEST(HostListModelTest, OnlyItemRowsTickAndEveryChangeIsReported) {
  THostListModel model;
  Load(model, "g,a|b|");
  QSignalSpy ticks(&model, &THostListModel::TickChanged);

  EXPECT_FALSE(model.setData(model.index(0), Qt::Checked, Qt::CheckStateRole));
  model.SetTicked(2, true);
  EXPECT_FALSE(model.Ticked(2)) << "a header row stays unticked";
  EXPECT_TRUE(ticks.isEmpty());

  EXPECT_TRUE(model.setData(model.index(3), Qt::Checked, Qt::CheckStateRole));
  EXPECT_TRUE(model.Ticked(3));
  // Setting the state a row already has succeeds but emits nothing. The three signals are row 3
  // on, row 1 on and row 1 off.
  EXPECT_TRUE(model.setData(model.index(3), Qt::Checked, Qt::CheckStateRole));
  model.SetTicked(1, true);
  model.SetTicked(1, false);
  ASSERT_EQ(ticks.size(), 3) << "a tick that does not change is no change";
  EXPECT_EQ(ticks[0][0].toInt(), 3);
  EXPECT_EQ(ticks[2][0].toInt(), 1);
  EXPECT_EQ(model.index(3).data(Qt::CheckStateRole).toInt(), Qt::Checked);
}

TEST(HostListModelTest, StatusImageOfOneRowOrOfEveryRow) {
  THostListModel model;
  Load(model, "g,a|b|");
  model.SetStatusImage(3, 4);
  EXPECT_EQ(model.StatusImage(3), 4);
  EXPECT_EQ(model.StatusImage(1), 1);
  model.SetStatusImage(THostListModel::kAllRows, 14);
  // The loop includes both header rows, so kAllRows has to reach them too.
  for (int row = 0; row < model.rowCount(); ++row) EXPECT_EQ(model.StatusImage(row), 14) << row;
}

TEST(HostListModelTest, ResetFreesTheItemsAndListsOfThemSeeNull) {
  THostListModel model;
  Load(model, "g,a|b|");
  // A QPointer turns null when its object is destroyed, so these checks show that Reset deletes
  // the items and does not merely drop the rows.
  QPointer<TUpdateItem> group = model.Item(1);
  TUpdateList pending{model.Item(3), group};
  model.Reset();
  EXPECT_TRUE(model.OnlyHeaders());
  EXPECT_TRUE(group.isNull());
  EXPECT_TRUE(pending[0].isNull() && pending[1].isNull());
  EXPECT_EQ(model.RowOf(nullptr), -1);
}

}  // namespace
}  // namespace zul::test

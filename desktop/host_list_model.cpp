/*
 * Holds the list as one vector of rows and serves it to views by role and to the program by row
 * number. Load is the one place that builds rows, and it puts in both headers even for an empty
 * list. User ticks arrive in setData and end in SetTicked, so they emit the same signals as ticks
 * set by the program. Pointers given out by Item and FindItem belong to their rows and dangle
 * after the next Load or Reset.
 */
#include "desktop/host_list_model.h"

#include "desktop/host_list_texts.h"
#include "engine/status_images.h"

#include <QStringList>

#include <algorithm>

namespace zul {

// A null Item is the one mark of a header row; every test for headers goes by it.
struct THostListModel::Row {
  std::unique_ptr<TUpdateItem> Item;  // null for a header row
  std::string Caption;
  bool Ticked = false;
  int Image = kImageNone;
};

namespace {

QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

THostListModel::THostListModel(QObject* parent) : QAbstractListModel(parent) {
  Load({});
}

// Defined here because destroying rows_ needs the complete Row, which the class only declares.
THostListModel::~THostListModel() = default;

// --- rows

void THostListModel::Reset() {
  Load({});
}

void THostListModel::Load(std::vector<THostEntry> entries) {
  beginResetModel();
  rows_.clear();
  rows_.push_back(Row{nullptr, host_list_texts::kGroupHeader, false, kImageNone});
  // Two passes sort the entries by kind and keep their order within it: host A, group B, group C,
  // host D become header, B, C, header, A, D. Each entry is moved from in just one pass, since its
  // IsGroup flag stays readable.
  for (const bool groups : {true, false}) {
    if (!groups) rows_.push_back(Row{nullptr, host_list_texts::kHostHeader, false, kImageNone});
    for (THostEntry& entry : entries) {
      if (entry.IsGroup != groups) continue;
      auto item = std::make_unique<TUpdateItem>(entry.Name, entry.IsGroup);
      item->Members = std::move(entry.Members);
      rows_.push_back(Row{std::move(item), std::move(entry.Caption), false, kImageNotTicked});
    }
  }
  endResetModel();
}

int THostListModel::HostHeaderRow() const {
  // Starts at 1 because row 0 is the group header. With no groups the host header is row 1 itself.
  for (std::size_t i = 1; i < rows_.size(); ++i)
    if (!rows_[i].Item) return static_cast<int>(i);
  return 1;
}

bool THostListModel::OnlyHeaders() const {
  return rows_.size() == 2;
}

bool THostListModel::IsHeader(int row) const {
  return row >= 0 && row < rowCount() && !rows_[row].Item;
}

TUpdateItem* THostListModel::Item(int row) const {
  return row >= 0 && row < rowCount() ? rows_[row].Item.get() : nullptr;
}

int THostListModel::RowOf(const TUpdateItem* item) const {
  if (!item) return -1;
  // Compares addresses only and reads nothing through item.
  const auto at = std::find_if(rows_.begin(), rows_.end(),
                               [item](const Row& row) { return row.Item.get() == item; });
  return at == rows_.end() ? -1 : static_cast<int>(at - rows_.begin());
}

TUpdateItem* THostListModel::FindItem(const std::string& name, bool isGroup) const {
  for (const Row& row : rows_)
    if (row.Item && row.Item->IsGroup == isGroup && row.Item->Name == name) return row.Item.get();
  return nullptr;
}

bool THostListModel::Ticked(int row) const {
  // Item also checks the range, so it has to come before rows_ is indexed.
  return Item(row) && rows_[row].Ticked;
}

void THostListModel::SetTicked(int row, bool ticked) {
  // Without the test for an unchanged tick, a TickChanged handler that sets the same value again
  // would set off another signal.
  if (!Item(row) || rows_[row].Ticked == ticked) return;
  rows_[row].Ticked = ticked;
  const QModelIndex at = index(row);
  emit dataChanged(at, at, {Qt::CheckStateRole});
  // Sent last, so that a handler already finds the new tick in the model.
  emit TickChanged(row);
}

int THostListModel::StatusImage(int row) const {
  return row >= 0 && row < rowCount() ? rows_[row].Image : kImageNone;
}

void THostListModel::SetStatusImage(int row, int image) {
  if (row == kAllRows) {
    // One signal covers the whole list, sent even if no image differs. The range from row 0 is
    // valid because the headers are always there.
    for (Row& each : rows_) each.Image = image;
    emit dataChanged(index(0), index(rowCount() - 1), {StatusImageRole});
    return;
  }
  if (row < 0 || row >= rowCount() || rows_[row].Image == image) return;
  rows_[row].Image = image;
  const QModelIndex at = index(row);
  emit dataChanged(at, at, {StatusImageRole});
}

// --- the model interface

int THostListModel::rowCount(const QModelIndex& parent) const {
  // A flat list has rows only below the invalid root index; Qt expects 0 for any other parent.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant THostListModel::data(const QModelIndex& index, int role) const {
  // Also turns away indexes of another model or past the end, so the row number can be used
  // unchecked below.
  if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
  const Row& row = rows_[index.row()];
  switch (role) {
    case Qt::DisplayRole:
      return Text(row.Caption);
    case Qt::CheckStateRole:
      // No value, as opposed to Unchecked, means that no tick box is drawn.
      if (!row.Item) return {};
      return row.Ticked ? Qt::Checked : Qt::Unchecked;
    case StatusImageRole:
      return row.Image;
    case HeaderRole:
      return !row.Item;
    case GroupRole:
      return row.Item && row.Item->IsGroup;
    case NameRole:
      return row.Item ? Text(row.Item->Name) : QString();
    case MemberCountRole:
      return row.Item ? static_cast<int>(row.Item->Members.size()) : 0;
    case MembersRole: {
      QStringList members;
      if (row.Item)
        for (const std::string& member : row.Item->Members) members << Text(member);
      return members;
    }
    default:
      return {};
  }
}

bool THostListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || !checkIndex(index, CheckIndexOption::IndexIsValid)) {
    return false;
  }
  if (!rows_[index.row()].Item) return false;
  // Anything but a full check, a partial one included, counts as unticked.
  SetTicked(index.row(), value.toInt() == Qt::Checked);
  return true;
}

// No row is ever selectable: the list never shows a selection.
Qt::ItemFlags THostListModel::flags(const QModelIndex& index) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return Qt::NoItemFlags;
  if (!rows_[index.row()].Item) return Qt::ItemIsEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
}

}  // namespace zul

#pragma once

#include "engine/update_item.h"
#include "hosts/host_list.h"

#include <QAbstractListModel>

#include <memory>
#include <string>
#include <vector>

namespace zul {

// The rows of the host list, top to bottom: the header row GroupHeader, one row per group,
// the header row HostHeader, one row per host. Header rows carry no item, never tick and show
// as separators; every other row owns its TUpdateItem. Freeing the rows (Reset, Load) frees the
// items, and any TUpdateList that still refers to them sees null entries from then on.
// A tick changes through setData (the user) or SetTicked (the program); either way TickChanged
// follows, which the controller answers as ListView1Change. Main thread only.
class THostListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role {
    StatusImageRole = Qt::UserRole + 1,  // int: index of the status image, -1 for none
    HeaderRole,                          // bool: a header row
    GroupRole,                           // bool: a group row
    NameRole,                            // QString: the item's Name, as the server sent it
    MemberCountRole,                     // int: the item's Members (a host: 1)
    MembersRole,                         // QStringList: a group's hosts without their first
                                         // "-."; a host's own name
  };

  static constexpr int kGroupHeaderRow = 0;
  static constexpr int kAllRows = -1;

  explicit THostListModel(QObject* parent = nullptr);
  ~THostListModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Frees every row and its item; then only the two header rows remain.
  void Reset();
  // Reset, then the rows of the entries: groups above HostHeader, hosts below, in order.
  void Load(std::vector<THostEntry> entries);

  int HostHeaderRow() const;
  bool OnlyHeaders() const;
  bool IsHeader(int row) const;
  TUpdateItem* Item(int row) const;          // null for a header row or a row out of range
  int RowOf(const TUpdateItem* item) const;  // -1 when no row holds it
  // The item of the first row from the top with that Name and kind; null when none.
  TUpdateItem* FindItem(const std::string& name, bool isGroup) const;

  bool Ticked(int row) const;
  void SetTicked(int row, bool ticked);  // header rows stay unticked
  int StatusImage(int row) const;
  void SetStatusImage(int row, int image);  // kAllRows: every row, header rows included

 signals:
  void TickChanged(int row);

 private:
  struct Row;
  std::vector<Row> rows_;
};

}  // namespace zul

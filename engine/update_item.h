#pragma once

#include "platform/http_client.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <string>
#include <vector>

namespace zul {

// One host or group of the account. Rows of the desktop host list own their items (the
// desktop finds an item's row through its model), the service owns its own. Lists of items hold
// QPointers, so an item freed during a nested wait (the host list being rebuilt while an update
// runs) simply drops out of every list that refers to it.
class TUpdateItem : public QObject {
  Q_OBJECT
 public:
  TUpdateItem(const std::string& name, bool isGroup, QObject* parent = nullptr);
  ~TUpdateItem() override;  // runs ReleaseClient

  std::unique_ptr<THttpClient> Client;  // own client while a single update runs
  bool IsGroup = false;
  std::string Name;
  std::vector<std::string> Members;
  bool Selected = false;

  void UpdateSingle();
  void SingleRequestDone(THttpClient* client, THttpRequest kind, uint16_t error);
  // The log line and row image of one reply code; for -1 the line names the current
  // RetryDelay, so the caller takes NextRetryDelay first.
  void ShowReplyResult(int code);
  void ReleaseClient();
};

// An ordered list of references to items; it owns none of them. A null entry is an empty
// element (an item that was freed, or the placeholder of a cycle that has not failed).
using TUpdateList = std::vector<QPointer<TUpdateItem>>;

}  // namespace zul

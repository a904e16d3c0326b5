// Filled in by the address/update work.
#include "service/zul_service.h"

#include "engine/address_detection.h"

namespace zul {

void TToviraZulService::CreateAddressWork() {}
void TToviraZulService::CheckRemoteAddress() {}
void TToviraZulService::SetAddressMode(bool) {}

}  // namespace zul

#pragma once

#include "foundation/globals.h"
#include "platform/http_client.h"
#include "service/zul_service.h"
#include "tests/unit/support/fake_http_client.h"
#include "tests/unit/support/sandbox.h"

#include <memory>

namespace zul::test {

// A sandbox with the engine in service mode, fake HTTP clients and the update server on
// 127.0.0.1. The service object is made on the first Service(), so a test can write settings
// that its creation reads.
class ServiceTest : public GlobalsTest {
 protected:
  void SetUp() override {
    GlobalsTest::SetUp();
    SetHttpClientFactory([] { return std::make_unique<FakeHttpClient>(); });
    Globals->Registry.WriteString("UpdateServer", "http://127.0.0.1:8245");
    Engine(true);
  }
  void TearDown() override {
    service.reset();
    GlobalsTest::TearDown();
  }

  TToviraZulService& Service() {
    if (!service) service = std::make_unique<TToviraZulService>();
    return *service;
  }

  std::unique_ptr<TToviraZulService> service;
};

}  // namespace zul::test

/*
 * Runs ReportsFailure over one table of log messages and compares the verdict for each. Many rows
 * join the engine's text constants with literal prefixes, so a reworded constant is tested in its
 * new wording without an edit here. The last rows are near misses in the shape of the image tag.
 */
#include "engine/failure_lines.h"

#include "engine/address_texts.h"
#include "engine/engine_texts.h"
#include "engine/update_texts.h"

#include <gtest/gtest.h>

namespace zul::test {
namespace {

// The image number has to be taken as a whole: 14 marks a failure, while 140, which starts with
// the same digits, does not. A tag with no number or no closing bracket counts as no tag.
TEST(FailureLinesTest, ErrorImagesAndRetryLinesAreFailures) {
  using namespace update_texts;
  using namespace address_texts;
  const struct {
    std::string text;
    bool failure;
  } cases[] = {
      {std::string(kCycleFailed) + "60" + kSecondsEnd, true},
      {std::string("<img index=2> b") + kNoCode + "60" + kNoCodeEnd, true},
      {std::string("<img index=6> r") + kWebRedirect, true},
      {std::string("<img index=7> m") + kNoSuchHost, true},
      {"<img index=8> no hosts", true},
      {std::string("<img index=10> u") + kHostUnusable, true},
      {std::string("<img index=12> busy") + kTooManyUpdates, true},
      {std::string("<img index=14> login") + kBadLogin, true},
      {std::string("pc1") + kSingleFailed + "120" + kSecondsEnd, true},
      {std::string(kCheckFailedService) + "240" + kRetrySecondsEnd, true},
      {std::string(kCheckFailedDesktop) + "60" + kRetrySecondsEnd, true},
      {std::string("future") + kUnsupported, true},
      // Successes, notes and the schedule's hold are not.
      {std::string("<img index=3> a") + kUpdated, false},
      {std::string("<img index=4> a") + kCurrent, false},
      {std::string("<img index=3> team") + kGroupUpdated, false},
      {kScheduleRefused, false},
      {texts::kLoggingStarted, false},
      {kCheckingService, false},
      {std::string(kAddressFound) + "203.0.113.7" + kAddressFoundEnd, false},
      {std::string(kUpdatingHost) + "pc1", false},
      // Only an image that opens the message counts.
      {"a <img index=2> b", false},
      {"<img index=2", false},
      {"<img index=> x", false},
      {"<img index=140> x", false},
      {"", false},
  };
  // The text is printed on a mismatch because all rows share this one assertion.
  for (const auto& c : cases) EXPECT_EQ(ReportsFailure(c.text), c.failure) << c.text;
}

}  // namespace
}  // namespace zul::test

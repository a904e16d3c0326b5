/*
 * Decides whether a log text reports a failure, which LogEvent turns into the warning or info
 * priority of the service's journal line. The leading image is tried first, then known phrases.
 */
#include "engine/failure_lines.h"

#include "engine/address_texts.h"
#include "engine/status_images.h"
#include "engine/update_texts.h"

#include <algorithm>
#include <cctype>

namespace zul {
namespace {

constexpr int kFailureImages[] = {kImageRetryPending, kImageRedirect, kImageNoSuchHost,
                                  kImageNoHosts,      kImageBanned,   kImageTooMany,
                                  kImageBadLogin};

// Failure lines that carry no image.
constexpr const char* kFailureTexts[] = {
    address_texts::kCheckFailedDesktop,
    address_texts::kCheckFailedService,
    update_texts::kSingleFailed,
    update_texts::kUnsupported,
};

// An array, not a pointer, so that sizeof minus the terminator gives its length, 11.
constexpr const char kImagePrefix[] = "<img index=";

// The image a message starts with, kImageNone without one.
int LeadingImage(const std::string& text) {
  const std::size_t start = sizeof kImagePrefix - 1;
  if (text.compare(0, start, kImagePrefix) != 0) return kImageNone;
  const std::size_t end = text.find('>', start);
  // Only one or two characters may stand before the closing bracket: 18 gives 18, 180 gives
  // kImageNone.
  if (end == std::string::npos || end == start || end - start > 2) return kImageNone;
  int image = 0;
  for (std::size_t i = start; i < end; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return kImageNone;
    image = image * 10 + (text[i] - '0');
  }
  return image;
}

}  // namespace

bool ReportsFailure(const std::string& text) {
  const int image = LeadingImage(text);
  if (std::find(std::begin(kFailureImages), std::end(kFailureImages), image) !=
      std::end(kFailureImages))
    return true;
  // Searched anywhere in the text, since the delay follows the phrase in a failed check's line.
  return std::any_of(
      std::begin(kFailureTexts), std::end(kFailureTexts),
      [&text](const char* failure) { return text.find(failure) != std::string::npos; });
}

}  // namespace zul

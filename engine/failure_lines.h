#pragma once

#include <string>

namespace zul {

// Whether a log message reports a failure: an outcome shown with an error image (the server
// unreachable and a retry pending, a web redirect, no such host, no hosts, a banned account or
// unusable host, too many updates, a wrong login), a retry line of the address check or of a
// single update, or a reply that calls for a newer version. A request held back by the schedule
// is not one: the schedule does what the user asked. The service gives these lines the journal's
// warning priority, so the journal's warnings list exactly the failures.
bool ReportsFailure(const std::string& text);

}  // namespace zul

// JSON for machines: one object per finding, on one line, as the scan reports it, and a summary
// object at the end (JSON Lines). Every string is valid UTF-8; a path that is not carries its exact
// bytes in hexadecimal beside its readable form.
#pragma once

#include "validator/core/ScanFinding.h"
#include "validator/report/ScanSummary.h"

#include <string>

namespace qvx::report {

// {"type":"finding","kind":"failure","path":"...","reason":"io_error","reason_text":"...",...}
// without a line end.
std::string findingJson(const ScanFinding& finding);
// {"type":"summary","folder":"...","files_found":3,...} without a line end.
std::string summaryJson(const ScanSummary& summary);

// A JSON string literal, quotes included, of text taken as UTF-8 (other bytes become U+FFFD).
std::string jsonString(std::string_view text);

} // namespace qvx::report

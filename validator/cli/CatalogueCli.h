// The catalogue on the command line: handed to the scan, which opens it, when --remember or
// --verify-only asks for it, and afterwards (or instead of a scan) its summary, the gone files and the
// checksum list.
#pragma once

#include "validator/catalogue/ContentCatalogue.h"
#include "validator/cli/CliOptions.h"
#include "validator/report/ScanSummary.h"

#include <memory>

namespace qvx::cli {

// The catalogue for the scan, or none when the options do not ask for one. The scan opens it and
// tells why when it cannot be used (held by another scan, not a catalogue, missing for --verify-only).
std::shared_ptr<ContentCatalogue> ScanCatalogue(const CliOptions& options);

// The catalogue's figures for the JSON summary and the monitoring file: the files its plan passed
// over and how much of the tree was verified lately (once the scan's reading has ended).
void AddCatalogueFigures(const ContentCatalogue& catalogue, report::ScanSummary& summary);

// Tells how a catalogue refused as another folder's is used all the same.
void PrintOtherFolderHint();

// Ends the catalogue's part: commits what waits, prints its summary, the gone files (--gone) and
// writes the checksum list (--export-hashes). catalogue: the scan's, or none when there was no scan.
// Returns status, or the usage status when something could not be read or written (or the scan's
// catalogue could not be opened).
int FinishCatalogue(const CliOptions& options, ContentCatalogue* catalogue, int status, int usageStatus);

} // namespace qvx::cli

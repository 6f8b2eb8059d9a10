// The catalogue on the command line.
#include "validator/cli/CatalogueCli.h"

#include "validator/catalogue/HashExport.h"
#include "validator/cli/Console.h"

#include <cstdio>
#include <string>
#include <vector>

namespace qvx::cli {

namespace {

void printLine(const std::string& text)
{
    std::fputs((text + "\n").c_str(), stderr);
}

// Without --catalogue this passes on an empty path.
std::filesystem::path catalogueFile(const CliOptions& options)
{
    return options.catalogueFile.value_or(std::filesystem::path());
}

// Sends a message to standard error with a line end added, so that standard output carries only
// the gone paths.
CatalogueStore::Folder folderUse(const CliOptions& options)
{
    return options.adoptCatalogue ? CatalogueStore::Folder::Adopt : CatalogueStore::Folder::Recorded;
}

} // namespace

void PrintOtherFolderHint()
{
    printLine("qvx-cli: --adopt-catalogue uses it for this folder all the same.");
}

namespace {

} // namespace

// Only --remember or --verify-only give a scan a catalogue. With --gone or --export-hashes alone,
// FinishCatalogue opens the store itself. A missing --portion becomes 100, so a run without
// --portion and --older-than has a plan that reads every file.
std::shared_ptr<ContentCatalogue> ScanCatalogue(const CliOptions& options)
{
    if (!options.remember && !options.verifyOnly)
        return nullptr;
    auto catalogue = std::make_shared<ContentCatalogue>(options.folder, catalogueFile(options),
                                                        options.verifyOnly, folderUse(options));
    catalogue->setPlan(
        {.portionPercent = options.portion.value_or(100), .olderThanDays = options.olderThanDays});
    return catalogue;
}

// Adds nothing to the summary when the catalogue has no recent verification to report.
void AddCatalogueFigures(const ContentCatalogue& catalogue, report::ScanSummary& summary)
{
    const std::optional<RecentVerification> recent = catalogue.recentVerification();
    if (!recent)
        return;
    summary.verification = {.passedOver = catalogue.figures().passedOver,
                            .within7DaysBytes = recent->within7Days,
                            .within30DaysBytes = recent->within30Days};
}

// The store comes from one of two places. It is the scan's own, taken from the catalogue, or it is
// opened only for reading when no scan ran and --gone or --export-hashes asks for it. When neither
// applies, store stays null and both listings below are skipped.
int FinishCatalogue(const CliOptions& options, ContentCatalogue* catalogue, int status, int usageStatus)
{
    std::unique_ptr<CatalogueStore> store;
    if (catalogue != nullptr) {
        store = catalogue->release();
        // Why was said as the scan began; a stop before it was loaded is no error.
        if (!catalogue->opened())
            return catalogue->openError().empty() ? status : usageStatus;
        if (!options.quiet) {
            printLine(CatalogueSummary(*catalogue));
            if (const std::string recent = RecentVerificationSummary(*catalogue); !recent.empty())
                printLine(recent);
        }
        // A write error still leaves the listings below to run, but the run ends with the usage
        // status.
        if (const std::string error = catalogue->writeError(); !error.empty()) {
            printLine("Not every record could be written: " + error);
            status = usageStatus;
        }
    } else if (options.listGone || options.hashList) {
        try {
            store = OpenCatalogueToRead(options.folder, catalogueFile(options), folderUse(options));
        } catch (const CatalogueFolderError& error) {
            printLine(error.what());
            PrintOtherFolderHint();
            return usageStatus;
        } catch (const CatalogueError& error) {
            printLine(error.what());
            return usageStatus;
        }
    }
    try {
        if (options.listGone && store != nullptr) {
            // After a completed scan, the gone files are those that scan missed. Otherwise they
            // are read from the store's own records.
            const std::vector<std::string> gone =
                catalogue != nullptr && catalogue->completed() ? catalogue->gonePaths() : GoneRecords(*store);
            for (const std::string& path : gone) {
                const std::string text = DisplayText(options.folder / PathFromCatalogueBytes(path));
                std::fwrite(text.data(), 1, text.size(), stdout);
                // With --null each path ends with NUL, so names holding line ends stay whole.
                std::fputc(options.nullEnds ? '\0' : '\n', stdout);
            }
            std::fflush(stdout);
        }
        if (options.hashList && store != nullptr) {
            const HashExportResult written = ExportHashList(*store, *options.hashList);
            if (!written.ok) {
                printLine("Unable to write the checksum list " + DisplayText(*options.hashList) + ": " +
                          written.error);
                status = usageStatus;
            } else if (!options.quiet) {
                std::string line = "Checksums of " + groupedNumber(written.written) + " files written to " +
                                   DisplayText(*options.hashList);
                // Names holding a line end are left out of the checksum list, and only their count
                // is reported.
                if (written.skipped > 0)
                    line += " (" + groupedNumber(written.skipped) +
                            " names holding a line end left out: the list cannot carry them)";
                printLine(line + ".");
            }
        }
    } catch (const CatalogueError& error) {
        // A catalogue error while listing or exporting gives the usage status, and standard output
        // is still flushed below.
        printLine(error.what());
        status = usageStatus;
    }
    std::fflush(stdout);
    return status;
}

} // namespace qvx::cli

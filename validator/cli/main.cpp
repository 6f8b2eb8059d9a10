// qvx-cli: the validator on the command line, on the window's scan core.
#include "QvxVersion.h"
#ifdef QVX_HAVE_CATALOGUE
#include "validator/cli/CatalogueCli.h"
#endif
#include "common/running/RunningMark.h"
#include "validator/cli/CliLogExport.h"
#include "validator/cli/CliOptions.h"
#include "validator/cli/Console.h"
#include "validator/cli/ConsoleScan.h"
#include "validator/cli/MetricsFile.h"
#include "validator/core/ScanPath.h"
#include "validator/report/FindingJson.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

using qvx::cli::ConsoleScan;

constexpr int ExitAllRead = 0;
constexpr int ExitUsage = 2;

void printError(const std::string& message)
{
    std::fputs((message + "\n").c_str(), stderr);
}

// The folder by its absolute path, for what is read later or elsewhere (the summaries, the log).
std::filesystem::path absoluteFolder(const std::filesystem::path& folder)
{
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, ignored);
    return absolute.empty() ? folder : absolute;
}

// The scan's end result (or its state while it runs), for the JSON summary and the monitoring file
// alike, labelled with the folder's absolute path.

qvx::report::ScanSummary scanSummary(const std::filesystem::path& folder, const ConsoleScan& scan,
                                     bool running, bool completed)
{
    qvx::report::ScanSummary summary = scan.summary();
    summary.folder = absoluteFolder(folder);
    summary.endTime = static_cast<std::int64_t>(std::time(nullptr));
    summary.running = running;
    summary.completed = completed;
    return summary;
}

// Where an export went wrong, for the line after "Unable to save log file.".
std::string exportFailure(const qvx::cli::CliLogExportResult& written)
{
    return "Cannot write " + qvx::cli::DisplayText(written.file) + ": " + written.error;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace qvx::cli;
    PrepareConsole();
    const CliOptions options = ParseArguments(NativeArguments(argc, argv));
    switch (options.action) {
    case CliOptions::Action::Help:
        std::fputs(HelpText().c_str(), stdout);
        return ExitAllRead;
    case CliOptions::Action::Version:
        std::fputs("qvx-cli " QVX_VERSION_TEXT "\n", stdout);
        return ExitAllRead;
    case CliOptions::Action::UsageError:
        printError("qvx-cli: " + options.error + "\nTry 'qvx-cli --help' for more information.");
        return ExitUsage;
    case CliOptions::Action::Scan:
        break;
    }

    // A run that cannot scan leaves its status in the monitoring file, beside the last scan's figures.
    const auto noScan = [&options](int status) {
        std::error_code noPath;
        const std::filesystem::path absolute = std::filesystem::absolute(options.folder, noPath);
        std::string ignored;
        if (options.metricsFile)
            WriteNoScanMetricsFile(*options.metricsFile, absolute.empty() ? options.folder : absolute, status,
                                   ignored);
        return status;
    };
    if (!qvx::FolderExists(options.folder)) {
        printError("Selected folder is invalid or does not exist.");
        return noScan(ExitUsage);
    }
    // Checked before the scan, so that a long scan does not end with nowhere to put its log.
    if (options.exportFolder && !qvx::FolderExists(*options.exportFolder)) {
        printError("Export folder is invalid or does not exist.");
        return ExitUsage;
    }
    if (options.csvFile &&
        !qvx::FolderExists(options.csvFile->parent_path().empty() ? std::filesystem::path(".")
                                                                  : options.csvFile->parent_path())) {
        printError("Report folder is invalid or does not exist.");
        return ExitUsage;
    }

#ifdef QVX_HAVE_CATALOGUE
    const std::shared_ptr<qvx::ContentCatalogue> catalogue = ScanCatalogue(options);
    if (!ScanWanted(options))
        return FinishCatalogue(options, nullptr, ExitAllRead, ExitUsage);
#else
    if (options.remember || options.verifyOnly || options.listGone || options.hashList ||
        options.catalogueFile) {
        printError("qvx-cli: this build has no catalogue of file contents");
        return ExitUsage;
    }
#endif

    // Before any thread is started, so that every one inherits it.
    if (options.idle) {
        if (const std::string failed = EnterIdlePriority(); !failed.empty())
            printError("qvx-cli: --idle: cannot set " + failed + "; reading at the usual priority");
    }
    // Held for the scan: an update installed meanwhile would find this program's files in use.
    const qvx::RunningMark runningMark(qvx::kQuorvexRunningMark);
    InstallStopHandler();
    qvx::ScanSettings scanSettings;
#ifdef QVX_HAVE_CATALOGUE
    // Asked for, the catalogue is no option: a scan that cannot use it reads nothing.
    scanSettings.contentCheck = catalogue;
    scanSettings.contentCheckRequired = true;
#endif
    scanSettings.deviceReads = !options.cached;
    scanSettings.readers = options.jobs;
    scanSettings.maxBytesPerSecond = options.maxBytesPerSecond.value_or(0);
    if (options.slowRead)
        scanSettings.slowReadThreshold = *options.slowRead;
    ConsoleScan scan({.showProgress = !options.quiet && StandardErrorIsTerminal(),
                      .showInfoNotes = !options.quiet,
                      .keepFailures = options.exportFolder.has_value(),
                      .keepFindings = options.csvFile.has_value(),
                      .pathEnd = options.nullEnds ? '\0' : '\n',
                      .output = options.json      ? ConsoleScan::Output::Json
                                : options.reasons ? ConsoleScan::Output::Reasons
                                                  : ConsoleScan::Output::Paths,
                      .scan = scanSettings});
    // The monitoring file follows the scan from its start, once a minute and at its end. metricsError
    // holds the reason the last write failed.
    std::string metricsError;
    // With the catalogue's figures, once it has them.
    const auto summaryOf = [&](bool running, bool completed) {
        qvx::report::ScanSummary summary = scanSummary(options.folder, scan, running, completed);
#ifdef QVX_HAVE_CATALOGUE
        if (catalogue)
            AddCatalogueFigures(*catalogue, summary);
#endif
        return summary;
    };
    const auto saveMetrics = [&](bool running, bool completed, std::optional<int> exitStatus) {
        qvx::report::ScanSummary summary = summaryOf(running, completed);
        if (options.remember || options.verifyOnly)
            summary.silentChanges = summary.silentChanges.value_or(0);
        summary.exitStatus = exitStatus;
        return WriteMetricsFile(*options.metricsFile, summary, metricsError);
    };
    const auto metricsFailed = [&] {
        printError("Unable to write the metrics file " + DisplayText(*options.metricsFile) + ": " +
                   metricsError);
        return ExitUsage;
    };
    if (options.metricsFile) {
        // At once: a file that cannot be written ends the run before the scan.
        if (!saveMetrics(true, false, std::nullopt))
            return metricsFailed();
        scan.setCheckpoint([&] { saveMetrics(true, false, std::nullopt); }, std::chrono::minutes(1));
    }
    const bool completed = scan.run(options.folder);
#ifdef QVX_HAVE_CATALOGUE
    if (catalogue && !catalogue->openError().empty()) {
        if (catalogue->ofAnotherFolder())
            PrintOtherFolderHint();
        return noScan(ExitUsage); // said why as the scan began
    }
#endif
    if (!options.quiet) {
        printError(scan.summaryLine(!completed));
        if (const std::string cached = scan.cachedFilesLine(); !cached.empty())
            printError(cached);
        if (const std::string special = scan.specialFilesLine(); !special.empty())
            printError(special);
        // What went before it on standard output (the failed paths) is complete by now.
        std::fflush(stdout);
    }

    int status = ScanExitStatus(completed, scan.state().FailureCount, scan.state().WarningCount,
                                options.strict, StopSignal());
#ifdef QVX_HAVE_CATALOGUE
    if (catalogue || options.listGone || options.hashList)
        status = FinishCatalogue(options, catalogue.get(), status, ExitUsage);
#endif
    if (options.exportFolder) {
        if (scan.failures().empty()) {
            if (!options.quiet)
                printError("Nothing to export.");
        } else {
            const CliLogExportResult written =
                ExportFailureLog(*options.exportFolder, absoluteFolder(options.folder),
                                 scan.state().FailureCount, scan.failures());
            if (!written.ok) {
                printError("Unable to save log file.\n" + exportFailure(written));
                status = ExitUsage;
            } else if (!options.quiet) {
                printError("Log saved as " + DisplayText(written.file));
            }
        }
    }
    if (options.csvFile) {
        const CliLogExportResult written = ExportCsvReport(*options.csvFile, scan.findings());
        if (!written.ok) {
            printError("Unable to save the report.\n" + exportFailure(written));
            status = ExitUsage;
        } else if (!options.quiet) {
            printError("Report saved as " + DisplayText(written.file));
        }
    }
    // Last, so that it holds the run's exit status.
    if (options.metricsFile) {
        if (!saveMetrics(false, completed, status))
            status = metricsFailed();
    }
    if (options.json) {
        qvx::report::ScanSummary summary = summaryOf(false, completed);
        summary.exitStatus = status;
        const std::string line = qvx::report::summaryJson(summary) + "\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
        // At once, whatever standard output is: a pipe's reader must not wait for the process to end
        // (which a read the system still holds can delay).
        std::fflush(stdout);
    }
    // A stopped scan may leave a reader held inside the system by a stalled device. End at once,
    // without exit handlers that could wait for it (a sanitizer's leak check stops every thread).
    if (!completed) {
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(status);
    }
    return status;
}

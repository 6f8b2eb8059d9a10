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
#include <memory>
#include <optional>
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

using qvx::cli::CliOptions;

// What --help, --version and a usage error print, and their exit status; nothing for a scan.
std::optional<int> answerWithoutScan(const CliOptions& options)
{
    switch (options.action) {
    case CliOptions::Action::Help:
        std::fputs(qvx::cli::HelpText().c_str(), stdout);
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
    return std::nullopt;
}

// A run that cannot scan leaves its status in the monitoring file, beside the last scan's figures.
int noScan(const CliOptions& options, int status)
{
    std::string ignored;
    if (options.metricsFile)
        qvx::cli::WriteNoScanMetricsFile(*options.metricsFile, absoluteFolder(options.folder), status,
                                         ignored);
    return status;
}

// The folders the run reads and writes, checked before the scan, so that a long scan does not end with
// nowhere to put its log. The exit status when one is missing.
std::optional<int> missingFolder(const CliOptions& options)
{
    if (!qvx::FolderExists(options.folder)) {
        printError("Selected folder is invalid or does not exist.");
        return noScan(options, ExitUsage);
    }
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
    return std::nullopt;
}

// How the scan reads, and what the console gets of it.
ConsoleScan::Settings consoleSettings(const CliOptions& options, std::shared_ptr<qvx::ContentCheck> catalogue)
{
    qvx::ScanSettings scan = options.scan;
    // Asked for, the catalogue is no option: a scan that cannot use it reads nothing.
    scan.contentCheck = std::move(catalogue);
    scan.contentCheckRequired = scan.contentCheck != nullptr;
    return {.showProgress = !options.quiet && qvx::cli::StandardErrorIsTerminal(),
            .showInfoNotes = !options.quiet,
            .keepFailures = options.exportFolder.has_value(),
            .keepFindings = options.csvFile.has_value(),
            .pathEnd = options.nullEnds ? '\0' : '\n',
            .output = options.json      ? ConsoleScan::Output::Json
                      : options.reasons ? ConsoleScan::Output::Reasons
                                        : ConsoleScan::Output::Paths,
            .scan = scan};
}

// One scan run from the command line: the scan itself, its monitoring file as it goes, and what is
// written after it (the summary, the catalogue's part, the exports, the JSON summary).
class CliRun
{
public:
#ifdef QVX_HAVE_CATALOGUE
    using Catalogue = std::shared_ptr<qvx::ContentCatalogue>;
#else
    using Catalogue = std::shared_ptr<qvx::ContentCheck>;
#endif

    CliRun(const CliOptions& options, Catalogue catalogue)
        : m_options(options), m_catalogue(std::move(catalogue)), m_scan(consoleSettings(options, m_catalogue))
    {
    }

    // The run's exit status.
    int run()
    {
        // At once: a monitoring file that cannot be written ends the run before the scan.
        if (m_options.metricsFile) {
            if (!saveMetrics(true, false, std::nullopt))
                return metricsFailed();
            m_scan.setCheckpoint([this] { saveMetrics(true, false, std::nullopt); }, std::chrono::minutes(1));
        }
        m_completed = m_scan.run(m_options.folder);
        if (const std::optional<int> refused = catalogueRefused())
            return *refused;
        printSummary();
        int status =
            qvx::cli::ScanExitStatus(m_completed, m_scan.state().FailureCount, m_scan.state().WarningCount,
                                     m_options.strict, qvx::cli::StopSignal());
#ifdef QVX_HAVE_CATALOGUE
        if (m_catalogue || m_options.listGone || m_options.hashList)
            status = qvx::cli::FinishCatalogue(m_options, m_catalogue.get(), status, ExitUsage);
#endif
        status = exportFailureLog(status);
        status = exportReport(status);
        // Last, so that it holds the run's exit status.
        if (m_options.metricsFile && !saveMetrics(false, m_completed, status))
            status = metricsFailed();
        if (m_options.json)
            printJsonSummary(status);
        return status;
    }

    bool completed() const
    {
        return m_completed;
    }

private:
    // The summary of the JSON output and of the monitoring file, with the catalogue's figures once it
    // has them.
    qvx::report::ScanSummary summaryOf(bool running, bool completed) const
    {
        qvx::report::ScanSummary summary = scanSummary(m_options.folder, m_scan, running, completed);
#ifdef QVX_HAVE_CATALOGUE
        if (m_catalogue)
            qvx::cli::AddCatalogueFigures(*m_catalogue, summary);
#endif
        return summary;
    }

    // metricsError holds the reason the last write failed.
    bool saveMetrics(bool running, bool completed, std::optional<int> exitStatus)
    {
        qvx::report::ScanSummary summary = summaryOf(running, completed);
        if (m_options.remember || m_options.verifyOnly)
            summary.silentChanges = summary.silentChanges.value_or(0);
        summary.exitStatus = exitStatus;
        return qvx::cli::WriteMetricsFile(*m_options.metricsFile, summary, m_metricsError);
    }

    int metricsFailed() const
    {
        printError("Unable to write the metrics file " + qvx::cli::DisplayText(*m_options.metricsFile) +
                   ": " + m_metricsError);
        return ExitUsage;
    }

    // A catalogue that could not be used ended the scan before it read anything (it said why).
    std::optional<int> catalogueRefused() const
    {
#ifdef QVX_HAVE_CATALOGUE
        if (m_catalogue && !m_catalogue->openError().empty()) {
            if (m_catalogue->ofAnotherFolder())
                qvx::cli::PrintOtherFolderHint();
            return noScan(m_options, ExitUsage);
        }
#endif
        return std::nullopt;
    }

    void printSummary()
    {
        if (m_options.quiet)
            return;
        printError(m_scan.summaryLine(!m_completed));
        if (const std::string cached = m_scan.cachedFilesLine(); !cached.empty())
            printError(cached);
        if (const std::string special = m_scan.specialFilesLine(); !special.empty())
            printError(special);
        if (const std::string online = qvx::report::onlineOnlyFilesLine(m_scan.state().OnlineOnlyFiles);
            !online.empty())
            printError(online);
        // What went before it on standard output (the failed paths) is complete by now.
        std::fflush(stdout);
    }

    int exportFailureLog(int status) const
    {
        if (!m_options.exportFolder)
            return status;
        if (m_scan.failures().empty()) {
            if (!m_options.quiet)
                printError("Nothing to export.");
            return status;
        }
        const qvx::cli::CliLogExportResult written =
            qvx::cli::ExportFailureLog(*m_options.exportFolder, absoluteFolder(m_options.folder),
                                       m_scan.state().FailureCount, m_scan.failures());
        if (!written.ok) {
            printError("Unable to save log file.\n" + exportFailure(written));
            return ExitUsage;
        }
        if (!m_options.quiet)
            printError("Log saved as " + qvx::cli::DisplayText(written.file));
        return status;
    }

    int exportReport(int status) const
    {
        if (!m_options.csvFile)
            return status;
        const qvx::cli::CliLogExportResult written =
            qvx::cli::ExportCsvReport(*m_options.csvFile, m_scan.findings());
        if (!written.ok) {
            printError("Unable to save the report.\n" + exportFailure(written));
            return ExitUsage;
        }
        if (!m_options.quiet)
            printError("Report saved as " + qvx::cli::DisplayText(written.file));
        return status;
    }

    void printJsonSummary(int status) const
    {
        qvx::report::ScanSummary summary = summaryOf(false, m_completed);
        summary.exitStatus = status;
        const std::string line = qvx::report::summaryJson(summary) + "\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
        // At once, whatever standard output is: a pipe's reader must not wait for the process to end
        // (which a read the system still holds can delay).
        std::fflush(stdout);
    }

    const CliOptions& m_options;
    const Catalogue m_catalogue;
    ConsoleScan m_scan;
    std::string m_metricsError;
    bool m_completed = false;
};

} // namespace

int main(int argc, char** argv)
{
    using namespace qvx::cli;
    PrepareConsole();
    const CliOptions options = ParseArguments(NativeArguments(argc, argv));
    if (const std::optional<int> answered = answerWithoutScan(options))
        return *answered;
    if (const std::optional<int> missing = missingFolder(options))
        return *missing;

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
    const std::shared_ptr<qvx::ContentCheck> catalogue;
#endif

    // Before any thread is started, so that every one inherits it.
    if (options.idle) {
        if (const std::string failed = EnterIdlePriority(); !failed.empty())
            printError("qvx-cli: --idle: cannot set " + failed + "; reading at the usual priority");
    }
    // Held for the scan: an update installed meanwhile would find this program's files in use.
    const qvx::RunningMark runningMark(qvx::kQuorvexRunningMark);
    InstallStopHandler();
    CliRun run(options, catalogue);
    const int status = run.run();
    // A stopped scan may leave a reader held inside the system by a stalled device. End at once,
    // without exit handlers that could wait for it (a sanitizer's leak check stops every thread).
    if (!run.completed()) {
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(status);
    }
    return status;
}

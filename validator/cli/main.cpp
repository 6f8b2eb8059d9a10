// qvx-cli: the validator on the command line, on the window's scan core.
#include "CliLogExport.h"
#include "CliOptions.h"
#include "Console.h"
#include "ConsoleScan.h"
#include "QvxVersion.h"
#include "ScanPath.h"

#include <cstdio>
#include <string>

namespace {

constexpr int ExitAllRead = 0;
constexpr int ExitFailures = 1;
constexpr int ExitUsage = 2;
constexpr int ExitStopped = 130; // as a shell reports a program ended by Ctrl+C

void printError(const std::string& message)
{
    std::fputs((message + "\n").c_str(), stderr);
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

    if (!qvx::FolderExists(options.folder)) {
        printError("Selected folder is invalid or does not exist.");
        return ExitUsage;
    }
    // Checked before the scan, so that a long scan does not end with nowhere to put its log.
    if (options.exportFolder && !qvx::FolderExists(*options.exportFolder)) {
        printError("Export folder is invalid or does not exist.");
        return ExitUsage;
    }

    InstallStopHandler();
    ConsoleScan scan({.showProgress = !options.quiet && StandardErrorIsTerminal(),
                      .keepFailures = options.exportFolder.has_value(),
                      .pathEnd = options.nullEnds ? '\0' : '\n',
                      .scan = {.deviceReads = !options.cached, .readers = options.jobs}});
    const bool completed = scan.run(options.folder);
    if (!options.quiet) {
        printError(scan.summaryLine(!completed));
        if (const std::string cached = scan.cachedFilesLine(); !cached.empty())
            printError(cached);
    }

    int status = !completed ? ExitStopped : scan.state().FailureCount > 0 ? ExitFailures : ExitAllRead;
    if (options.exportFolder) {
        if (scan.failures().empty()) {
            if (!options.quiet)
                printError("Nothing to export.");
        } else {
            const CliLogExportResult written = ExportFailureLog(*options.exportFolder, options.folder,
                                                                scan.state().FailureCount, scan.failures());
            if (!written.ok) {
                printError("Unable to save log file.");
                status = ExitUsage;
            } else if (!options.quiet) {
                printError("Log saved as " + DisplayText(written.file));
            }
        }
    }
    return status;
}

// The command line of qvx-cli.
#include "CliOptions.h"

#include "Console.h"
#include "WorkerThreads.h"

#include <string_view>

namespace qvx::cli {

namespace {

using NativeString = std::filesystem::path::string_type;

// The option names are ASCII, so a plain widening gives their native spelling.
NativeString native(std::string_view ascii)
{
    return NativeString(ascii.begin(), ascii.end());
}

bool startsWith(const NativeString& text, const NativeString& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// A count of readers: decimal digits only, 1 to MostReaders; 0 when it is anything else.
int readerCount(const NativeString& text)
{
    if (text.empty() || text.size() > 3)
        return 0;
    int count = 0;
    for (const auto c : text) {
        if (c < '0' || c > '9')
            return 0;
        count = count * 10 + static_cast<int>(c - '0');
    }
    return count <= MostReaders ? count : 0;
}

} // namespace

CliOptions ParseArguments(const std::vector<std::filesystem::path>& arguments)
{
    CliOptions options;
    const NativeString exportEquals = native("--export=");
    const NativeString jobsEquals = native("--jobs=");
    const auto setJobs = [&options](const NativeString& value) {
        options.jobs = readerCount(value);
        if (options.jobs == 0 && options.error.empty())
            options.error =
                "option '--jobs' needs a number of readers from 1 to " + std::to_string(MostReaders);
    };
    std::vector<std::filesystem::path> folders;
    bool help = false;
    bool version = false;
    bool optionsEnded = false;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const NativeString& arg = arguments[i].native();
        const bool looksLikeOption = !optionsEnded && arg.size() > 1 && arg[0] == '-';
        if (!looksLikeOption) {
            folders.push_back(arguments[i]);
        } else if (arg == native("--")) {
            optionsEnded = true;
        } else if (arg == native("-h") || arg == native("--help")) {
            help = true;
        } else if (arg == native("--version")) {
            version = true;
        } else if (arg == native("-q") || arg == native("--quiet")) {
            options.quiet = true;
        } else if (arg == native("-0") || arg == native("--null")) {
            options.nullEnds = true;
        } else if (arg == native("--cached")) {
            options.cached = true;
        } else if (arg == native("-j") || arg == native("--jobs")) {
            if (i + 1 == arguments.size())
                setJobs({});
            else
                setJobs(arguments[++i].native());
        } else if (startsWith(arg, jobsEquals)) {
            setJobs(arg.substr(jobsEquals.size()));
        } else if (arg == native("--export")) {
            if (i + 1 == arguments.size()) {
                if (options.error.empty())
                    options.error = "option '--export' needs a FOLDER";
            } else {
                options.exportFolder = arguments[++i];
            }
        } else if (startsWith(arg, exportEquals)) {
            options.exportFolder = std::filesystem::path(arg.substr(exportEquals.size()));
        } else if (options.error.empty()) {
            options.error = "unknown option '" + DisplayText(arguments[i]) + "'";
        }
    }

    if (help) {
        options.action = CliOptions::Action::Help;
    } else if (version) {
        options.action = CliOptions::Action::Version;
    } else if (!options.error.empty()) {
        options.action = CliOptions::Action::UsageError;
    } else if (folders.size() != 1) {
        options.action = CliOptions::Action::UsageError;
        options.error = folders.empty() ? "no FOLDER given" : "more than one FOLDER given";
    } else if (options.exportFolder && options.exportFolder->empty()) {
        options.action = CliOptions::Action::UsageError;
        options.error = "option '--export' needs a FOLDER";
    } else {
        options.action = CliOptions::Action::Scan;
        options.folder = folders.front();
    }
    return options;
}

std::string HelpText()
{
    return "Usage: qvx-cli [options] FOLDER\n"
           "Reads every file in FOLDER and in all its subfolders from its first byte to its last\n"
           "and prints the path of each file that cannot be read, one per line, as it is found.\n"
           "While it runs on a terminal, a progress line is shown on standard error; a summary\n"
           "line follows at the end.\n"
           "\n"
           "Options:\n"
           "  --export DIR   also write the failure log into DIR as \"Quorvex Log yyyymmddhhnn.txt\"\n"
           "                 (nothing is written when every file was read)\n"
           "  --cached       read through the system's cache: files read recently are not read\n"
           "                 from the disk again (by default every file is read from the disk)\n"
           "  -j, --jobs N   read N files at a time (1 reads strictly one file at a time; by\n"
           "                 default as many as the disk serves well)\n"
           "  -0, --null     end each failed path with NUL instead of a line end, for names\n"
           "                 that hold line ends (as with find -print0 | xargs -0)\n"
           "  -q, --quiet    no progress line, no summary\n"
           "  -h, --help     show this help and exit\n"
           "  --version      show the version and exit\n"
           "\n"
           "Ctrl+C stops the scan after the current block; the summary is still printed, also\n"
           "when a read hangs in the system. A second Ctrl+C ends the program at once.\n"
           "\n"
           "Exit status:\n"
           "  0    every file was read\n"
           "  1    at least one file failed\n"
           "  2    usage error, FOLDER or DIR missing, or the log could not be saved\n"
           "  130  stopped by Ctrl+C or a termination request\n";
}

} // namespace qvx::cli

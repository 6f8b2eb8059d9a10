// The command line of qvx-cli.
#include "validator/cli/CliOptions.h"

#include "validator/cli/Console.h"
#include "validator/core/WorkerThreads.h"

#include <algorithm>
#include <optional>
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

// Seconds as "2", "0.5" or "1.25": up to an hour, to the millisecond; nothing when it is anything else.
std::optional<std::chrono::milliseconds> secondsValue(const NativeString& text)
{
    std::int64_t whole = 0;
    std::int64_t thousandths = 0;
    int fractionDigits = -1; // -1 before the point
    int digits = 0;
    for (const auto c : text) {
        if (c == '.' && fractionDigits < 0) {
            fractionDigits = 0;
        } else if (c >= '0' && c <= '9') {
            if (++digits > 7)
                return std::nullopt;
            if (fractionDigits < 0) {
                whole = whole * 10 + static_cast<int>(c - '0');
            } else if (++fractionDigits <= 3) {
                thousandths = thousandths * 10 + static_cast<int>(c - '0');
            }
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0)
        return std::nullopt;
    for (int k = std::max(fractionDigits, 0); k < 3; ++k)
        thousandths *= 10;
    const std::chrono::milliseconds value(whole * 1000 + thousandths);
    if (value > std::chrono::hours(1))
        return std::nullopt;
    return value;
}

// What is wrong with the catalogue options together, empty when nothing is.
std::string catalogueOptionsError(const CliOptions& options)
{
    if (options.remember && options.verifyOnly)
        return "options '--remember' and '--verify-only' exclude each other";
    if (options.catalogueFile && options.catalogueFile->empty())
        return "option '--catalogue' needs a FILE";
    if (options.hashList && options.hashList->empty())
        return "option '--export-hashes' needs a FILE";
    if (options.catalogueFile && !options.remember && !options.verifyOnly && !options.listGone &&
        !options.hashList)
        return "option '--catalogue' needs '--remember', '--verify-only', '--gone' or '--export-hashes'";
    if (options.adoptCatalogue && !options.catalogueFile)
        return "option '--adopt-catalogue' needs '--catalogue'";
    return {};
}

} // namespace

int ScanExitStatus(bool completed, std::int64_t failures, std::int64_t warnings, bool strict, int stopSignal)
{
    constexpr int CtrlC = 2; // SIGINT, the same number on every system
    if (!completed)
        return 128 + (stopSignal > 0 ? stopSignal : CtrlC);
    return failures > 0 || (strict && warnings > 0) ? 1 : 0;
}

bool ScanWanted(const CliOptions& options)
{
    return options.remember || options.verifyOnly || (!options.listGone && !options.hashList);
}

CliOptions ParseArguments(const std::vector<std::filesystem::path>& arguments)
{
    CliOptions options;
    std::vector<std::filesystem::path> folders;
    bool help = false;
    bool version = false;
    bool optionsEnded = false;
    const auto fail = [&options](std::string error) {
        if (options.error.empty())
            options.error = std::move(error);
    };

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const NativeString& arg = arguments[i].native();
        // An option with a value, as "--name VALUE" or "--name=VALUE"; false when arg is not it.
        std::optional<NativeString> value;
        const auto withValue = [&](std::string_view name, std::string_view shortName, std::string_view what) {
            if (arg == native(name) || (!shortName.empty() && arg == native(shortName))) {
                if (i + 1 == arguments.size())
                    fail("option '" + std::string(name) + "' needs " + std::string(what));
                else
                    value = arguments[++i].native();
                return true;
            }
            const NativeString equals = native(std::string(name) + "=");
            if (startsWith(arg, equals)) {
                value = arg.substr(equals.size());
                return true;
            }
            return false;
        };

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
        } else if (arg == native("--reasons")) {
            options.reasons = true;
        } else if (arg == native("--json")) {
            options.json = true;
        } else if (arg == native("--strict")) {
            options.strict = true;
        } else if (const std::string readers = "a number of readers from 1 to " + std::to_string(MostReaders);
                   withValue("--jobs", "-j", readers)) {
            options.jobs = value ? readerCount(*value) : 0;
            if (options.jobs == 0)
                fail("option '--jobs' needs " + readers);
        } else if (withValue("--slow-read", {}, "a number of SECONDS")) {
            if (value) {
                options.slowRead = secondsValue(*value);
                if (!options.slowRead)
                    fail("option '--slow-read' needs a number of SECONDS up to 3600, e.g. 0.5");
            }
        } else if (withValue("--export-csv", {}, "a FILE")) {
            if (value)
                options.csvFile = std::filesystem::path(*value);
        } else if (withValue("--export", {}, "a FOLDER")) {
            if (value)
                options.exportFolder = std::filesystem::path(*value);
        } else if (withValue("--metrics", {}, "a FILE")) {
            if (value)
                options.metricsFile = std::filesystem::path(*value);
        } else if (arg == native("--remember")) {
            options.remember = true;
        } else if (arg == native("--verify-only")) {
            options.verifyOnly = true;
        } else if (arg == native("--gone")) {
            options.listGone = true;
        } else if (arg == native("--adopt-catalogue")) {
            options.adoptCatalogue = true;
        } else if (withValue("--catalogue", {}, "a FILE")) {
            if (value)
                options.catalogueFile = std::filesystem::path(*value);
        } else if (withValue("--export-hashes", {}, "a FILE")) {
            if (value)
                options.hashList = std::filesystem::path(*value);
        } else {
            fail("unknown option '" + DisplayText(arguments[i]) + "'");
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
    } else if (options.csvFile && options.csvFile->empty()) {
        options.action = CliOptions::Action::UsageError;
        options.error = "option '--export-csv' needs a FILE";
    } else if (options.reasons && options.json) {
        options.action = CliOptions::Action::UsageError;
        options.error = "options '--reasons' and '--json' exclude each other";
    } else if (options.metricsFile && options.metricsFile->empty()) {
        options.action = CliOptions::Action::UsageError;
        options.error = "option '--metrics' needs a FILE";
    } else if (const std::string catalogueError = catalogueOptionsError(options); !catalogueError.empty()) {
        options.action = CliOptions::Action::UsageError;
        options.error = catalogueError;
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
           "  --export-csv FILE\n"
           "                 also write every failure and warning with its reason into FILE as\n"
           "                 CSV (UTF-8; the header row alone when nothing was found)\n"
           "  --reasons      print each failed path, a tab and the reason; warnings follow their\n"
           "                 path as \"warning: \" and the reason\n"
           "  --json         print one JSON object per failure or warning as it is found, and a\n"
           "                 summary object at the end (JSON Lines; see qvx-cli(1))\n"
           "  --slow-read SECONDS\n"
           "                 a block that takes longer than this to read gives its file a\n"
           "                 warning \"slow to read\" (default 1; e.g. 0.5)\n"
           "  --strict       warnings (slow reads, files shorter than listed) count as failures\n"
           "                 for the exit status\n"
           "  --cached       read through the system's cache: files read recently are not read\n"
           "                 from the disk again (by default every file is read from the disk)\n"
           "  -j, --jobs N   read N files at a time (1 reads strictly one file at a time; by\n"
           "                 default as many as the disk serves well)\n"
           "  --metrics FILE write the scan's figures to FILE for Prometheus (node_exporter's\n"
           "                 textfile collector) as the scan starts, once a minute and at the end\n"
           "  -0, --null     end each failed path with NUL instead of a line end, for names\n"
           "                 that hold line ends (as with find -print0 | xargs -0); with --reasons\n"
           "                 both the path and the reason end with NUL\n"
           "  --remember     remember each file's content in the folder's catalogue and report\n"
           "                 files whose content changed though they were not modified\n"
           "  --verify-only  compare with the catalogue as --remember does, but record nothing\n"
           "  --catalogue FILE  use FILE as the catalogue (by default one per folder in the\n"
           "                 user's data folder; it must be in an existing folder)\n"
           "  --adopt-catalogue  use the catalogue named by --catalogue for FOLDER although\n"
           "                 it was made for another folder (a folder that moved); with\n"
           "                 --remember it then belongs to FOLDER. Without it such a catalogue is\n"
           "                 refused, and a folder inside its own is checked against its records\n"
           "                 for that folder only\n"
           "  --gone         list the files recorded in the catalogue that the last complete\n"
           "                 scan did not find (without --remember or --verify-only: no scan)\n"
           "  --export-hashes FILE  write the catalogue as an XXH128 checksum list (xxhsum -H2);\n"
           "                 check it with: cd FOLDER && xxhsum -c FILE\n"
           "  -q, --quiet    no progress line, no summary\n"
           "  -h, --help     show this help and exit\n"
           "  --version      show the version and exit\n"
           "\n"
           "Ctrl+C stops the scan after the current block; the summary is still printed, also\n"
           "when a read hangs in the system. A second Ctrl+C ends the program at once.\n"
           "\n"
           "Exit status:\n"
           "  0    every file was read\n"
           "  1    at least one file failed (or changed without a modification; or, with\n"
           "       --strict, has a warning)\n"
           "  2    usage error, FOLDER or DIR missing, the log could not be saved, or the\n"
           "       catalogue could not be used\n"
           "  130  stopped by Ctrl+C\n"
           "  143  stopped by a termination request (SIGTERM)\n";
}

} // namespace qvx::cli

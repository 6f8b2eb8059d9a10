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

// A whole number from low to high in decimal digits only; nothing when it is anything else.
std::optional<int> wholeNumber(const NativeString& text, int low, int high)
{
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (const auto c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<int>(c - '0');
    }
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

// A count of readers: 1 to MostReaders; 0 when it is anything else.
int readerCount(const NativeString& text)
{
    return wholeNumber(text, 1, MostReaders).value_or(0);
}

// The longest --older-than: a hundred years.
constexpr int MostDays = 36500;

// A decimal number as "2", "0.5" or "1.25" of at most seven digits, in thousandths (the digits past
// the third after the point are dropped); nothing when it is anything else.
std::optional<std::int64_t> thousandthsValue(const NativeString& text)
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
    return whole * 1000 + thousandths;
}

// Seconds as "2", "0.5" or "1.25": up to an hour, to the millisecond; nothing when it is anything else.
std::optional<std::chrono::milliseconds> secondsValue(const NativeString& text)
{
    const std::optional<std::int64_t> value = thousandthsValue(text);
    if (!value || *value > 3600 * 1000)
        return std::nullopt;
    return std::chrono::milliseconds(*value);
}

// MiB per second as "50" or "0.5", in bytes per second: at least a KiB per second; nothing when it is
// anything else.
std::optional<std::int64_t> rateValue(const NativeString& text)
{
    constexpr std::int64_t MiB = 1024 * 1024;
    const std::optional<std::int64_t> value = thousandthsValue(text);
    if (!value || *value * MiB / 1000 < 1024)
        return std::nullopt;
    return *value * MiB / 1000;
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
    // A plan chooses by what was recorded last time: without recording, each run would choose the same.
    if (options.portion && !options.remember)
        return "option '--portion' needs '--remember'";
    if (options.olderThanDays && !options.remember)
        return "option '--older-than' needs '--remember'";
    return {};
}

// The arguments read so far: the options, and what decides the action.
struct Parsing
{
    CliOptions options;
    bool help = false;
    bool version = false;

    // Keeps the first error: it is the one the user meets first on the line.
    void fail(std::string error)
    {
        if (options.error.empty())
            options.error = std::move(error);
    }
};

using FlagAction = void (*)(Parsing&);
using ValueAction = void (*)(Parsing&, const NativeString& value);

// One option of the command line, as the parser reads it and as --help shows it.
struct Option
{
    std::string_view name;      // "--jobs"
    std::string_view shortName; // "-j", or empty
    std::string_view valueName; // as the help shows the value ("N"); empty for an option without one
    std::string needs;          // the error's words when the value is missing ("a FILE")
    FlagAction setFlag = nullptr;
    ValueAction takeValue = nullptr;
    // The help's lines after the name; an empty first line puts the name on a line of its own.
    std::string_view help;
};

std::string readersNeeded()
{
    return "a number of readers from 1 to " + std::to_string(MostReaders);
}

// Every option, in the order --help lists them.
const std::vector<Option>& optionTable()
{
    static const std::vector<Option> table = {
        {"--export",
         {},
         "DIR",
         "a FOLDER",
         nullptr,
         [](Parsing& p, const NativeString& v) { p.options.exportFolder = std::filesystem::path(v); },
         "also write the failure log into DIR as \"Quorvex Log yyyymmddhhnn.txt\"\n"
         "(nothing is written when every file was read)"},
        {"--export-csv",
         {},
         "FILE",
         "a FILE",
         nullptr,
         [](Parsing& p, const NativeString& v) { p.options.csvFile = std::filesystem::path(v); },
         "\nalso write every failure and warning with its reason into FILE as\n"
         "CSV (UTF-8; the header row alone when nothing was found)"},
        {"--reasons",
         {},
         {},
         {},
         [](Parsing& p) { p.options.reasons = true; },
         nullptr,
         "print each failed path, a tab and the reason; warnings follow their\n"
         "path as \"warning: \" and the reason"},
        {"--json",
         {},
         {},
         {},
         [](Parsing& p) { p.options.json = true; },
         nullptr,
         "print one JSON object per failure or warning as it is found, and a\n"
         "summary object at the end (JSON Lines; see qvx-cli(1))"},
        {"--slow-read",
         {},
         "SECONDS",
         "a number of SECONDS",
         nullptr,
         [](Parsing& p, const NativeString& v) {
             if (const std::optional<std::chrono::milliseconds> seconds = secondsValue(v))
                 p.options.scan.slowReadThreshold = *seconds;
             else
                 p.fail("option '--slow-read' needs a number of SECONDS up to 3600, e.g. 0.5");
         },
         "\na block that takes longer than this to read gives its file a\n"
         "warning \"slow to read\" (default 1; e.g. 0.5)"},
        {"--strict",
         {},
         {},
         {},
         [](Parsing& p) { p.options.strict = true; },
         nullptr,
         "warnings (slow reads, files shorter than listed) count as failures\n"
         "for the exit status"},
        {"--cached",
         {},
         {},
         {},
         [](Parsing& p) { p.options.scan.deviceReads = false; },
         nullptr,
         "read through the system's cache: files read recently are not read\n"
         "from the disk again (by default every file is read from the disk)"},
        {"--read-online-only",
         {},
         {},
         {},
         [](Parsing& p) { p.options.scan.readOnlineOnly = true; },
         nullptr,
         "\nalso read the files that a sync client (OneDrive and the like) keeps\n"
         "online only, which downloads them (Windows; by default they are\n"
         "counted and not read)"},
        {"--jobs", "-j", "N", readersNeeded(), nullptr,
         [](Parsing& p, const NativeString& v) {
             p.options.scan.readers = readerCount(v);
             if (p.options.scan.readers == 0)
                 p.fail("option '--jobs' needs " + readersNeeded());
         },
         "read N files at a time (1 reads strictly one file at a time; by\n"
         "default as many as the disk serves well)"},
        {"--max-rate",
         {},
         "MIB_PER_S",
         "a rate in MiB per second",
         nullptr,
         [](Parsing& p, const NativeString& v) {
             const std::optional<std::int64_t> rate = rateValue(v);
             if (rate)
                 p.options.scan.maxBytesPerSecond = *rate;
             else
                 p.fail("option '--max-rate' needs a rate in MiB per second, e.g. 50 or 0.5");
         },
         "\nread at most MIB_PER_S mebibytes a second, all readers together\n"
         "(e.g. 50 or 0.5)"},
        {"--idle",
         {},
         {},
         {},
         [](Parsing& p) { p.options.idle = true; },
         nullptr,
         "read at the lowest priority for the disk and the processor, so that\n"
         "the scan keeps out of everybody else's way"},
        {"--metrics",
         {},
         "FILE",
         "a FILE",
         nullptr,
         [](Parsing& p, const NativeString& v) { p.options.metricsFile = std::filesystem::path(v); },
         "write the scan's figures to FILE for Prometheus (node_exporter's\n"
         "textfile collector) as the scan starts, once a minute and at the end"},
        {"--null",
         "-0",
         {},
         {},
         [](Parsing& p) { p.options.nullEnds = true; },
         nullptr,
         "end each failed path with NUL instead of a line end, for names\n"
         "that hold line ends (as with find -print0 | xargs -0); with --reasons\n"
         "both the path and the reason end with NUL"},
        {"--remember",
         {},
         {},
         {},
         [](Parsing& p) { p.options.remember = true; },
         nullptr,
         "remember each file's content in the folder's catalogue and report\n"
         "files whose content changed though they were not modified"},
        {"--verify-only",
         {},
         {},
         {},
         [](Parsing& p) { p.options.verifyOnly = true; },
         nullptr,
         "compare with the catalogue as --remember does, but record nothing"},
        {"--catalogue",
         {},
         "FILE",
         "a FILE",
         nullptr,
         [](Parsing& p, const NativeString& v) { p.options.catalogueFile = std::filesystem::path(v); },
         "use FILE as the catalogue (by default one per folder in the\n"
         "user's data folder; it must be in an existing folder)"},
        {"--adopt-catalogue",
         {},
         {},
         {},
         [](Parsing& p) { p.options.adoptCatalogue = true; },
         nullptr,
         "use the catalogue named by --catalogue for FOLDER although\n"
         "it was made for another folder (a folder that moved); with\n"
         "--remember it then belongs to FOLDER. Without it such a catalogue is\n"
         "refused, and a folder inside its own is checked against its records\n"
         "for that folder only"},
        {"--portion",
         {},
         "PERCENT",
         "a PERCENT from 1 to 100",
         nullptr,
         [](Parsing& p, const NativeString& v) {
             p.options.portion = wholeNumber(v, 1, 100);
             if (!p.options.portion)
                 p.fail("option '--portion' needs a PERCENT from 1 to 100");
         },
         "\nwith --remember: read about PERCENT of the tree's bytes, the files\n"
         "never read first, then those verified longest ago; the others are\n"
         "left for later runs (four runs of 25 read every file once)"},
        {"--older-than",
         {},
         "DAYS",
         "a number of DAYS",
         nullptr,
         [](Parsing& p, const NativeString& v) {
             p.options.olderThanDays = wholeNumber(v, 0, MostDays);
             if (!p.options.olderThanDays)
                 p.fail("option '--older-than' needs a number of DAYS up to " + std::to_string(MostDays));
         },
         "\nwith --remember: read only the files last verified more than DAYS\n"
         "days ago, and those never read"},
        {"--gone",
         {},
         {},
         {},
         [](Parsing& p) { p.options.listGone = true; },
         nullptr,
         "list the files recorded in the catalogue that the last complete\n"
         "scan did not find (without --remember or --verify-only: no scan)"},
        {"--export-hashes",
         {},
         "FILE",
         "a FILE",
         nullptr,
         [](Parsing& p, const NativeString& v) { p.options.hashList = std::filesystem::path(v); },
         "write the catalogue as an XXH128 checksum list (xxhsum -H2);\n"
         "check it with: cd FOLDER && xxhsum -c FILE"},
        {"--quiet",
         "-q",
         {},
         {},
         [](Parsing& p) { p.options.quiet = true; },
         nullptr,
         "no progress line, no summary"},
        {"--help", "-h", {}, {}, [](Parsing& p) { p.help = true; }, nullptr, "show this help and exit"},
        {"--version", {}, {}, {}, [](Parsing& p) { p.version = true; }, nullptr, "show the version and exit"},
    };
    return table;
}

// Reads the option that arguments[i] names, and its value; false when it names none.
bool readOption(Parsing& parsing, const std::vector<std::filesystem::path>& arguments, std::size_t& i)
{
    const NativeString& arg = arguments[i].native();
    for (const Option& option : optionTable()) {
        const bool named =
            arg == native(option.name) || (!option.shortName.empty() && arg == native(option.shortName));
        if (option.setFlag) {
            if (!named)
                continue;
            option.setFlag(parsing);
            return true;
        }
        // A value, as "--name VALUE" or "--name=VALUE".
        const NativeString equals = native(std::string(option.name) + "=");
        if (named) {
            if (i + 1 == arguments.size())
                parsing.fail("option '" + std::string(option.name) + "' needs " + option.needs);
            else
                option.takeValue(parsing, arguments[++i].native());
            return true;
        }
        if (startsWith(arg, equals)) {
            option.takeValue(parsing, arg.substr(equals.size()));
            return true;
        }
    }
    return false;
}

// The help's lines for one option: the name and its value in a column, the text beside it and below.
std::string optionHelp(const Option& option)
{
    constexpr std::size_t Column = 15; // a longer name is followed by two spaces
    const std::string indent(2 + Column, ' ');
    std::string label = option.shortName.empty() ? std::string() : std::string(option.shortName) + ", ";
    label += option.name;
    if (!option.valueName.empty())
        label += " " + std::string(option.valueName);

    std::string text = "  " + label;
    if (!option.help.starts_with('\n'))
        text += label.size() < Column ? std::string(Column - label.size(), ' ') : std::string(2, ' ');
    for (const char c : option.help)
        text += c == '\n' ? "\n" + indent : std::string(1, c);
    return text + "\n";
}

// Reads every option into parsing and returns the words that are no option: the folders.
std::vector<std::filesystem::path> readArguments(Parsing& parsing,
                                                 const std::vector<std::filesystem::path>& arguments)
{
    std::vector<std::filesystem::path> folders;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const NativeString& arg = arguments[i].native();
        const bool looksLikeOption = !optionsEnded && arg.size() > 1 && arg[0] == '-';
        if (!looksLikeOption)
            folders.push_back(arguments[i]);
        else if (arg == native("--"))
            optionsEnded = true;
        else if (!readOption(parsing, arguments, i))
            parsing.fail("unknown option '" + DisplayText(arguments[i]) + "'");
    }
    return folders;
}

// What is wrong with the options together, or with the folders given, empty when nothing is.
std::string combinationError(const CliOptions& options, const std::vector<std::filesystem::path>& folders)
{
    if (folders.size() != 1)
        return folders.empty() ? "no FOLDER given" : "more than one FOLDER given";
    if (options.exportFolder && options.exportFolder->empty())
        return "option '--export' needs a FOLDER";
    if (options.csvFile && options.csvFile->empty())
        return "option '--export-csv' needs a FILE";
    if (options.reasons && options.json)
        return "options '--reasons' and '--json' exclude each other";
    if (options.metricsFile && options.metricsFile->empty())
        return "option '--metrics' needs a FILE";
    return catalogueOptionsError(options);
}

// --help and --version win over everything, then the first error met, then whatever is wrong with the
// options together; else a scan of the one folder.
void chooseAction(Parsing& parsing, const std::vector<std::filesystem::path>& folders)
{
    CliOptions& options = parsing.options;
    if (parsing.help) {
        options.action = CliOptions::Action::Help;
    } else if (parsing.version) {
        options.action = CliOptions::Action::Version;
    } else if (!options.error.empty()) {
        options.action = CliOptions::Action::UsageError;
    } else if (std::string error = combinationError(options, folders); !error.empty()) {
        options.action = CliOptions::Action::UsageError;
        options.error = std::move(error);
    } else {
        options.action = CliOptions::Action::Scan;
        options.folder = folders.front();
    }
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
    Parsing parsing;
    const std::vector<std::filesystem::path> folders = readArguments(parsing, arguments);
    chooseAction(parsing, folders);
    return parsing.options;
}

std::string HelpText()
{
    std::string text =
        "Usage: qvx-cli [options] FOLDER\n"
        "Reads every file in FOLDER and in all its subfolders from its first byte to its last\n"
        "and prints the path of each file that cannot be read, one per line, as it is found.\n"
        "While it runs on a terminal, a progress line is shown on standard error; a summary\n"
        "line follows at the end.\n"
        "\n"
        "Options:\n";
    for (const Option& option : optionTable())
        text += optionHelp(option);
    return text + "\n"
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

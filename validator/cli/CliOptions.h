// The command line of qvx-cli: [options] FOLDER.
#pragma once

#include "validator/core/ScanEngine.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qvx::cli {

struct CliOptions
{
    enum class Action
    {
        Scan,
        Help,
        Version,
        UsageError,
    };

    Action action = Action::UsageError;
    std::filesystem::path folder;                      // as given: shown and exported as typed
    std::optional<std::filesystem::path> exportFolder; // --export FOLDER
    std::optional<std::filesystem::path> metricsFile;  // --metrics FILE
    std::optional<std::filesystem::path> csvFile;      // --export-csv FILE
    bool quiet = false;
    bool nullEnds = false; // -0, --null: each failed path ends with NUL instead of a line end
    bool reasons = false;  // --reasons: each failed path followed by a tab and its reason
    bool json = false;     // --json: one JSON object per finding, and a summary object at the end
    bool strict = false;   // --strict: warnings count toward the exit status as failures do
    // How files are read: --cached (deviceReads off), --jobs N (readers), --slow-read SECONDS
    // (slowReadThreshold), --read-online-only (readOnlineOnly),
    // --max-rate MIB_PER_S (maxBytesPerSecond).
    ScanSettings scan;
    bool idle = false; // --idle: the lowest disk and processor priority for the whole process
    // The catalogue of file contents: --remember uses and updates it, --verify-only compares
    // without writing; --gone and --export-hashes read it (after the scan when there is one).
    bool remember = false;
    bool verifyOnly = false;
    bool listGone = false;
    std::optional<std::filesystem::path> catalogueFile; // --catalogue FILE
    // --adopt-catalogue: the catalogue may be one made for another folder, which it then serves.
    bool adoptCatalogue = false;
    std::optional<std::filesystem::path> hashList; // --export-hashes FILE
    // With --remember, what a run reads: --portion PERCENT of the tree's bytes, files read longest
    // ago first; --older-than DAYS: only files last verified longer ago.
    std::optional<int> portion;
    std::optional<int> olderThanDays;
    std::string error; // for UsageError: what was wrong, one line
};

// Whether the options ask for a scan: always, unless they only read the catalogue.
bool ScanWanted(const CliOptions& options);

// Reads the arguments after the program's name. --help and --version win over everything else,
// errors included, as people expect of them.
CliOptions ParseArguments(const std::vector<std::filesystem::path>& arguments);

// The exit status of a scan: when stopped, 128 and the signal that stopped it (130 for Ctrl+C, also
// when no signal did, 143 for a termination request), as shells report it; else 1 with failures (or
// with warnings when strict), else 0.
int ScanExitStatus(bool completed, std::int64_t failures, std::int64_t warnings, bool strict,
                   int stopSignal = 0);

// The text printed by --help.
std::string HelpText();

} // namespace qvx::cli

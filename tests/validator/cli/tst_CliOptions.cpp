// The command line of qvx-cli as parsed, and the exit status that a scan's outcome gives.
// Covers validator/cli/CliOptions.cpp.
#include "validator/cli/CliOptions.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using qvx::cli::CliOptions;
using qvx::cli::ParseArguments;
using qvx::cli::ScanExitStatus;
using qvx::cli::ScanWanted;

// Wraps ParseArguments for the tests. The list starts with the first argument and has no program
// name before it, as the one-word cases such as {"-h"} show.
CliOptions parse(const std::vector<std::string>& words)
{
    // ParseArguments takes filesystem paths, so each std::string becomes a path through the path
    // constructor before the parser sees it.
    std::vector<std::filesystem::path> arguments(words.begin(), words.end());
    return ParseArguments(arguments);
}

// Each row gives a scan outcome and the status it must give. A scan that did not complete gives
// 128 plus its stop signal: 128+2=130 for SIGINT and 128+15=143 for SIGTERM. With signal 0 it
// still gives 130. A completed scan gives 1 if it has failures, or if it has warnings under
// strict, and 0 otherwise.
TEST(ScanExitStatus, WarningsFailOnlyWhenStrict)
{
    struct Case
    {
        bool completed;
        int failures;
        int warnings;
        bool strict;
        int status;
        // Defaults to 0 so that the earlier rows can leave it out. A stop with signal 0 still
        // expects 130.
        int stopSignal = 0;
    };
    // The message streamed after EXPECT_EQ prints the row's inputs, so a failing row can be found
    // without a case index.
    for (const Case& c : std::vector<Case>{
             {true, 0, 0, false, 0},
             {true, 0, 3, false, 0}, // warnings alone pass
             {true, 0, 3, true, 1},  // ... unless strict
             {true, 2, 0, false, 1},
             {true, 2, 3, true, 1},
             {true, 0, 0, true, 0},
             {false, 0, 0, false, 130}, // a stop wins over everything
             {false, 2, 3, true, 130},
             {false, 0, 0, false, 130, 2},  // Ctrl+C (SIGINT)
             {false, 2, 0, false, 143, 15}, // a termination request (SIGTERM), as service managers expect
         })
        EXPECT_EQ(ScanExitStatus(c.completed, c.failures, c.warnings, c.strict, c.stopSignal), c.status)
            << c.completed << ' ' << c.failures << ' ' << c.warnings << ' ' << c.strict;
}

// Several output options are combined on one line. The folder is the plain word after the options.
// The second parse uses the separate-word form of --export-csv in place of the "=" form.
TEST(ParseArguments, OutputOptions)
{
    const CliOptions options = parse({"--reasons", "-0", "--strict", "--export-csv=r.csv", "/srv"});
    ASSERT_EQ(options.action, CliOptions::Action::Scan) << options.error;
    EXPECT_TRUE(options.reasons);
    EXPECT_TRUE(options.nullEnds);
    EXPECT_TRUE(options.strict);
    EXPECT_FALSE(options.json);
    EXPECT_EQ(options.csvFile, std::filesystem::path("r.csv"));
    EXPECT_EQ(options.folder, std::filesystem::path("/srv"));

    const CliOptions json = parse({"--json", "--export-csv", "out.csv", "/srv"});
    ASSERT_EQ(json.action, CliOptions::Action::Scan) << json.error;
    EXPECT_TRUE(json.json);
    EXPECT_EQ(json.csvFile, std::filesystem::path("out.csv"));
    // Without --slow-read, the threshold keeps the default of a value-initialised ScanSettings.
    EXPECT_EQ(json.scan.slowReadThreshold, qvx::ScanSettings{}.slowReadThreshold);
}

// Decimal seconds become whole milliseconds, and extra digits are cut off, not rounded: "0.0004"
// gives 0 and "1.2345" gives 1234. A leading or a trailing dot is allowed. The limit of 3600 is
// inclusive: "3600" passes and "3600.001" fails.
TEST(ParseArguments, SlowReadInSeconds)
{
    const std::vector<std::pair<std::string, long long>> good = {
        {"1", 1000}, {"0.5", 500},  {"2.25", 2250},    {".75", 750},     {"3.", 3000},
        {"0", 0},    {"0.0004", 0}, {"3600", 3600000}, {"1.2345", 1234},
    };
    for (const auto& [text, ms] : good) {
        const CliOptions options = parse({"--slow-read", text, "/srv"});
        ASSERT_EQ(options.action, CliOptions::Action::Scan) << text << ": " << options.error;
        EXPECT_EQ(options.scan.slowReadThreshold.count(), ms) << text;
    }
    // These use the "=" spelling, so even the empty value reaches the number check. Signs,
    // exponents, commas, a second dot and a bare dot all get the same message.
    for (const char* bad : {"", ".", "x", "-1", "1e3", "0.5.5", "3600.001", "99999999", "1,5"}) {
        const CliOptions options = parse({"--slow-read=" + std::string(bad), "/srv"});
        EXPECT_EQ(options.action, CliOptions::Action::UsageError) << bad;
        // The message names the upper limit. A --slow-read with no value at all gets the shorter
        // message without a range (see UsageErrors).
        EXPECT_EQ(options.error, "option '--slow-read' needs a number of SECONDS up to 3600, e.g. 0.5")
            << bad;
    }
}

// Each line must give UsageError and exactly this message. A missing value and a bad value give
// different texts. An error on -j names the long form --jobs. A flag written with "=value" is
// reported whole as an unknown option. --portion and --older-than both need --remember, and
// --verify-only does not count as --remember.
TEST(ParseArguments, UsageErrors)
{
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--reasons", "--json", "/srv"}, "options '--reasons' and '--json' exclude each other"},
        {{"/srv", "--export-csv"}, "option '--export-csv' needs a FILE"},
        {{"--export-csv=", "/srv"}, "option '--export-csv' needs a FILE"},
        {{"/srv", "--slow-read"}, "option '--slow-read' needs a number of SECONDS"},
        {{"--reason", "/srv"}, "unknown option '--reason'"},
        {{"--quiet=yes", "/srv"}, "unknown option '--quiet=yes'"},
        {{"/srv", "-j"}, "option '--jobs' needs a number of readers from 1 to 256"},
        {{"--jobs=0", "/srv"}, "option '--jobs' needs a number of readers from 1 to 256"},
        {{"/srv", "--export"}, "option '--export' needs a FOLDER"},
        {{"/srv", "--metrics"}, "option '--metrics' needs a FILE"},
        {{"/srv", "--catalogue"}, "option '--catalogue' needs a FILE"},
        {{"/srv", "--export-hashes"}, "option '--export-hashes' needs a FILE"},
        {{"--remember", "--portion", "0", "/srv"}, "option '--portion' needs a PERCENT from 1 to 100"},
        {{"--remember", "--portion=101", "/srv"}, "option '--portion' needs a PERCENT from 1 to 100"},
        {{"--remember", "--portion=5%", "/srv"}, "option '--portion' needs a PERCENT from 1 to 100"},
        {{"--portion=5", "/srv"}, "option '--portion' needs '--remember'"},
        {{"--verify-only", "--portion=5", "/srv"}, "option '--portion' needs '--remember'"},
        {{"--remember", "--older-than=-1", "/srv"},
         "option '--older-than' needs a number of DAYS up to 36500"},
        {{"--remember", "/srv", "--older-than"}, "option '--older-than' needs a number of DAYS"},
        {{"--older-than", "7", "/srv"}, "option '--older-than' needs '--remember'"},
        {{"--max-rate=0", "/srv"}, "option '--max-rate' needs a rate in MiB per second, e.g. 50 or 0.5"},
        {{"--max-rate", "5M", "/srv"}, "option '--max-rate' needs a rate in MiB per second, e.g. 50 or 0.5"},
        {{"--idle=yes", "/srv"}, "unknown option '--idle=yes'"},
    };
    // words.front() names the failing case in the output.
    for (const auto& [words, error] : cases) {
        const CliOptions options = parse(words);
        EXPECT_EQ(options.action, CliOptions::Action::UsageError) << words.front();
        EXPECT_EQ(options.error, error) << words.front();
    }
}

// Each option in each of its spellings reaches its own setting, and only that.
TEST(ParseArguments, EveryOptionInEverySpelling)
{
    using Check = bool (*)(const CliOptions&);
    // Besides its own setting, some checks confirm that a neighbouring setting stays untouched.
    // --export-csv leaves exportFolder empty, --cached turns off both deviceReads and
    // readOnlineOnly, and --gone and --export-hashes make ScanWanted false. --max-rate is in MiB
    // per second: 50 gives 52428800 bytes per second and 0.5 gives 524288.
    const std::vector<std::pair<std::vector<std::string>, Check>> cases = {
        {{"--export", "out"}, [](const CliOptions& o) { return o.exportFolder == "out"; }},
        {{"--export=out"}, [](const CliOptions& o) { return o.exportFolder == "out"; }},
        {{"--export-csv", "r.csv"},
         [](const CliOptions& o) { return o.csvFile == "r.csv" && !o.exportFolder; }},
        {{"--reasons"}, [](const CliOptions& o) { return o.reasons; }},
        {{"--json"}, [](const CliOptions& o) { return o.json; }},
        {{"--slow-read=2"},
         [](const CliOptions& o) { return o.scan.slowReadThreshold == std::chrono::seconds(2); }},
        {{"--strict"}, [](const CliOptions& o) { return o.strict; }},
        {{"--cached"}, [](const CliOptions& o) { return !o.scan.deviceReads && !o.scan.readOnlineOnly; }},
        {{"--read-online-only"},
         [](const CliOptions& o) { return o.scan.readOnlineOnly && o.scan.deviceReads; }},
        {{"-j", "3"}, [](const CliOptions& o) { return o.scan.readers == 3; }},
        {{"--jobs", "256"}, [](const CliOptions& o) { return o.scan.readers == 256; }},
        {{"--jobs=7"}, [](const CliOptions& o) { return o.scan.readers == 7; }},
        {{"--metrics", "m.prom"}, [](const CliOptions& o) { return o.metricsFile == "m.prom"; }},
        {{"-0"}, [](const CliOptions& o) { return o.nullEnds; }},
        {{"--null"}, [](const CliOptions& o) { return o.nullEnds; }},
        {{"--remember"}, [](const CliOptions& o) { return o.remember && !o.verifyOnly; }},
        {{"--verify-only"}, [](const CliOptions& o) { return o.verifyOnly && !o.remember; }},
        {{"--gone", "--catalogue", "c.db"},
         [](const CliOptions& o) { return o.listGone && o.catalogueFile == "c.db" && !ScanWanted(o); }},
        {{"--remember", "--catalogue=c.db", "--adopt-catalogue"},
         [](const CliOptions& o) { return o.adoptCatalogue && o.catalogueFile == "c.db"; }},
        {{"--export-hashes", "h.txt"},
         [](const CliOptions& o) { return o.hashList == "h.txt" && !ScanWanted(o); }},
        {{"--remember", "--portion", "5"},
         [](const CliOptions& o) { return o.portion == 5 && !o.olderThanDays; }},
        {{"--remember", "--portion=100"}, [](const CliOptions& o) { return o.portion == 100; }},
        {{"--remember", "--older-than", "0"},
         [](const CliOptions& o) { return o.olderThanDays == 0 && !o.portion; }},
        {{"--remember", "--older-than=30", "--portion=1"},
         [](const CliOptions& o) { return o.olderThanDays == 30 && o.portion == 1; }},
        {{"--max-rate", "50"},
         [](const CliOptions& o) { return o.scan.maxBytesPerSecond == 50 * 1024 * 1024; }},
        {{"--max-rate=0.5"}, [](const CliOptions& o) { return o.scan.maxBytesPerSecond == 512 * 1024; }},
        {{"--idle"}, [](const CliOptions& o) { return o.idle && o.scan.maxBytesPerSecond == 0; }},
        {{"-q"}, [](const CliOptions& o) { return o.quiet; }},
        {{"--quiet", "--", "-folder"}, [](const CliOptions& o) { return o.quiet && o.folder == "-folder"; }},
    };
    for (const auto& [words, check] : cases) {
        std::vector<std::string> line = words;
        // Adds /srv so that each line names a folder. The case ending in "-folder" already has its
        // folder after "--", so nothing is added to it.
        if (line.back() != "-folder")
            line.push_back("/srv");
        const CliOptions options = parse(line);
        // ASSERT_EQ returns from the test function, so a case that does not parse to Scan stops
        // the remaining cases from running.
        ASSERT_EQ(options.action, CliOptions::Action::Scan) << words.front() << ": " << options.error;
        EXPECT_TRUE(check(options)) << words.front();
    }
}

// --help and --version take effect wherever they stand before "--". This holds even next to
// unknown options, options without their values, or extra folders. --help beats --version in
// either order. After "--", "--help" is taken as a folder, so help is no longer asked for and the
// line ends in a usage error.
TEST(ParseArguments, HelpAndVersionWinOverEverything)
{
    const std::vector<std::pair<std::vector<std::string>, CliOptions::Action>> cases = {
        {{"--version"}, CliOptions::Action::Version},
        {{"--bogus", "--version", "/a", "/b"}, CliOptions::Action::Version},
        {{"-h"}, CliOptions::Action::Help},
        {{"--version", "--help", "--jobs"}, CliOptions::Action::Help},
        {{"--", "--help", "/srv"}, CliOptions::Action::UsageError}, // a folder after "--"
    };
    // words.front() names the failing case in the output.
    for (const auto& [words, action] : cases)
        EXPECT_EQ(parse(words).action, action) << words.front();
}

} // namespace

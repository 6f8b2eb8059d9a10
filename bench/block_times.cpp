// qvx-block-times FOLDER [READERS]: scans FOLDER from the device as the validator does and prints,
// for the slowest block of each file, how the times spread: the figures behind the default
// threshold of the slow-read warning. A program of the benchmark only, never shipped.
#include "validator/core/ScanEngine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: qvx-block-times FOLDER [READERS]\n", stderr);
        return 2;
    }
    qvx::ScanSettings settings;
    settings.deviceReads = true;
    settings.readers = argc > 2 ? std::atoi(argv[2]) : 0;
    settings.slowReadThreshold = std::chrono::milliseconds(0); // every file's slowest block
    qvx::ScanEngine engine;
    if (!engine.start(argv[1], settings))
        return 2;
    std::vector<std::int64_t> slowest; // ms
    qvx::ScanState figures;
    for (;;) {
        engine.waitForEvent(std::chrono::milliseconds(50));
        qvx::ScanUpdate update = engine.takeUpdate();
        for (const qvx::ScanFinding& finding : update.findings) {
            if (finding.reason == qvx::FindingReason::SlowRead)
                slowest.push_back(finding.duration.count());
        }
        figures = update.figures;
        if (update.ended)
            break;
    }
    std::sort(slowest.begin(), slowest.end());
    const auto at = [&slowest](double share) {
        return slowest.empty()
                   ? 0
                   : slowest[std::min(slowest.size() - 1,
                                      static_cast<std::size_t>(share * static_cast<double>(slowest.size())))];
    };
    const auto over = [&slowest](std::int64_t ms) {
        return static_cast<long>(slowest.end() - std::upper_bound(slowest.begin(), slowest.end(), ms));
    };
    std::printf("{\"files\": %d, \"bytes\": %lld, \"readers\": %d, \"timed\": %zu, \"p50_ms\": %lld, "
                "\"p99_ms\": %lld, "
                "\"p999_ms\": %lld, \"max_ms\": %lld, \"over_100ms\": %ld, \"over_200ms\": %ld, "
                "\"over_1000ms\": %ld}\n",
                figures.FilesProcessed, static_cast<long long>(figures.BytesProcessed), engine.readerCount(),
                slowest.size(), static_cast<long long>(at(0.5)), static_cast<long long>(at(0.99)),
                static_cast<long long>(at(0.999)),
                static_cast<long long>(slowest.empty() ? 0 : slowest.back()), over(100), over(200),
                over(1000));
    return 0;
}

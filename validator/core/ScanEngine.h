// The scan object: one scan at a time of one folder tree, counted on a thread of its own and read
// by a pool of reader threads, observed by a front end (the window, the console) that shows its
// figures. The front end never waits on the disk: a stop request ends the scan within a
// fraction of a second even when a reader is held inside the system by a stalled device.
#pragma once

#include "validator/core/ContentCheck.h"
#include "validator/core/FolderTree.h"
#include "validator/core/ScanFinding.h"
#include "validator/core/ScanState.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace qvx {

enum class ScanPhase
{
    Idle,
    Counting,
    Reading,
};

enum class ScanEnd
{
    Completed,       // every listed file was read
    Stopped,         // stopped while reading
    StoppedCounting, // stopped while counting: nothing was read
};

struct ScanSettings
{
    // Read from the device rather than the system's cache (where the file system allows it).
    bool deviceReads = true;
    // Files that a sync client keeps online only (Windows) are read too, which downloads them;
    // otherwise they are counted and left alone.
    bool readOnlineOnly = false;
    // Reader threads; 0 chooses from the device. 1 reads strictly one file at a time.
    int readers = 0;
    // A block that takes longer than this marks its file with a slow-read warning.
    std::chrono::milliseconds slowReadThreshold{1000};
    // Sees every file's content as it is read (a catalogue of hashes); none when empty.
    std::shared_ptr<ContentCheck> contentCheck{};
    // A content check that cannot be used ends the scan before anything is read, rather than the
    // scan reading without it.
    bool contentCheckRequired = false;
    // The most that all readers together read per second; 0 for no limit.
    std::int64_t maxBytesPerSecond = 0;
};

// Told, on any thread, that the scan has something new that its front end should take at once
// (failures, a change of phase, the end). It must only arrange for takeUpdate() to be called
// soon on the front end's own thread, and never call into the scan itself.
class ScanListener
{
public:
    virtual ~ScanListener() = default;
    virtual void scanEvent() = 0;
};

// What changed since the front end last took an update.
struct ScanUpdate
{
    ScanPhase phase = ScanPhase::Idle;
    ScanState figures;
    // Counting: subfolders found so far, and the last one found (when one was found since).
    std::int64_t foldersFound = 0;
    std::optional<std::filesystem::path> folderQueued;
    // The counting pass has ended and the reading pass begun (once per scan).
    bool readingStarted = false;
    // Reading: the file most recently started (when one was started since).
    std::optional<std::filesystem::path> currentFile;
    // Failures and warnings reported since, in the order of the listing; figures.FailureCount
    // and figures.WarningCount count them.
    std::vector<ScanFinding> findings;
    // What the user should be told beside the findings (from the content check as it opens).
    std::vector<ScanNote> notes;
    // The content check could not be used; the scan reads without it (once per scan).
    bool contentCheckDropped = false;
    // The scan has ended (once per scan); the figures are final.
    std::optional<ScanEnd> ended;
};

class ScanEngine
{
public:
    explicit ScanEngine(ScanListener* listener = nullptr);
    // Stops a running scan without waiting for a reader held by the system: such a thread keeps
    // what it uses alive itself and ends when the system lets it go.
    ~ScanEngine();
    ScanEngine(const ScanEngine&) = delete;
    ScanEngine& operator=(const ScanEngine&) = delete;

    // Starts a scan of root (taken as typed). False when one is running still.
    bool start(const std::filesystem::path& root, const ScanSettings& settings);
    // Ends the running scan: counting ends after the current entry, readers after their
    // current block, and no further file is started. Waits for nothing.
    void requestStop();
    // Between start() and the end of the scan, which the next update reports.
    bool running() const;
    ScanPhase phase() const;

    ScanUpdate takeUpdate();
    // Waits until there is something for takeUpdate() to take at once, or the timeout passes.
    void waitForEvent(std::chrono::milliseconds timeout);

    // Milliseconds of the reading pass, up to now or to its end; 0 before it began.
    std::uint32_t elapsedMs() const;
    // Reader threads of the running or last scan.
    int readerCount() const;
    // The folders of the last counting pass, once it has ended (empty before).
    const FolderTree& folders() const;

    // Longest time a stop waits for readers to come back from the system before the scan ends
    // without them.
    static constexpr std::chrono::milliseconds StopGrace{300};

    // What a scan's threads share; opaque outside the engine.
    struct Run;

private:
    static void runScan(std::shared_ptr<Run> run);
    void releaseController();

    ScanListener* m_listener;
    std::shared_ptr<Run> m_run;
    std::thread m_controller;
};

} // namespace qvx

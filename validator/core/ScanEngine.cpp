// The scan object: a counting thread, then a listing thread that feeds reader threads.
#include "validator/core/ScanEngine.h"

#include "validator/core/DeviceReads.h"
#include "validator/core/DirectoryListing.h"
#include "validator/core/EntryAttributes.h"
#include "validator/core/FileCheck.h"
#include "validator/core/FileReader.h"
#include "validator/core/FolderHandle.h"
#include "validator/core/HRTimer.h"
#include "validator/core/ListedFiles.h"
#include "validator/core/ReadRateLimit.h"
#include "validator/core/ScanPath.h"
#include "validator/core/ScanWalker.h"
#include "validator/core/WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace qvx {

namespace {

// Files listed ahead of the readers: enough that a reader never waits for the listing, few enough
// that memory does not grow with the tree (a queued file takes about 80 bytes).
constexpr std::size_t QueuedFiles = 4096;
// A full queue is filled again only once readers have taken half of it: one wake of the listing
// for many files (each wake costs the listing and a reader some system calls), not one per file.
constexpr std::size_t RefillBelow = QueuedFiles / 2;
// Files the listing hands to the readers at once, unless a reader waits: one lock of the queue for
// many files, where a lock per file had the listing and the readers waiting on each other.
constexpr std::size_t HandOutBatch = 64;
// How far readers may run ahead of the earliest unfinished file. Failures are reported in listing
// order, so those of later files wait until that file is done; this bounds what waits.
constexpr std::uint64_t OrderWindow = 1 << 16;

// Paths this long or longer are not handed to the system whole (Linux refuses 4096 bytes and more).
constexpr std::size_t LongPath = 4000;

// What the user is told of a device that held reads behind a slow one ("stalled for 1.5 s", "for 25 s").
ScanNote stallNote(DeviceReads::Clock::duration stalled, int readsHeld)
{
    const auto tenths = std::chrono::duration_cast<std::chrono::milliseconds>(stalled).count() / 100;
    const std::string seconds = tenths < 100 ? std::to_string(tenths / 10) + "." + std::to_string(tenths % 10)
                                             : groupedNumber(tenths / 10);
    return {ScanNote::Level::Warning, "The device stalled for " + seconds + " s with " +
                                          std::to_string(readsHeld) +
                                          " more reads waiting; only the file it stalled on is marked slow."};
}

struct FileJob
{
    std::uint64_t order = 0;
    // Set for a failure known without reading (a folder that could not be listed, or not to its
    // end; a file gone since it was counted): it takes its place in the order of the listing like
    // a file, and nothing is read.
    std::unique_ptr<ScanFinding> knownFailure{};
    // The file's folder, shared by its files, and its name there: the reader makes the path, on its
    // own thread, so that the listing neither builds nor allocates one per file.
    std::shared_ptr<const std::filesystem::path> folderPath{};
    std::filesystem::path::string_type name{};
    // The file's folder, held open; none: the file is opened by its path.
    std::shared_ptr<const FolderHandle> folder{};

    std::filesystem::path path() const { return ReturnPath(*folderPath, name); }
};

} // namespace

// Everything a scan's threads touch. Each thread holds it by shared_ptr, so a reader that the
// system holds long after its scan has ended still finds it alive.
struct ScanEngine::Run
{
    Run(std::filesystem::path rootFolder, const ScanSettings& scanSettings, ScanListener* scanListener)
        : root(std::move(rootFolder)), settings(scanSettings), contentCheck(settings.contentCheck),
          rateLimit(settings.maxBytesPerSecond > 0
                        ? std::make_unique<ReadRateLimit>(settings.maxBytesPerSecond)
                        : nullptr),
          deviceReads(settings.slowReadThreshold, [this](DeviceReads::Clock::duration stalled,
                                                         int held) { tellNote(stallNote(stalled, held)); }),
          finished(OrderWindow, false), listener(scanListener)
    {
    }

    // --- Fixed at the start ---
    const std::filesystem::path root;
    const ScanSettings settings;
    // The settings' content check; fixed before the readers start: dropped when it cannot be used.
    std::shared_ptr<ContentCheck> contentCheck;
    const std::unique_ptr<ReadRateLimit> rateLimit; // none without a limit

    ReadMode mode() const { return settings.deviceReads ? ReadMode::Device : ReadMode::Cached; }

    // The readers' reads in flight on the device.
    DeviceReads deviceReads;

    // --- Written by the scan's threads, read anywhere ---
    std::atomic<bool> stop{false};
    std::atomic<ScanPhase> phase{ScanPhase::Counting};
    std::atomic<int> readers{0};
    std::atomic<std::int32_t> filesTotal{0};
    std::atomic<std::int64_t> bytesTotal{0};
    std::atomic<std::int32_t> filesPlanned{-1}; // as the content check's plan tells, else -1
    std::atomic<std::int64_t> bytesPlanned{-1};
    // Files whose reading has ended (read to their end, ended by a Stop, or failed while being
    // read), and files opened: the difference is the files in flight.
    std::atomic<std::int32_t> filesProcessed{0};
    std::atomic<std::int32_t> filesOpened{0};
    std::atomic<std::int64_t> bytesProcessed{0};
    std::atomic<std::int32_t> cachedFiles{0};
    std::atomic<std::int64_t> foldersFound{0};
    std::atomic<bool> controllerDone{false};
    // Written by the counting thread only; read by others once counting has ended.
    FolderTree folders;
    ListedFiles files; // the files counted in each folder

    // --- Under mutex ---
    std::mutex mutex;
    std::condition_variable eventReady;  // the front end waits for this
    std::condition_variable jobReady;    // readers wait for this
    std::condition_variable roomForJob;  // the listing waits for this
    std::condition_variable readerEnded; // the listing thread waits for this, to join readers
    std::vector<int> endedReaders;       // readers that have ended and are not joined yet
    bool finalized = false;
    bool readingBegun = false;
    bool stopWatched = false;
    bool eventPending = false;
    bool readingStartedUntaken = false;
    std::optional<ScanEnd> end;
    bool endTaken = false;
    THighResTimer Stopwatch;
    ScanState finalFigures;
    std::int32_t failureCount = 0;
    std::int32_t warningCount = 0;
    std::atomic<std::int32_t> skippedFolders{0};
    std::atomic<std::int32_t> specialFiles{0};
    std::atomic<std::int32_t> onlineOnlyFiles{0};
    std::optional<std::filesystem::path> folderQueued;
    // The current file, not yet taken: its folder and its name, made a path when taken.
    std::shared_ptr<const std::filesystem::path> currentFolder;
    std::filesystem::path::string_type currentName;
    bool currentFileUntaken = false;
    std::vector<ScanFinding> findings; // reported, not yet taken
    std::vector<ScanNote> notes;       // not yet taken
    bool contentCheckDropped = false;  // not yet taken
    std::deque<FileJob> jobs;
    bool jobsClosed = false;
    std::atomic<int> readersWaiting{0}; // for a job: the listing hands out what it has at once
    std::uint64_t firstUnfinished = 0;  // every file listed before it is done
    std::vector<bool> finished;         // ring of OrderWindow files from firstUnfinished on
    std::multimap<std::uint64_t, ScanFinding> heldFindings; // waiting for earlier files

    // --- The front end, told of events; cleared when the engine goes ---
    std::mutex listenerMutex;
    ScanListener* listener;

    void tellListener()
    {
        std::lock_guard lock(listenerMutex);
        if (listener)
            listener->scanEvent();
    }

    // From any of the scan's threads, while it runs.
    void tellNote(ScanNote&& note)
    {
        {
            std::lock_guard lock(mutex);
            if (finalized)
                return;
            notes.push_back(std::move(note));
            raiseEvent();
        }
        tellListener();
    }

    // Under mutex.
    void raiseEvent()
    {
        eventPending = true;
        eventReady.notify_all();
    }

    ScanState liveFigures() const
    {
        ScanState figures;
        figures.FilesTotal = filesTotal.load(std::memory_order_relaxed);
        figures.BytesTotal = bytesTotal.load(std::memory_order_relaxed);
        figures.FilesPlanned = filesPlanned.load(std::memory_order_relaxed);
        figures.BytesPlanned = bytesPlanned.load(std::memory_order_relaxed);
        figures.FilesProcessed = filesProcessed.load(std::memory_order_relaxed);
        figures.BytesProcessed = bytesProcessed.load(std::memory_order_relaxed);
        figures.CachedFiles = cachedFiles.load(std::memory_order_relaxed);
        figures.FailureCount = failureCount;
        figures.WarningCount = warningCount;
        figures.SkippedFolders = skippedFolders.load(std::memory_order_relaxed);
        figures.SpecialFiles = specialFiles.load(std::memory_order_relaxed);
        figures.OnlineOnlyFiles = onlineOnlyFiles.load(std::memory_order_relaxed);
        figures.StopRequested = stop.load(std::memory_order_relaxed);
        return figures;
    }

    // Under mutex.
    void report(ScanFinding&& finding)
    {
        if (finding.kind() == FindingKind::Failure)
            ++failureCount;
        else
            ++warningCount;
        findings.push_back(std::move(finding));
    }

    // Under mutex: reports the held findings from firstUnfinished on, as far as files are done.
    bool reportInOrder()
    {
        bool reported = false;
        const std::uint64_t before = firstUnfinished;
        while (finished[firstUnfinished % OrderWindow]) {
            finished[firstUnfinished % OrderWindow] = false;
            while (!heldFindings.empty() && heldFindings.begin()->first == firstUnfinished) {
                report(std::move(heldFindings.begin()->second));
                heldFindings.erase(heldFindings.begin());
                reported = true;
            }
            ++firstUnfinished;
        }
        // Readers held back by the window may go on.
        if (firstUnfinished != before && !jobs.empty() && jobs.front().order >= before + OrderWindow)
            jobReady.notify_all();
        return reported;
    }

    // Ends the scan once, by whichever thread comes first: the listing thread when every reader has
    // come back, or the stop watch when readers are held too long. Later news from a reader is
    // dropped, so no file is reported twice and the figures stay as they were at the end.
    void finalize(bool completed)
    {
        {
            std::lock_guard lock(mutex);
            if (finalized)
                return;
            finalized = true;
            if (!completed) {
                // Findings held for a file that will never be reported now.
                for (auto& [order, finding] : heldFindings)
                    report(std::move(finding));
                heldFindings.clear();
            }
            end = completed ? ScanEnd::Completed : readingBegun ? ScanEnd::Stopped : ScanEnd::StoppedCounting;
            if (readingBegun)
                Stopwatch.Stop();
            finalFigures = liveFigures();
            // A file still in flight at the end (held by the system, or not back yet) counts as
            // processed, as one whose reading a Stop ended does.
            finalFigures.FilesProcessed = filesOpened.load();
            phase.store(ScanPhase::Idle);
            jobReady.notify_all();
            roomForJob.notify_all();
            raiseEvent();
        }
        tellListener();
    }

    // --- Listing and reading ---

    // Queues the batch in its order and empties it; false once the scan stops taking files.
    bool addJobs(std::vector<FileJob>& batch)
    {
        std::unique_lock lock(mutex);
        if (jobs.size() >= QueuedFiles)
            roomForJob.wait(lock, [this] { return stop.load() || jobs.size() <= RefillBelow; });
        if (stop.load())
            return false;
        std::move(batch.begin(), batch.end(), std::back_inserter(jobs));
        if (batch.size() == 1)
            jobReady.notify_one();
        else
            jobReady.notify_all();
        batch.clear();
        return true;
    }

    void closeJobs()
    {
        std::lock_guard lock(mutex);
        jobsClosed = true;
        jobReady.notify_all();
    }

    // The next file for a reader, which becomes the current file; nothing when the reading ends.
    std::optional<FileJob> takeJob()
    {
        std::unique_lock lock(mutex);
        const auto ready = [this] {
            return stop.load() || finalized || (jobs.empty() && jobsClosed) ||
                   (!jobs.empty() && jobs.front().order < firstUnfinished + OrderWindow);
        };
        if (!ready()) {
            readersWaiting.fetch_add(1, std::memory_order_relaxed);
            jobReady.wait(lock, ready);
            readersWaiting.fetch_sub(1, std::memory_order_relaxed);
        }
        if (stop.load() || finalized || jobs.empty())
            return std::nullopt;
        std::optional<FileJob> job(std::move(jobs.front()));
        jobs.pop_front();
        if (jobs.size() == RefillBelow)
            roomForJob.notify_one();
        if (!job->knownFailure) {
            currentFolder = job->folderPath;
            currentName.assign(job->name);
            currentFileUntaken = true;
        }
        return job;
    }

    void fileDone(std::uint64_t order, std::vector<ScanFinding>& found)
    {
        bool reported = false;
        {
            std::lock_guard lock(mutex);
            if (finalized)
                return;
            finished[order % OrderWindow] = true;
            for (ScanFinding& finding : found)
                heldFindings.emplace(order, std::move(finding));
            reported = reportInOrder();
            if (reported)
                raiseEvent();
        }
        if (reported)
            tellListener();
    }
};

namespace {

// Publishes the counting pass's figures and passes the stop request on to it.
class CountingObserver : public ScanObserver
{
public:
    CountingObserver(ScanEngine::Run& run, ScanState& state) : m_run(run), m_state(state) {}

    void folderQueued(const std::filesystem::path& folder) override
    {
        m_run.foldersFound.fetch_add(1, std::memory_order_relaxed);
        std::lock_guard lock(m_run.mutex);
        m_run.folderQueued = folder;
    }

    void pumpEvents() override
    {
        m_run.filesTotal.store(m_state.FilesTotal, std::memory_order_relaxed);
        m_run.bytesTotal.store(m_state.BytesTotal, std::memory_order_relaxed);
        m_run.skippedFolders.store(m_state.SkippedFolders, std::memory_order_relaxed);
        m_run.specialFiles.store(m_state.SpecialFiles, std::memory_order_relaxed);
        m_run.onlineOnlyFiles.store(m_state.OnlineOnlyFiles, std::memory_order_relaxed);
        m_state.StopRequested = m_run.stop.load(std::memory_order_relaxed);
    }

private:
    ScanEngine::Run& m_run;
    ScanState& m_state;
};

// A folder that could not be listed (listedBefore: none), or not to its end.
ScanFinding folderFailure(const std::filesystem::path& folder, int error,
                          std::optional<std::int64_t> listedBefore)
{
    ScanFinding failure = systemFailure(folder, error);
    failure.folder = true;
    if (listedBefore) {
        failure.reason = FindingReason::ListingFailed;
        failure.offset = *listedBefore;
    }
    return failure;
}

ScanFinding openFailure(const FileJob& job, const std::filesystem::path& path, int error)
{
    ScanFinding failure = systemFailure(path, error);
    // A link whose target is missing is a harmless thing beside a file that vanished.
    std::error_code ignored;
    if (failure.reason == FindingReason::Missing &&
        (job.folder ? job.folder->isLink(job.name) : std::filesystem::is_symlink(path, ignored)))
        failure.reason = FindingReason::LinkTargetMissing;
    return failure;
}

void readFiles(const std::shared_ptr<ScanEngine::Run>& run, int index)
{
    // Tells the listing thread on the way out, so that it joins the readers that end and leaves
    // alone only one that the system still holds.
    struct EndNotice
    {
        ScanEngine::Run& run;
        int index;
        ~EndNotice()
        {
            std::lock_guard lock(run.mutex);
            run.endedReaders.push_back(index);
            run.readerEnded.notify_one();
        }
    } endNotice{*run, index};

    FileReader reader(run->mode());
    ReadBuffer buffer(reader.blockSize());
    const FileCheckSettings checkSettings{run->settings.slowReadThreshold, &run->stop, &run->bytesProcessed,
                                          &run->deviceReads, run->rateLimit.get()};
    FileCheck check(reader, buffer.bytes(), checkSettings);
    const std::unique_ptr<ContentReader> content =
        run->contentCheck ? run->contentCheck->newReader() : nullptr;
    std::vector<ScanFinding> found;
    std::filesystem::path path;
    while (std::optional<FileJob> job = run->takeJob()) {
        found.clear();
        if (!job->knownFailure)
            path = job->path();
        if (job->knownFailure) {
            // Known without reading (a folder that could not be listed, a file gone since it was
            // counted): it holds its place among the files.
            found.push_back(std::move(*job->knownFailure));
        } else if (content && !content->wanted(path)) {
            // Left for another scan by the content check: neither read nor failed.
        } else if (!(job->folder ? reader.open(*job->folder, job->name) : reader.open(path))) {
            // A failure, but not processed.
            found.push_back(openFailure(*job, path, reader.lastError()));
            if (content)
                content->notOpened(path);
        } else {
            // Processed once its reading has ended; a file the system holds still counts when the
            // scan ends without it, as opened.
            run->filesOpened.fetch_add(1);
            const std::optional<FileIdentity> identity = content ? reader.openedIdentity() : std::nullopt;
            if (identity)
                content->begin(path, *identity);
            const FileCheckResult result = check.read(path, identity ? content.get() : nullptr, found);
            bool failed = result.failed;
            const bool pastCache = reader.readPastCache();
            if (!reader.close() && !failed) {
                // Before the warnings, as a file's failure always comes first.
                found.insert(found.begin(), systemFailure(path, reader.lastError()));
                failed = true;
            }
            if (identity) {
                if (std::optional<ScanFinding> changed =
                        content->end(result.readWhole && !failed && !run->stop.load())) {
                    if (!failed)
                        found.insert(found.begin(), std::move(*changed));
                }
            }
            // A failure is reported as such; only a file read to its end through the cache counts here.
            if (!pastCache && !failed)
                run->cachedFiles.fetch_add(1, std::memory_order_relaxed);
            run->filesProcessed.fetch_add(1, std::memory_order_relaxed);
        }
        run->fileDone(job->order, found);
    }
}

// The counting pass with several folders listed at once: the folders of one level are listed in
// batches by a crew of threads, and their results joined in list order, so that the folder list,
// the figures and the folders reported are those of the one-thread pass.
struct ListedFolder
{
    std::vector<std::filesystem::path::string_type> subfolders;
    std::int32_t files = 0;
    std::int64_t bytes = 0;
    std::filesystem::path::string_type fileNames; // each followed by a NUL
    std::int32_t special = 0;                     // FIFOs, sockets, devices
    std::int32_t onlineOnly = 0;                  // files kept online only, not to be read
    bool passedOver = false;
};

struct CountingCrew
{
    std::mutex mutex;
    std::condition_variable work;
    std::condition_variable done;
    std::size_t first = 0; // folder index of results[0]
    std::size_t next = 0;  // next folder index to list
    std::size_t end = 0;   // end of the batch
    std::size_t pending = 0;
    bool quit = false;
    std::vector<ListedFolder> results;
    // One for the crew: a folder's parent was most likely opened by another lister, just before.
    std::mutex openerMutex;
    std::unique_ptr<FolderOpener> opener;
};

constexpr std::size_t CountingBatch = 1024;

void listFolders(std::shared_ptr<ScanEngine::Run> run, std::shared_ptr<CountingCrew> crew)
{
    DirectoryEntry entry;
    std::unique_lock lock(crew->mutex);
    for (;;) {
        crew->work.wait(lock, [&crew] { return crew->quit || crew->next < crew->end; });
        if (crew->quit)
            return;
        const std::size_t index = crew->next++;
        lock.unlock();
        // The tree only grows between batches, while every lister waits.
        ListedFolder listed;
        std::shared_ptr<const FolderHandle> handle;
        {
            std::lock_guard openerLock(crew->openerMutex);
            handle = crew->opener->open(index);
        }
        std::optional<DirectoryListing> listing;
        if (handle)
            listing.emplace(*handle);
        listed.passedOver = listing && listing->passedOver();
        while (listing && !run->stop.load(std::memory_order_relaxed) && listing->next(entry)) {
            const EntryKind kind = kindToScan(entry.kind, run->settings.readOnlineOnly);
            if (kind == EntryKind::Folder) {
                listed.subfolders.push_back(entry.name);
            } else if (kind == EntryKind::File) {
                ++listed.files;
                listed.fileNames.append(entry.name);
                listed.fileNames.push_back({});
                listed.bytes += entry.size;
            } else if (kind == EntryKind::Special) {
                ++listed.special;
            } else if (kind == EntryKind::OnlineOnly) {
                ++listed.onlineOnly;
            }
        }
        lock.lock();
        crew->results[index - crew->first] = std::move(listed);
        if (--crew->pending == 0)
            crew->done.notify_one();
    }
}

void countInParallel(const std::shared_ptr<ScanEngine::Run>& run, int listers, ScanState& state,
                     ScanObserver& observer)
{
    FolderTree& tree = run->folders;
    tree.reset(run->root);
    run->files.clear();
    state.FilesTotal = 0;
    state.BytesTotal = 0;
    state.SkippedFolders = 0;
    state.SpecialFiles = 0;
    state.OnlineOnlyFiles = 0;
    auto crew = std::make_shared<CountingCrew>();
    crew->opener = std::make_unique<FolderOpener>(tree);
    std::vector<std::thread> crewThreads;
    for (int i = 0; i < listers; ++i)
        crewThreads.emplace_back(listFolders, run, crew);

    std::size_t levelBegin = 0;
    std::size_t levelEnd = 1;
    std::size_t merged = 0; // folders whose listing has been joined to the list
    while (levelBegin < levelEnd && !state.StopRequested) {
        for (std::size_t batch = levelBegin; batch < levelEnd && !state.StopRequested;
             batch += CountingBatch) {
            const std::size_t batchEnd = std::min(levelEnd, batch + CountingBatch);
            {
                std::unique_lock lock(crew->mutex);
                crew->results.assign(batchEnd - batch, {});
                crew->first = batch;
                crew->next = batch;
                crew->end = batchEnd;
                crew->pending = batchEnd - batch;
                crew->work.notify_all();
                crew->done.wait(lock, [&crew, &run] { return crew->pending == 0 || run->stop.load(); });
                if (crew->pending != 0) {
                    state.StopRequested = true; // a lister may be held by the system: go without it
                    break;
                }
            }
            for (std::size_t index = batch; index < batchEnd; ++index) {
                ListedFolder& listed = crew->results[index - batch];
                const std::filesystem::path folder =
                    listed.subfolders.empty() ? std::filesystem::path() : tree.path(index);
                for (const auto& name : listed.subfolders) {
                    tree.add(index, name);
                    observer.folderQueued(ReturnPath(folder, name));
                }
                run->files.addTerminated(index, listed.fileNames);
                state.FilesTotal += listed.files;
                state.BytesTotal += listed.bytes;
                if (listed.passedOver)
                    ++state.SkippedFolders;
                state.SpecialFiles += listed.special;
                state.OnlineOnlyFiles += listed.onlineOnly;
                merged = index + 1;
            }
            crew->results.clear();
            observer.pumpEvents();
        }
        levelBegin = levelEnd;
        levelEnd = tree.size();
    }
    {
        std::lock_guard lock(crew->mutex);
        crew->quit = true;
        crew->work.notify_all();
    }
    for (std::thread& lister : crewThreads)
        lister.join();
    // Only now is the tree the counting thread's alone again.
    if (state.StopRequested)
        tree.truncate(std::max<std::size_t>(merged, 1)); // the folders still queued are dropped
}

// Prepares the content check beside the counting pass and tells the front end what it said.
// Returns whether the readers may use it.
bool openContentCheck(const std::shared_ptr<ScanEngine::Run>& run)
{
    ContentCheckStart start;
    try {
        start = run->contentCheck->open(run->stop);
    } catch (const std::exception& error) {
        start = {.usable = false, .notes = {{ScanNote::Level::Warning, error.what()}}};
    }
    // Stopped while it prepared: nothing worth telling.
    const bool dropped = !start.usable && !run->stop.load();
    if (dropped && run->settings.contentCheckRequired)
        run->stop.store(true); // the counting ends at its next entry
    if (start.notes.empty() && !dropped)
        return start.usable;
    {
        std::lock_guard lock(run->mutex);
        if (run->finalized)
            return start.usable;
        std::move(start.notes.begin(), start.notes.end(), std::back_inserter(run->notes));
        run->contentCheckDropped = run->contentCheckDropped || dropped;
        run->raiseEvent();
    }
    run->tellListener();
    return start.usable;
}

// Readers for the scan: as many as chosen, else as suit the device (fewer when the cache is allowed).
int chooseReaders(const ScanEngine::Run& run)
{
    if (run.settings.readers > 0)
        return std::min(run.settings.readers, MostReaders);
    const int forDevice = AutomaticReaderCount(run.root);
    return run.mode() == ReadMode::Cached ? std::min(forDevice, CachedReaderCount()) : forDevice;
}

// The counting pass, with as many listers as readers, while the content check prepares (a catalogue
// loads its records) beside it.
void countFolders(const std::shared_ptr<ScanEngine::Run>& run, int readers)
{
    std::thread opening;
    bool checkUsable = false;
    if (run->contentCheck)
        opening = std::thread([&run, &checkUsable] { checkUsable = openContentCheck(run); });
    ScanState counting;
    CountingObserver observer(*run, counting);
    if (readers == 1)
        ScanWalker(counting, observer, run->settings.readOnlineOnly)
            .FoldersToSL(run->root, run->folders, &run->files);
    else
        countInParallel(run, readers, counting, observer);
    observer.pumpEvents();
    if (opening.joinable())
        opening.join();
    if (!checkUsable)
        run->contentCheck.reset();
    if (!run->contentCheck || run->stop.load())
        return;
    if (const std::optional<PlannedReading> planned =
            run->contentCheck->counted(counting.FilesTotal, counting.BytesTotal)) {
        run->filesPlanned.store(
            static_cast<std::int32_t>(std::clamp<std::int64_t>(planned->files, 0, counting.FilesTotal)),
            std::memory_order_relaxed);
        run->bytesPlanned.store(std::clamp<std::int64_t>(planned->bytes, 0, counting.BytesTotal),
                                std::memory_order_relaxed);
    }
}

void beginReading(ScanEngine::Run& run, int readers)
{
    run.readers.store(readers);
    {
        std::lock_guard lock(run.mutex);
        run.readingBegun = true;
        run.readingStartedUntaken = true;
        run.Stopwatch.Start();
        run.phase.store(ScanPhase::Reading);
        run.raiseEvent();
    }
    run.tellListener();
}

// The listing's files on their way to the readers: handed out a batch at a time, and at once while
// a reader waits for one.
class JobHandout
{
public:
    explicit JobHandout(ScanEngine::Run& run) : m_run(run) { m_batch.reserve(HandOutBatch); }

    // False once the scan stops taking files.
    bool add(FileJob&& job)
    {
        m_batch.push_back(std::move(job));
        if (m_batch.size() < HandOutBatch && m_run.readersWaiting.load(std::memory_order_relaxed) == 0)
            return true;
        return flush();
    }
    bool flush() { return m_batch.empty() || m_run.addJobs(m_batch); }

private:
    ScanEngine::Run& m_run;
    std::vector<FileJob> m_batch;
};

// Hands the files of one folder, listed again as it is now, to the readers in listing order, with a
// failure in its place for the folder when it cannot be listed (or not to its end) and for each file
// counted that is gone or no file any more. False once the scan stops taking files.
bool handOutFolder(ScanEngine::Run& run, JobHandout& out, FolderOpener& opener, std::size_t index,
                   bool holdFolders, std::uint64_t& order, DirectoryEntry& entry)
{
    const auto folderPath = std::make_shared<const std::filesystem::path>(run.folders.path(index));
    const std::filesystem::path& folder = *folderPath;
    const std::shared_ptr<const FolderHandle> handle = opener.open(index);
    if (!handle)
        return out.add(
            {order++, std::make_unique<ScanFinding>(folderFailure(folder, opener.error(), std::nullopt))});
    DirectoryListing listing(*handle, ListingDetail::KindsOnly); // sizes were counted already
    if (!listing.isOpen()) {
        return listing.error() == 0 ||
               out.add({order++,
                        std::make_unique<ScanFinding>(folderFailure(folder, listing.error(), std::nullopt))});
    }
    // Files are opened from their folder by name, so that long paths never matter; where the
    // process cannot hold that many folders open, only those whose paths are too long.
    const bool hold = holdFolders || folder.native().size() >= LongPath;
    VanishedFiles counted(run.files.names(index));
    while (listing.next(entry)) {
        const EntryKind kind = kindToScan(entry.kind, run.settings.readOnlineOnly);
        if (kind == EntryKind::OnlineOnly) {
            // Also one made online only since it was counted ("free up space"): still a file.
            counted.seenUnread(entry.name);
            continue;
        }
        if (kind != EntryKind::File) {
            if (kind != EntryKind::Dots)
                counted.seenOther(entry.name);
            continue;
        }
        counted.seen(entry.name);
        if (!out.add({order++, nullptr, folderPath, entry.name, hold ? handle : nullptr}))
            return false;
    }
    if (listing.error() != 0)
        return out.add({order++, std::make_unique<ScanFinding>(
                                     folderFailure(folder, listing.error(), listing.entriesListed()))});
    // Files counted that are gone now, or something else, would otherwise only show as a total
    // never reached.
    for (const ListedFiles::Name name : counted.noFilesAnyMore()) {
        if (!out.add({order++, std::make_unique<ScanFinding>(ReturnPath(folder, name),
                                                             FindingReason::NotRegularFile)}))
            return false;
    }
    for (const ListedFiles::Name name : counted.vanished()) {
        if (!out.add(
                {order++, std::make_unique<ScanFinding>(ReturnPath(folder, name), FindingReason::Missing)}))
            return false;
    }
    return true;
}

// The listing goes on while the readers read; each folder is listed again, as it is now. A folder
// that cannot be listed, or not to its end, is a failure of its own, reported here only (not by the
// counting pass), so once, and in its place among the files.
void handOutFiles(ScanEngine::Run& run)
{
    std::uint64_t order = 0;
    DirectoryEntry entry; // its name's buffer kept for every folder
    FolderOpener opener(run.folders);
    JobHandout out(run);
    const bool holdFolders = mayHoldManyFolders();
    for (std::size_t i = 0; i < run.folders.size() && !run.stop.load(); ++i) {
        // A folder's files go out once it is listed, whatever the listing of the next one takes.
        if (!handOutFolder(run, out, opener, i, holdFolders, order, entry) || !out.flush())
            break;
    }
    run.closeJobs();
}

// Joins the readers as they end; one that the system holds is waited for here, never by the front end.
void joinReaders(ScanEngine::Run& run, std::vector<std::thread>& pool)
{
    for (std::size_t joined = 0; joined < pool.size();) {
        std::vector<int> ended;
        {
            std::unique_lock lock(run.mutex);
            run.readerEnded.wait(lock, [&run] { return !run.endedReaders.empty(); });
            ended.swap(run.endedReaders);
        }
        for (const int index : ended)
            pool[static_cast<std::size_t>(index)].join();
        joined += ended.size();
    }
}

} // namespace

void ScanEngine::runScan(std::shared_ptr<Run> run)
{
    const int readers = chooseReaders(*run);
    countFolders(run, readers);
    if (!run->stop.load()) {
        beginReading(*run, readers);
        const DeviceReads::Watch watch(run->deviceReads);
        std::vector<std::thread> pool;
        pool.reserve(static_cast<std::size_t>(readers));
        for (int i = 0; i < readers; ++i)
            pool.emplace_back(readFiles, run, i);
        handOutFiles(*run);
        joinReaders(*run, pool);
        if (run->contentCheck)
            run->contentCheck->scanEnded(!run->stop.load());
    }
    run->finalize(!run->stop.load());
    run->controllerDone.store(true);
}

int CachedReaderCount()
{
    const int processors = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(2 * processors, 4, ManyReaders);
}

ScanEngine::ScanEngine(ScanListener* listener) : m_listener(listener) {}

ScanEngine::~ScanEngine()
{
    if (m_run) {
        requestStop();
        std::lock_guard lock(m_run->listenerMutex);
        m_run->listener = nullptr;
    }
    releaseController();
}

void ScanEngine::releaseController()
{
    if (!m_controller.joinable())
        return;
    // A controller that has finished is joined; one still waiting for a reader that the system
    // holds goes on alone and ends with that reader.
    if (m_run && m_run->controllerDone.load())
        m_controller.join();
    else
        m_controller.detach();
}

bool ScanEngine::start(const std::filesystem::path& root, const ScanSettings& settings)
{
    if (running())
        return false;
    if (m_run) {
        std::lock_guard lock(m_run->listenerMutex);
        m_run->listener = nullptr;
    }
    releaseController();
    m_run = std::make_shared<Run>(root, settings, m_listener);
    const WorkerSignalMask mask;
    m_controller = std::thread(runScan, m_run);
    return true;
}

void ScanEngine::requestStop()
{
    if (!m_run)
        return;
    m_run->stop.store(true);
    m_run->stop.notify_all();  // a content check may be waiting on it while it prepares
    m_run->deviceReads.wake(); // readers held while the device stalls
    {
        std::lock_guard lock(m_run->mutex);
        m_run->jobReady.notify_all();
        m_run->roomForJob.notify_all();
        if (m_run->finalized || m_run->stopWatched)
            return;
        m_run->stopWatched = true;
    }
    // The scan ends when its threads have come back, or after the grace time without those that
    // the system still holds.
    const WorkerSignalMask mask;
    std::thread([run = m_run] {
        {
            std::unique_lock lock(run->mutex);
            if (run->eventReady.wait_for(lock, StopGrace, [&run] { return run->finalized; }))
                return;
        }
        run->finalize(false);
    }).detach();
}

bool ScanEngine::running() const
{
    if (!m_run)
        return false;
    std::lock_guard lock(m_run->mutex);
    return !m_run->finalized;
}

ScanPhase ScanEngine::phase() const
{
    return m_run ? m_run->phase.load() : ScanPhase::Idle;
}

ScanUpdate ScanEngine::takeUpdate()
{
    ScanUpdate update;
    if (!m_run)
        return update;
    Run& run = *m_run;
    std::lock_guard lock(run.mutex);
    update.phase = run.finalized ? ScanPhase::Idle : run.phase.load();
    update.figures = run.finalized ? run.finalFigures : run.liveFigures();
    update.foldersFound = run.foldersFound.load(std::memory_order_relaxed);
    update.folderQueued = std::exchange(run.folderQueued, std::nullopt);
    update.readingStarted = std::exchange(run.readingStartedUntaken, false);
    if (std::exchange(run.currentFileUntaken, false))
        update.currentFile = ReturnPath(*run.currentFolder, run.currentName);
    update.findings.swap(run.findings);
    update.notes.swap(run.notes);
    update.contentCheckDropped = std::exchange(run.contentCheckDropped, false);
    if (run.finalized && !run.endTaken) {
        update.ended = run.end;
        run.endTaken = true;
    }
    run.eventPending = false;
    return update;
}

void ScanEngine::waitForEvent(std::chrono::milliseconds timeout)
{
    if (!m_run)
        return;
    std::unique_lock lock(m_run->mutex);
    m_run->eventReady.wait_for(lock, timeout, [this] { return m_run->eventPending; });
}

std::uint32_t ScanEngine::elapsedMs() const
{
    if (!m_run)
        return 0;
    std::lock_guard lock(m_run->mutex);
    if (!m_run->readingBegun)
        return 0;
    THighResTimer stopwatch = m_run->Stopwatch;
    if (!m_run->finalized)
        stopwatch.Stop();
    return stopwatch.ElapsedMs();
}

int ScanEngine::readerCount() const
{
    return m_run ? m_run->readers.load() : 0;
}

const FolderTree& ScanEngine::folders() const
{
    static const FolderTree none;
    if (!m_run)
        return none;
    // Until the counting thread is done with the tree, it is its own.
    std::lock_guard lock(m_run->mutex);
    return m_run->readingBegun || m_run->controllerDone.load() ? m_run->folders : none;
}

} // namespace qvx

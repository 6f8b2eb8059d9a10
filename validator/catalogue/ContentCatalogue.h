// The content check that a scan runs with the catalogue on: every reader hashes the blocks it reads
// (XXH3-128) and compares the file with its record. A file whose size and modification time are as
// recorded but whose content is not is reported; a new or modified file is recorded; a file that
// failed to read keeps its record. Records reach the database in batches, from a writer thread of
// the catalogue's own, so that a reader never waits on the database.
#pragma once

#include "validator/catalogue/CatalogueStore.h"
#include "validator/catalogue/KnownRecords.h"
#include "validator/catalogue/ScrubPlan.h"
#include "validator/core/ContentCheck.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qvx {

struct CatalogueFigures
{
    std::int64_t added = 0;      // new files recorded
    std::int64_t rerecorded = 0; // modified files (size or time changed) recorded again
    std::int64_t verified = 0;   // read whole, content as recorded
    std::int64_t changed = 0;    // same size and time as recorded, different content
    std::int64_t kept = 0;       // not read whole: the record was left as it was
    std::int64_t gone = 0;       // recorded, not found by a completed scan (0 after a stopped one)
    std::int64_t passedOver = 0; // not chosen by the scan's plan: left for a later scan
    std::int64_t readBytes = 0;  // in the files read whole and found good (new, modified or as recorded)
};

// How much of the tree has been verified lately, as a scan with the catalogue leaves it.
struct RecentVerification
{
    std::int64_t treeBytes = 0;    // the bytes of the files counted
    std::int64_t within7Days = 0;  // of them, in files verified in the last 7 days (this scan's too)
    std::int64_t within30Days = 0; // in the last 30 days
};

class ContentCatalogue : public ContentCheck, public std::enable_shared_from_this<ContentCatalogue>
{
public:
    // Records written together in one transaction at most, and the longest a record waits. A commit
    // costs SQLite more than the rows in it: batches of 8192 took a third less of its time than 2048.
    static constexpr std::size_t BatchSize = 8192;
    static constexpr std::chrono::milliseconds BatchInterval{1000};
    // The files found unchanged are not written one by one: each keeps its new verification time in
    // its record, and one pass over the database writes those waiting, at a fraction of the cost of
    // writing each record alone. A pass comes at the end (also of a stopped scan) and, on a long
    // scan, every few minutes: a scan that is killed loses at most that many minutes' times.
    static constexpr std::chrono::minutes VerifiedInterval{5};

    // folder: the folder exactly as the scan is given it (paths are made relative to it); file: the
    // catalogue's database, or empty for the folder's own in the user's data folder. verifyOnly:
    // compare, write nothing. use: whether a catalogue of another folder may be taken over. Nothing is
    // opened until open() or load().
    ContentCatalogue(std::filesystem::path folder, std::filesystem::path file, bool verifyOnly,
                     CatalogueStore::Folder use = CatalogueStore::Folder::Recorded);
    ~ContentCatalogue() override;
    ContentCatalogue(const ContentCatalogue&) = delete;
    ContentCatalogue& operator=(const ContentCatalogue&) = delete;

    // Opens the database and loads its records, on the scan's own thread. A catalogue that cannot be
    // used says why in a warning; the first scan of a folder says that it only records.
    ContentCheckStart open(const std::atomic<bool>& stop) override;
    // The same on the caller's thread: throws CatalogueError when the catalogue cannot be used.
    // False when stop (if given) was set before the records were loaded; nothing is held then.
    bool load(const std::atomic<bool>* stop, std::vector<ScanNote>& notes);
    // The records were loaded: the catalogue takes part in the scan.
    bool opened() const;
    // Why it could not be opened; empty when it was, or when a stop came first.
    std::string openError() const;
    // It could not be opened because it belongs to another folder.
    bool ofAnotherFolder() const;

    // Which files the scan reads; before the scan. Every file by default.
    void setPlan(const ScrubPlan& plan) { m_plan = plan; }
    std::optional<PlannedReading> counted(std::int64_t files, std::int64_t bytes) override;
    std::unique_ptr<ContentReader> newReader() override;
    void scanEnded(bool completed) override;
    // Commits what is still waiting and ends the writer; what readers still held by the system
    // finish later is dropped. For a stopped scan, whose end may never be called; called again, or
    // after the scan's end, it does nothing.
    void finish();

    // Nothing was recorded before this scan: it can only record, not compare.
    bool firstScan() const { return m_firstScan.load(); }
    bool verifyOnly() const { return m_verifyOnly; }
    // Ends as finish() does and hands over the database, so that the lock on it goes with the caller's
    // use of it rather than with the scan's last thread (a reader held by the system keeps this object
    // alive). Empty when it was handed over already.
    std::unique_ptr<CatalogueStore> release();
    CatalogueFigures figures() const;
    // The scan ended having read every listed file, so gonePaths() is known.
    bool completed() const;
    // Paths (relative, catalogue bytes) recorded but not found by the completed scan, in path order.
    std::vector<std::string> gonePaths() const;
    // Why records could not be written, empty when all were.
    std::string writeError() const;
    // Known once the scan's reading has ended (also when it was stopped).
    std::optional<RecentVerification> recentVerification() const;

    // What the reader threads call.
    // The file's path relative to the folder, in catalogue bytes: a part of file's own spelling where
    // it can be, else spelled in buffer.
    std::string_view relativePath(const std::filesystem::path& file, std::string& buffer) const;
    const KnownRecords& known() const { return m_known; }
    // The plan's choice, made before the readers start; none when every file is read.
    ScrubChoice* choice() const { return m_choice.get(); }
    void add(const CatalogueFigures& figures);
    // Takes the records over (records is left empty) to be written with the next batch.
    void keep(std::vector<CatalogueRecord>& records);

private:
    void writeLoop();
    void writeBatch(std::vector<CatalogueRecord>& batch);
    // The pass that writes the verification times waiting in the records.
    void writeVerified();
    // After a completed scan: the records it did not meet are gone, those gone before and met are back.
    void settleGone();
    RecentVerification recentOf(bool completed, std::int64_t readBytes) const;

    const std::filesystem::path m_folder;
    const std::filesystem::path m_file;
    std::unique_ptr<CatalogueStore> m_store;
    const std::string m_rootText;
    const bool m_verifyOnly;
    const CatalogueStore::Folder m_use;
    std::atomic<bool> m_firstScan = false;
    bool m_opened = false;      // under m_mutex
    std::string m_openError;    // under m_mutex
    bool m_otherFolder = false; // under m_mutex

    // Loaded before the readers start and read-only while they run, so they look up without a lock.
    KnownRecords m_known;
    ScrubPlan m_plan;
    std::unique_ptr<ScrubChoice> m_choice; // made before the readers start, as m_known
    std::int64_t m_treeBytes = -1;         // as counted; -1 until then

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    CatalogueFigures m_figures;
    std::vector<CatalogueRecord> m_pending;
    std::vector<std::string> m_gone;
    std::string m_writeError;
    std::optional<RecentVerification> m_recent;
    bool m_finished = false;
    bool m_completed = false;
    std::thread m_writer;
    std::mutex m_storeMutex; // the writer thread and the end of the scan take turns on the database
};

// The folder's absolute, normalised spelling, without a trailing separator: the catalogue's key.
std::filesystem::path CatalogueFolder(const std::filesystem::path& folder);

// The catalogue for a scan of folder, opened at once on the caller's thread (a scan opens its own on
// a thread of its own): file, or the folder's own in the user's data folder when file is empty.
// notes receives what the user must be told first (a damaged catalogue moved aside, a first scan
// that only records). Throws CatalogueError when it cannot be used.
std::shared_ptr<ContentCatalogue>
OpenContentCatalogue(const std::filesystem::path& folder, const std::filesystem::path& file, bool verifyOnly,
                     std::vector<std::string>& notes,
                     CatalogueStore::Folder use = CatalogueStore::Folder::Recorded);

// The catalogue of folder opened to be read, not written (file as above). Throws CatalogueError.
std::unique_ptr<CatalogueStore>
OpenCatalogueToRead(const std::filesystem::path& folder, const std::filesystem::path& file,
                    CatalogueStore::Folder use = CatalogueStore::Folder::Recorded);

// The paths (relative, catalogue bytes) that the last completed scan did not find, in path order.
std::vector<std::string> GoneRecords(const CatalogueStore& store);

// One line for the end of a scan, e.g. "Catalogue: 12 new, 3 modified, 4 021 verified, 1 changed
// without a modification, 2 gone", or the first scan's note that it only records.
std::string CatalogueSummary(const ContentCatalogue& catalogue);

// "Verified within 7 days: 25 % of 4.1 MB; within 30 days: 100 %.", or nothing when it is not known.
std::string RecentVerificationSummary(const ContentCatalogue& catalogue);

// Bytes as people read a store's size: "512 B", "4.1 MB", "41.2 TB" (powers of 1000).
std::string StoreSizeText(std::int64_t bytes);

} // namespace qvx

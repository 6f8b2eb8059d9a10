// The content check of the catalogue.
#include "validator/catalogue/ContentCatalogue.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <new>
#include <xxhash.h>
// On x86-64 the library picks the widest vector unit the processor has (AVX2, AVX-512) at run time:
// twice the speed of the baseline build or more, which is what keeps the hash below the cost of
// copying a cached file.
#if (defined(__x86_64__) || defined(_M_X64)) && __has_include(<xxh_x86dispatch.h>)
#include <xxh_x86dispatch.h>
#endif

namespace qvx {

namespace {

std::int64_t now()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

constexpr std::int64_t SecondsPerDay = 24 * 60 * 60;

struct HashStateFree
{
    void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
};

// One reader thread's view: hashes the file being read and compares it when its reading ends.
class CatalogueReader : public ContentReader
{
public:
    explicit CatalogueReader(std::shared_ptr<ContentCatalogue> catalogue)
        : m_catalogue(std::move(catalogue)), m_state(XXH3_createState())
    {
        if (!m_state)
            throw std::bad_alloc();
    }

    // The reader thread ends: what it gathered joins the scan's.
    ~CatalogueReader() override
    {
        m_catalogue->keep(m_records);
        m_catalogue->add(m_figures);
    }
    CatalogueReader(const CatalogueReader&) = delete;
    CatalogueReader& operator=(const CatalogueReader&) = delete;

    bool wanted(const std::filesystem::path& file) override
    {
        ScrubChoice* const choice = m_catalogue->choice();
        if (choice == nullptr)
            return true;
        const KnownRecords& known = m_catalogue->known();
        const std::size_t index = known.find(m_catalogue->relativePath(file, m_pathBuffer));
        bool chosen = false;
        if (index != KnownRecords::None) {
            known.markSeen(index); // left for later, not gone
            chosen = choice->recordChosen(index);
        } else {
            std::int64_t size = 0;
            if (choice->weighsNewFiles()) {
                std::error_code error;
                const std::uintmax_t listed = std::filesystem::file_size(file, error);
                size = error ? 0 : static_cast<std::int64_t>(listed);
            }
            chosen = choice->newFileChosen(size);
        }
        if (!chosen)
            ++m_figures.passedOver;
        return chosen;
    }

    void begin(const std::filesystem::path& file, const FileIdentity& identity) override
    {
        // Both stay valid until end(): nothing is copied per file.
        m_file = &file;
        m_path = m_catalogue->relativePath(file, m_pathBuffer);
        m_pathHash = KnownRecords::hashOf(m_path);
        m_catalogue->known().prefetch(m_pathHash);
        m_identity = identity;
        XXH3_128bits_reset(m_state.get());
    }

    void add(std::span<const std::byte> bytes) override
    {
        XXH3_128bits_update(m_state.get(), bytes.data(), bytes.size());
    }

    std::optional<ScanFinding> end(bool readWhole) override
    {
        const KnownRecords& known = m_catalogue->known();
        const std::size_t index = known.find(m_pathHash);
        const KnownRecords::Record* const record = index == KnownRecords::None ? nullptr : &known.at(index);
        if (record != nullptr)
            known.markSeen(index);
        if (!readWhole) {
            // A failed or interrupted read says nothing about the content: the record stays.
            ++m_figures.kept;
            return std::nullopt;
        }
        const XXH128_hash_t digest = XXH3_128bits_digest(m_state.get());
        const ContentHash hash{.low = digest.low64, .high = digest.high64};
        const std::int64_t verifiedAt = now();
        if (record != nullptr)
            known.markReadWhole(index);
        if (record == nullptr) {
            ++m_figures.added;
        } else if (record->size != m_identity.size || record->modifiedNs != m_identity.modifiedNs) {
            ++m_figures.rerecorded;
        } else if (record->content == KnownRecords::contentOf(hash)) {
            ++m_figures.verified;
            if (!m_catalogue->verifyOnly()) {
                // Its new time, by which a scan that reads a part of the tree chooses, waits in its
                // record to be written with the others in one pass: nothing is copied per file.
                known.markVerified(index, verifiedAt);
                m_figures.readBytes += m_identity.size;
                return std::nullopt;
            }
        } else {
            // The recorded content is kept, so that the change is reported again until the file
            // is restored or deliberately rewritten.
            ++m_figures.changed;
            ScanFinding changed{*m_file, FindingReason::ContentChanged};
            changed.verifiedAt = record->verifiedAt;
            // Silent corruption leaves the status change time alone; a write whose time was put back
            // moves it past the verification.
            constexpr std::int64_t NsPerSecond = 1'000'000'000;
            changed.timeSetBack = m_identity.changedNs > 0 &&
                                  m_identity.changedNs / NsPerSecond > std::int64_t{record->verifiedAt};
            return changed;
        }
        m_figures.readBytes += m_identity.size;
        if (!m_catalogue->verifyOnly()) {
            m_records.push_back({.path = std::string(m_path),
                                 .size = m_identity.size,
                                 .modifiedNs = m_identity.modifiedNs,
                                 .hash = hash,
                                 .verifiedAt = verifiedAt,
                                 .goneSince = 0});
            const auto now = std::chrono::steady_clock::now();
            if (m_records.size() >= HandOverSize || now - m_handedOver >= ContentCatalogue::BatchInterval) {
                m_catalogue->keep(m_records);
                m_handedOver = now;
            }
        }
        return std::nullopt;
    }

    void notOpened(const std::filesystem::path& file) override
    {
        const KnownRecords& known = m_catalogue->known();
        std::string buffer;
        if (const std::size_t index = known.find(m_catalogue->relativePath(file, buffer));
            index != KnownRecords::None)
            known.markSeen(index);
    }

private:
    // Records and figures are gathered per reader and handed over in small batches, so that readers
    // rarely meet on a lock: 128 records, or what a second brought.
    static constexpr std::size_t HandOverSize = 128;

    std::shared_ptr<ContentCatalogue> m_catalogue;
    std::vector<CatalogueRecord> m_records;
    std::chrono::steady_clock::time_point m_handedOver = std::chrono::steady_clock::now();
    CatalogueFigures m_figures;
    std::unique_ptr<XXH3_state_t, HashStateFree> m_state;
    const std::filesystem::path* m_file = nullptr;
    std::string m_pathBuffer; // where the relative path is spelled when it is not a part of the file's
    std::string_view m_path;
    KnownRecords::PathHash m_pathHash;
    FileIdentity m_identity;
};

} // namespace

ContentCatalogue::ContentCatalogue(std::filesystem::path folder, std::filesystem::path file, bool verifyOnly,
                                   CatalogueStore::Folder use)
    : m_folder(std::move(folder)), m_file(std::move(file)), m_rootText(CataloguePathBytes(m_folder)),
      m_verifyOnly(verifyOnly), m_use(use)
{
}

ContentCheckStart ContentCatalogue::open(const std::atomic<bool>& stop)
{
    ContentCheckStart start;
    std::string error;
    bool otherFolder = false;
    try {
        start.usable = load(&stop, start.notes);
        return start;
    } catch (const CatalogueFolderError& failure) {
        error = failure.what();
        otherFolder = true;
    } catch (const CatalogueError& failure) {
        error = failure.what();
    } catch (const std::exception& failure) {
        error = std::string("The catalogue cannot be used: ") + failure.what();
    }
    {
        std::lock_guard lock(m_mutex);
        m_openError = error;
        m_otherFolder = otherFolder;
    }
    start.usable = false;
    start.notes.push_back({ScanNote::Level::Warning, std::move(error)});
    return start;
}

bool ContentCatalogue::load(const std::atomic<bool>* stop, std::vector<ScanNote>& notes)
{
    const std::filesystem::path key = CatalogueFolder(m_folder);
    const std::filesystem::path file = m_file.empty() ? DefaultCatalogueFile(key) : m_file;
    // Only the user's own data folder is made as needed; a catalogue named by the user must have its
    // folder already.
    if (m_file.empty() && !m_verifyOnly) {
        std::error_code ignored;
        std::filesystem::create_directories(file.parent_path(), ignored);
    }
    std::unique_ptr<CatalogueStore> store;
    try {
        store = std::make_unique<CatalogueStore>(
            file, CataloguePathBytes(key),
            m_verifyOnly ? CatalogueStore::Access::ReadOnly : CatalogueStore::Access::ReadWrite, stop, m_use);
    } catch (const CatalogueError&) {
        if (stop != nullptr && stop->load())
            return false; // cut short by the stop: no fault of the catalogue's
        throw;
    }
    std::vector<ScanNote> said;
    if (!store->movedAside().empty()) {
        const std::u8string aside = store->movedAside().u8string();
        said.push_back({ScanNote::Level::Warning, "The catalogue was damaged; it was moved aside as " +
                                                      std::string(aside.begin(), aside.end()) +
                                                      " and a new one records this scan."});
    }
    const bool firstScan = store->empty();
    KnownRecords known;
    // Sized once: growing by doubling would touch (and fault in) twice the memory.
    known.reserve(static_cast<std::size_t>(store->count()));
    if (!store->forEach([&known](const CatalogueRecord& record) { known.add(record); }, stop))
        return false;
    known.seal();
    if (firstScan)
        said.push_back({ScanNote::Level::Info,
                        m_verifyOnly
                            ? "Nothing is recorded for this folder yet, so nothing can be compared."
                            : "First scan of this folder with the catalogue: file contents are only "
                              "recorded; later scans report files that changed without a modification."});
    {
        // A front end that has let go of the catalogue meanwhile (its scan ended) gets nothing.
        std::lock_guard lock(m_mutex);
        if (m_finished || m_opened)
            return false;
        std::lock_guard storeLock(m_storeMutex);
        m_store = std::move(store);
        m_known = std::move(known);
        m_firstScan.store(firstScan);
        m_opened = true;
        if (!m_verifyOnly)
            m_writer = std::thread([this] { writeLoop(); });
    }
    std::move(said.begin(), said.end(), std::back_inserter(notes));
    return true;
}

bool ContentCatalogue::opened() const
{
    std::lock_guard lock(m_mutex);
    return m_opened;
}

std::string ContentCatalogue::openError() const
{
    std::lock_guard lock(m_mutex);
    return m_openError;
}

bool ContentCatalogue::ofAnotherFolder() const
{
    std::lock_guard lock(m_mutex);
    return m_otherFolder;
}

ContentCatalogue::~ContentCatalogue()
{
    finish();
}

std::optional<PlannedReading> ContentCatalogue::counted(std::int64_t files, std::int64_t bytes)
{
    m_treeBytes = bytes;
    if (m_plan.readsAll())
        return std::nullopt;
    m_choice = std::make_unique<ScrubChoice>(m_plan, m_known, bytes, now());
    return m_choice->planned(files);
}

std::unique_ptr<ContentReader> ContentCatalogue::newReader()
{
    return std::make_unique<CatalogueReader>(shared_from_this());
}

std::string_view ContentCatalogue::relativePath(const std::filesystem::path& file, std::string& buffer) const
{
#ifdef _WIN32
    buffer = CataloguePathBytes(file);
    std::string_view text = buffer;
#else
    std::string_view text = file.native();
#endif
    if (!text.starts_with(m_rootText)) {
        const std::u8string relative =
            file.lexically_relative(PathFromCatalogueBytes(m_rootText)).generic_u8string();
        buffer.assign(relative.begin(), relative.end());
        return buffer;
    }
    text.remove_prefix(m_rootText.size());
    while (!text.empty() && (text.front() == '/' || text.front() == '\\'))
        text.remove_prefix(1);
    return text;
}

void ContentCatalogue::add(const CatalogueFigures& figures)
{
    std::lock_guard lock(m_mutex);
    m_figures.added += figures.added;
    m_figures.rerecorded += figures.rerecorded;
    m_figures.verified += figures.verified;
    m_figures.changed += figures.changed;
    m_figures.kept += figures.kept;
    m_figures.passedOver += figures.passedOver;
    m_figures.readBytes += figures.readBytes;
}

void ContentCatalogue::keep(std::vector<CatalogueRecord>& records)
{
    if (records.empty())
        return;
    {
        std::lock_guard lock(m_mutex);
        if (!m_finished && !m_verifyOnly) {
            std::move(records.begin(), records.end(), std::back_inserter(m_pending));
            if (m_pending.size() >= BatchSize)
                m_wake.notify_one();
        }
    }
    records.clear();
}

void ContentCatalogue::writeLoop()
{
    using Clock = std::chrono::steady_clock;
    std::vector<CatalogueRecord> batch;
    Clock::time_point lastPass = Clock::now();
    Clock::duration passTook{};
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait_for(lock, BatchInterval, [this] { return m_finished || m_pending.size() >= BatchSize; });
        batch.swap(m_pending);
        const bool last = m_finished;
        lock.unlock();
        writeBatch(batch);
        // A pass reads every record: on a large catalogue it comes rarely enough to cost at most a
        // hundredth of the time.
        const Clock::time_point now = Clock::now();
        if (last || now - lastPass >= std::max<Clock::duration>(VerifiedInterval, 100 * passTook)) {
            writeVerified();
            lastPass = Clock::now();
            passTook = lastPass - now;
        }
        lock.lock();
        if (last && m_pending.empty())
            return;
    }
}

void ContentCatalogue::writeVerified()
{
    // Also at the end, when some reader may not have said what it verified last.
    if (!m_known.anyVerifiedDue())
        return;
    std::string error;
    {
        std::lock_guard storeLock(m_storeMutex);
        try {
            // Each path is asked twice in a row (a look, then the time taken): found once.
            std::string lastPath;
            std::size_t lastIndex = KnownRecords::None;
            if (m_store)
                m_store->writeVerified([&](std::string_view path, bool take) {
                    if (path != lastPath) {
                        lastPath.assign(path);
                        lastIndex = m_known.find(path);
                    }
                    return lastIndex == KnownRecords::None ? std::int64_t{-1}
                                                           : m_known.verifiedDue(lastIndex, take);
                });
        } catch (const CatalogueError& failure) {
            error = failure.what();
        }
    }
    if (!error.empty()) {
        std::lock_guard lock(m_mutex);
        if (m_writeError.empty())
            m_writeError = error;
    }
}

void ContentCatalogue::writeBatch(std::vector<CatalogueRecord>& batch)
{
    if (batch.empty())
        return;
    // In path order, as the database keeps them: neighbours go into the same pages, which costs
    // SQLite a third of the work of inserting them in the order they were read.
    std::sort(batch.begin(), batch.end(),
              [](const CatalogueRecord& a, const CatalogueRecord& b) { return a.path < b.path; });
    std::string error;
    {
        std::lock_guard storeLock(m_storeMutex);
        try {
            if (m_store)
                m_store->write(batch);
        } catch (const CatalogueError& failure) {
            error = failure.what();
        }
    }
    batch.clear();
    if (!error.empty()) {
        std::lock_guard lock(m_mutex);
        if (m_writeError.empty())
            m_writeError = error;
    }
}

RecentVerification ContentCatalogue::recentOf(bool completed, std::int64_t readBytes) const
{
    const std::int64_t time = now();
    RecentVerification recent{.treeBytes = m_treeBytes, .within7Days = readBytes, .within30Days = readBytes};
    for (std::size_t i = 0; i < m_known.size(); ++i) {
        const KnownRecords::Record& record = m_known.at(i);
        // Read whole by this scan (counted in readBytes when good), or no longer there.
        if (m_known.readWhole(i) || (!m_known.seen(i) && (completed || record.wasGone)))
            continue;
        const std::int64_t verifiedAt = m_known.verifiedAt(i);
        if (verifiedAt >= time - 7 * SecondsPerDay)
            recent.within7Days += record.size;
        if (verifiedAt >= time - 30 * SecondsPerDay)
            recent.within30Days += record.size;
    }
    return recent;
}

void ContentCatalogue::scanEnded(bool completed)
{
    if (m_treeBytes >= 0) {
        std::lock_guard lock(m_mutex);
        m_recent = recentOf(completed, m_figures.readBytes);
    }
    if (completed)
        settleGone();
    finish();
}

void ContentCatalogue::settleGone()
{
    // Once every record still waiting is written: the database is the catalogue's alone now.
    finish();
    // The records hold no paths: the gone ones (and those back again) are named by a pass over the
    // database, in path order, when there are any; the usual scan, which met every record, needs none.
    bool anyToName = false;
    for (std::size_t i = 0; i < m_known.size() && !anyToName; ++i)
        anyToName = !m_known.seen(i) || m_known.at(i).wasGone;
    std::vector<std::string> gone;
    std::vector<std::string> newlyGone;
    std::vector<std::string> back;
    std::string error;
    {
        std::lock_guard storeLock(m_storeMutex);
        try {
            if (m_store && anyToName)
                m_store->forEach([&](const CatalogueRecord& record) {
                    const std::size_t index = m_known.find(record.path);
                    if (index == KnownRecords::None) // recorded by this scan
                        return;
                    if (!m_known.seen(index)) {
                        gone.push_back(record.path);
                        if (record.goneSince == 0)
                            newlyGone.push_back(record.path);
                    } else if (record.goneSince != 0) {
                        back.push_back(record.path);
                    }
                });
            if (m_store && !m_verifyOnly) {
                m_store->markGone(newlyGone, now());
                m_store->markGone(back, 0);
            }
        } catch (const CatalogueError& failure) {
            error = failure.what();
        }
    }
    std::lock_guard lock(m_mutex);
    m_figures.gone = static_cast<std::int64_t>(gone.size());
    m_completed = true;
    m_gone = std::move(gone);
    if (!error.empty() && m_writeError.empty())
        m_writeError = error;
}

void ContentCatalogue::finish()
{
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_wake.notify_one();
    if (m_writer.joinable() && m_writer.get_id() != std::this_thread::get_id())
        m_writer.join();
}

std::unique_ptr<CatalogueStore> ContentCatalogue::release()
{
    finish();
    std::lock_guard storeLock(m_storeMutex);
    return std::move(m_store);
}

CatalogueFigures ContentCatalogue::figures() const
{
    std::lock_guard lock(m_mutex);
    return m_figures;
}

bool ContentCatalogue::completed() const
{
    std::lock_guard lock(m_mutex);
    return m_completed;
}

std::vector<std::string> ContentCatalogue::gonePaths() const
{
    std::lock_guard lock(m_mutex);
    return m_gone;
}

std::string ContentCatalogue::writeError() const
{
    std::lock_guard lock(m_mutex);
    return m_writeError;
}

std::optional<RecentVerification> ContentCatalogue::recentVerification() const
{
    std::lock_guard lock(m_mutex);
    return m_recent;
}

std::filesystem::path CatalogueFolder(const std::filesystem::path& folder)
{
    std::error_code ignored;
    std::filesystem::path absolute = std::filesystem::absolute(folder, ignored).lexically_normal();
    if (absolute.has_relative_path() && !absolute.has_filename())
        absolute = absolute.parent_path();
    return absolute;
}

std::shared_ptr<ContentCatalogue> OpenContentCatalogue(const std::filesystem::path& folder,
                                                       const std::filesystem::path& file, bool verifyOnly,
                                                       std::vector<std::string>& notes,
                                                       CatalogueStore::Folder use)
{
    auto catalogue = std::make_shared<ContentCatalogue>(folder, file, verifyOnly, use);
    std::vector<ScanNote> said;
    catalogue->load(nullptr, said);
    for (ScanNote& note : said)
        notes.push_back(std::move(note.text));
    return catalogue;
}

std::unique_ptr<CatalogueStore> OpenCatalogueToRead(const std::filesystem::path& folder,
                                                    const std::filesystem::path& file,
                                                    CatalogueStore::Folder use)
{
    const std::filesystem::path key = CatalogueFolder(folder);
    return std::make_unique<CatalogueStore>(file.empty() ? DefaultCatalogueFile(key) : file,
                                            CataloguePathBytes(key), CatalogueStore::Access::ReadOnly,
                                            nullptr, use);
}

std::vector<std::string> GoneRecords(const CatalogueStore& store)
{
    std::vector<std::string> gone;
    store.forEach([&gone](const CatalogueRecord& record) {
        if (record.goneSince != 0)
            gone.push_back(record.path);
    });
    return gone;
}

std::string CatalogueSummary(const ContentCatalogue& catalogue)
{
    const CatalogueFigures figures = catalogue.figures();
    if (catalogue.firstScan())
        return catalogue.verifyOnly()
                   ? "Catalogue: nothing recorded yet, so nothing could be compared."
                   : "Catalogue: first scan of this folder, " + groupedNumber(figures.added) +
                         " files recorded; later scans report silent changes.";
    std::string line =
        "Catalogue: " + groupedNumber(figures.verified) + " unchanged, " + groupedNumber(figures.changed) +
        " changed without a modification, " + groupedNumber(figures.rerecorded) + " modified, " +
        groupedNumber(figures.added) + " new, " +
        (catalogue.completed() ? groupedNumber(figures.gone) + " gone"
                               : std::string("gone files not counted (the scan did not finish)"));
    if (figures.kept > 0)
        line += ", " + groupedNumber(figures.kept) + " not read whole (records kept)";
    if (figures.passedOver > 0)
        line += ", " + groupedNumber(figures.passedOver) + " left for a later scan";
    if (catalogue.verifyOnly())
        line += " (verified only: nothing recorded)";
    return line + ".";
}

namespace {

std::string percentOf(std::int64_t part, std::int64_t whole)
{
    if (whole <= 0)
        return "100 %";
    // Rounded down: "100 %" only when all of it is.
    return std::to_string(static_cast<int>(std::min(part, whole) * 100 / whole)) + " %";
}

} // namespace

std::string RecentVerificationSummary(const ContentCatalogue& catalogue)
{
    const std::optional<RecentVerification> recent = catalogue.recentVerification();
    if (!recent)
        return {};
    return "Verified within 7 days: " + percentOf(recent->within7Days, recent->treeBytes) + " of " +
           StoreSizeText(recent->treeBytes) +
           "; within 30 days: " + percentOf(recent->within30Days, recent->treeBytes) + ".";
}

std::string StoreSizeText(std::int64_t bytes)
{
    static constexpr const char* Units[] = {"B", "kB", "MB", "GB", "TB", "PB", "EB"};
    if (bytes < 1000)
        return std::to_string(std::max<std::int64_t>(bytes, 0)) + " B";
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    while (value >= 999.95 && unit + 1 < std::size(Units)) {
        value /= 1000;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, Units[unit]);
    return text;
}

} // namespace qvx

// The catalogue's database.
#include "validator/catalogue/CatalogueStore.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sqlite3.h>
#include <system_error>
#include <vector>
#include <xxhash.h>

namespace qvx {

namespace {

// "QVXC": marks a database as ours, so that a file named by mistake that is some other program's
// SQLite database is never written into.
constexpr int ApplicationId = 0x51565843;
constexpr int SchemaVersion = 1;

// A statement that finalizes itself.
class Statement
{
public:
    Statement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_statement);
            m_statement = nullptr;
            m_error = sqlite3_extended_errcode(db);
            m_message = sqlite3_errmsg(db);
        }
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_statement != nullptr; }
    int error() const { return m_error; }
    const std::string& message() const { return m_message; }
    sqlite3_stmt* get() const { return m_statement; }

private:
    sqlite3_stmt* m_statement = nullptr;
    int m_error = SQLITE_OK;
    std::string m_message;
};

bool isDamage(int code)
{
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool isBusy(int code)
{
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

void putHash(unsigned char* bytes, const ContentHash& hash)
{
    for (int i = 0; i < 8; ++i) {
        bytes[i] = static_cast<unsigned char>(hash.high >> (56 - 8 * i));
        bytes[8 + i] = static_cast<unsigned char>(hash.low >> (56 - 8 * i));
    }
}

ContentHash getHash(const void* blob, int size)
{
    ContentHash hash;
    if (size != 16 || blob == nullptr)
        return hash;
    const auto* bytes = static_cast<const unsigned char*>(blob);
    for (int i = 0; i < 8; ++i) {
        hash.high = (hash.high << 8) | bytes[i];
        hash.low = (hash.low << 8) | bytes[8 + i];
    }
    return hash;
}

std::string utcStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
#ifdef _WIN32
    gmtime_s(&parts, &now);
#else
    gmtime_r(&now, &parts);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
}

std::string displayPath(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The file turned out to be damaged. While it opens, the catalogue is moved aside; later (a page
// found damaged when a scan writes) it is an error like any other, said to the user.
struct Damaged : CatalogueError
{
    Damaged(const std::filesystem::path& file, std::string reason)
        : CatalogueError("The catalogue " + displayPath(file) + " is damaged (" + reason + ")."),
          why(std::move(reason))
    {
    }
    std::string why;
};

// folder's path inside root (both as the catalogue stores folders), or empty when it is not inside.
std::string pathInside(const std::string& folder, const std::string& root)
{
    if (root.empty() || folder.size() <= root.size() || folder.compare(0, root.size(), root) != 0)
        return {};
    if (root.back() == '/')
        return folder.substr(root.size());
    return folder[root.size()] == '/' ? folder.substr(root.size() + 1) : std::string{};
}

// The records of a subfolder are those from its prefix ("docs/") up to, not including, the prefix
// with its '/' turned into the next byte ("docs0"), which no path inside it reaches.
std::string inFolder(const std::string& prefix)
{
    return prefix.empty() ? std::string{} : std::string(" WHERE path >= ?1 AND path < ?2");
}

void bindFolder(sqlite3_stmt* statement, const std::string& prefix)
{
    if (prefix.empty())
        return;
    std::string end = prefix;
    end.back() = static_cast<char>(end.back() + 1);
    sqlite3_bind_blob(statement, 1, prefix.data(), static_cast<int>(prefix.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(statement, 2, end.data(), static_cast<int>(end.size()), SQLITE_TRANSIENT);
}

} // namespace

CatalogueStore::CatalogueStore(const std::filesystem::path& file, const std::string& folder, Access access,
                               const std::atomic<bool>* stop, Folder use)
    : m_file(file), m_folder(folder), m_stop(stop), m_use(use)
{
    std::error_code ignored;
    if (access == Access::ReadOnly && !std::filesystem::exists(m_file, ignored))
        throw CatalogueError("Nothing is remembered of this folder yet: there is no catalogue " +
                             displayPath(m_file) + ".");
    // Made as needed, a missing folder would give a drive that is not mounted a new, empty
    // catalogue on its mount point, and a scan that checks nothing.
    if (access == Access::ReadWrite && m_file.has_parent_path() &&
        !std::filesystem::is_directory(m_file.parent_path(), ignored))
        throw CatalogueError("The catalogue " + displayPath(m_file) + " cannot be created: its folder " +
                             displayPath(m_file.parent_path()) +
                             " does not exist (is its drive there?). Nothing was created.");
    try {
        open(access);
        return;
    } catch (const Damaged& damaged) {
        sqlite3_close(m_db);
        m_db = nullptr;
        if (access == Access::ReadOnly)
            throw CatalogueError("The catalogue " + displayPath(m_file) + " is damaged (" + damaged.why +
                                 ").");
        // Kept for whoever wants to look into it or recover from it; a fresh catalogue takes its place.
        std::filesystem::path aside = m_file;
        aside += ".damaged-" + utcStamp();
        std::error_code error;
        std::filesystem::rename(m_file, aside, error);
        if (error)
            throw CatalogueError("The catalogue " + displayPath(m_file) + " is damaged (" + damaged.why +
                                 ") and could not be moved aside: " + error.message() + ".");
        for (const char* companion : {"-wal", "-shm", "-journal"}) {
            std::filesystem::path from = m_file;
            from += companion;
            std::filesystem::path to = aside;
            to += companion;
            std::filesystem::rename(from, to, ignored);
        }
        m_movedAside = aside;
    }
    try {
        open(access);
    } catch (const Damaged& damaged) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw CatalogueError("A new catalogue " + displayPath(m_file) + " could not be created (" +
                             damaged.why + ").");
    }
}

CatalogueStore::~CatalogueStore()
{
    sqlite3_close(m_db);
}

void CatalogueStore::fail(const std::string& what) const
{
    failWith(what, sqlite3_extended_errcode(m_db), sqlite3_errmsg(m_db));
}

void CatalogueStore::failAndRollBack(const std::string& what) const
{
    // The roll-back clears the connection's error: it is taken first.
    const int code = sqlite3_extended_errcode(m_db);
    const std::string message = sqlite3_errmsg(m_db);
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    failWith(what, code, message);
}

void CatalogueStore::failWith(const std::string& what, int code, const std::string& message) const
{
    if (isDamage(code))
        throw Damaged(m_file, message);
    if (isBusy(code))
        throw CatalogueError("The catalogue " + displayPath(m_file) +
                             " is in use by another scan; only one scan at a time can use it.");
    throw CatalogueError("The catalogue " + displayPath(m_file) + " cannot be " + what + ": " + message +
                         ".");
}

void CatalogueStore::exec(const char* sql) const
{
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail("used");
}

void CatalogueStore::open(Access access)
{
    // A constructor that throws runs no destructor: the connection is closed here, on every way out.
    try {
        openSteps(access);
    } catch (...) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
}

void CatalogueStore::openSteps(Access access)
{
    const int flags =
        SQLITE_OPEN_READWRITE | (access == Access::ReadWrite ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    const std::u8string name = m_file.u8string();
    if (sqlite3_open_v2(reinterpret_cast<const char*>(name.c_str()), &m_db, flags, nullptr) != SQLITE_OK)
        fail("opened");
    sqlite3_extended_result_codes(m_db, 1);
    // The integrity check reads every page, seconds for a large catalogue: a stop interrupts it. Only
    // while opening: a batch of records must never be cut short.
    if (m_stop != nullptr)
        sqlite3_progress_handler(
            m_db, 4096,
            [](void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; },
            const_cast<std::atomic<bool>*>(m_stop));
    // Held from the first access until closed: a second scan is refused at once rather than
    // waiting or interleaving its writes. Exclusive mode also keeps WAL from needing shared memory.
    exec("PRAGMA locking_mode=EXCLUSIVE");
    // Whose database it is, before anything could change it.
    int applicationId = 0;
    int tables = 0;
    {
        Statement id(m_db, "PRAGMA application_id");
        if (!id.ok() || sqlite3_step(id.get()) != SQLITE_ROW)
            fail("read");
        applicationId = sqlite3_column_int(id.get(), 0);
        Statement count(m_db, "SELECT count(*) FROM sqlite_schema");
        if (!count.ok() || sqlite3_step(count.get()) != SQLITE_ROW)
            fail("read");
        tables = sqlite3_column_int(count.get(), 0);
    }
    if (applicationId != ApplicationId && (tables > 0 || access == Access::ReadOnly))
        throw CatalogueError(displayPath(m_file) + " is not a Quorvex catalogue; it was left as it is.");
    exec("PRAGMA journal_mode=WAL");
    // In WAL mode a commit survives the process being killed at any moment; only a power loss can
    // take the last few, which the next scan simply records again.
    exec("PRAGMA synchronous=NORMAL");
    // Room for 2 MiB of pages, whatever the catalogue's size: the check and the loading each read
    // every page once, in order, and a batch of records, written in path order, touches the pages of
    // a few folders. A larger cache held the whole catalogue while the records were loaded beside it
    // (70 bytes a file of peak memory); the pages read again come from the system's cache.
    exec("PRAGMA cache_size=-2048");
    exec("BEGIN EXCLUSIVE");
    prepare(access, tables == 0);
    exec("COMMIT");
    sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
}

// The check and the loading read every page of the catalogue in the order of its tree: on a disk
// that has not cached it, as many scattered reads of one page each, seconds for a large catalogue.
// Read from start to end first, through SQLite's own handle (a handle of our own, once closed, would
// drop the locks this process holds on the file), it comes in large sequential reads; where it is
// cached, this costs a copy of it. A failing read is left for the check to report.
void CatalogueStore::readAhead() const
{
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        file == nullptr || file->pMethods == nullptr)
        return;
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK)
        return;
    constexpr sqlite3_int64 Chunk = 1 << 20;
    std::vector<char> chunk(static_cast<std::size_t>(std::min(size, Chunk)));
    for (sqlite3_int64 at = 0; at < size; at += Chunk) {
        if (m_stop != nullptr && m_stop->load())
            return;
        const auto amount = static_cast<int>(std::min(Chunk, size - at));
        if (file->pMethods->xRead(file, chunk.data(), amount, at) != SQLITE_OK)
            return;
    }
}

void CatalogueStore::prepare(Access access, bool fresh)
{
    readAhead();
    {
        Statement check(m_db, "PRAGMA quick_check");
        if (!check.ok())
            fail("checked");
        const int step = sqlite3_step(check.get());
        if (step != SQLITE_ROW)
            fail("checked");
        const auto* result = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
        if (result == nullptr || std::string(result) != "ok")
            throw Damaged(m_file, result != nullptr ? result : "integrity check failed");
    }
    if (fresh) {
        exec("PRAGMA application_id=1364613187");
        exec("PRAGMA user_version=1");
        // WITHOUT ROWID: the path is the key, so each file is stored once, in path order.
        exec("CREATE TABLE meta(key TEXT PRIMARY KEY, value BLOB) WITHOUT ROWID");
        exec(
            "CREATE TABLE files(path BLOB PRIMARY KEY, size INTEGER NOT NULL, modified_ns INTEGER NOT NULL,"
            " hash BLOB NOT NULL, verified INTEGER NOT NULL, gone INTEGER NOT NULL DEFAULT 0) WITHOUT ROWID");
    } else {
        Statement version(m_db, "PRAGMA user_version");
        if (!version.ok() || sqlite3_step(version.get()) != SQLITE_ROW)
            fail("read");
        if (sqlite3_column_int(version.get(), 0) > SchemaVersion)
            throw CatalogueError("The catalogue " + displayPath(m_file) +
                                 " was written by a newer Quorvex; it was left as it is.");
    }
    {
        Statement folder(m_db, "SELECT value FROM meta WHERE key='folder'");
        if (!folder.ok())
            fail("read");
        if (sqlite3_step(folder.get()) == SQLITE_ROW) {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(folder.get(), 0));
            m_recordedFolder.assign(bytes != nullptr ? bytes : "",
                                    static_cast<std::size_t>(sqlite3_column_bytes(folder.get(), 0)));
        }
    }
    takeFolder(access);
    {
        Statement any(m_db, ("SELECT 1 FROM files" + inFolder(m_prefix) + " LIMIT 1").c_str());
        if (!any.ok())
            fail("read");
        bindFolder(any.get(), m_prefix);
        const int step = sqlite3_step(any.get());
        if (step != SQLITE_ROW && step != SQLITE_DONE)
            fail("read");
        m_empty = step == SQLITE_DONE;
    }
}

void CatalogueStore::takeFolder(Access access)
{
    if (!m_recordedFolder.empty() && m_recordedFolder != m_folder && m_use == Folder::Recorded) {
        const std::string inside = pathInside(m_folder, m_recordedFolder);
        if (inside.empty())
            throw CatalogueFolderError("The catalogue " + displayPath(m_file) + " holds the files of " +
                                       m_recordedFolder + ", not of " + m_folder +
                                       ": compared with this folder, its records would call files gone "
                                       "or changed that are not. It was left as it is.");
        // A folder inside the recorded one: its records only, the recorded folder stays.
        m_prefix = inside + '/';
        return;
    }
    if (access == Access::ReadWrite && m_recordedFolder != m_folder) {
        Statement put(m_db, "INSERT OR REPLACE INTO meta(key, value) VALUES('folder', ?)");
        if (!put.ok())
            fail("written");
        sqlite3_bind_blob(put.get(), 1, m_folder.data(), static_cast<int>(m_folder.size()), SQLITE_STATIC);
        if (sqlite3_step(put.get()) != SQLITE_DONE)
            fail("written");
    }
}

std::int64_t CatalogueStore::count() const
{
    Statement count(m_db, ("SELECT count(*) FROM files" + inFolder(m_prefix)).c_str());
    if (count.ok())
        bindFolder(count.get(), m_prefix);
    if (!count.ok() || sqlite3_step(count.get()) != SQLITE_ROW)
        fail("read");
    return sqlite3_column_int64(count.get(), 0);
}

bool CatalogueStore::forEach(const std::function<void(const CatalogueRecord&)>& visit,
                             const std::atomic<bool>* stop) const
{
    // Looked at every so many records: often enough that a stop is seen within a millisecond.
    constexpr unsigned StopCheckEvery = 1024;
    unsigned untilCheck = StopCheckEvery;
    Statement all(m_db, ("SELECT path, size, modified_ns, hash, verified, gone FROM files" +
                         inFolder(m_prefix) + " ORDER BY path")
                            .c_str());
    if (!all.ok())
        fail("read");
    bindFolder(all.get(), m_prefix);
    CatalogueRecord record;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(all.get())) == SQLITE_ROW) {
        const auto* path = static_cast<const char*>(sqlite3_column_blob(all.get(), 0));
        const auto length = static_cast<std::size_t>(sqlite3_column_bytes(all.get(), 0));
        // Inside the subfolder's range, every path starts with its prefix.
        if (path == nullptr || length < m_prefix.size())
            record.path.clear();
        else
            record.path.assign(path + m_prefix.size(), length - m_prefix.size());
        record.size = sqlite3_column_int64(all.get(), 1);
        record.modifiedNs = sqlite3_column_int64(all.get(), 2);
        record.hash = getHash(sqlite3_column_blob(all.get(), 3), sqlite3_column_bytes(all.get(), 3));
        record.verifiedAt = sqlite3_column_int64(all.get(), 4);
        record.goneSince = sqlite3_column_int64(all.get(), 5);
        visit(record);
        if (stop != nullptr && --untilCheck == 0) {
            untilCheck = StopCheckEvery;
            if (stop->load(std::memory_order_relaxed))
                return false;
        }
    }
    if (step != SQLITE_DONE)
        fail("read");
    return true;
}

void CatalogueStore::write(const std::vector<CatalogueRecord>& records)
{
    if (records.empty())
        return;
    exec("BEGIN IMMEDIATE");
    {
        Statement put(m_db, "INSERT OR REPLACE INTO files(path, size, modified_ns, hash, verified, gone)"
                            " VALUES(?, ?, ?, ?, ?, ?)");
        if (!put.ok())
            fail("written");
        unsigned char hash[16];
        for (const CatalogueRecord& record : records) {
            putHash(hash, record.hash);
            const std::string path = stored(record.path);
            sqlite3_bind_blob(put.get(), 1, path.data(), static_cast<int>(path.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(put.get(), 2, record.size);
            sqlite3_bind_int64(put.get(), 3, record.modifiedNs);
            sqlite3_bind_blob(put.get(), 4, hash, sizeof hash, SQLITE_TRANSIENT);
            sqlite3_bind_int64(put.get(), 5, record.verifiedAt);
            sqlite3_bind_int64(put.get(), 6, record.goneSince);
            if (sqlite3_step(put.get()) != SQLITE_DONE) {
                failAndRollBack("written");
            }
            sqlite3_reset(put.get());
        }
    }
    exec("COMMIT");
    m_empty = false;
}

void CatalogueStore::writeVerified(const std::function<std::int64_t(std::string_view path, bool take)>& due)
{
    struct Call
    {
        const std::function<std::int64_t(std::string_view, bool)>* due;
        std::size_t prefix;
    } call{&due, m_prefix.size()};
    // due(path, take) as an SQL function, for this statement only. Its first use, in the condition,
    // only looks; the second, in the new value, takes: the statement may collect the rows it
    // changes before changing them, and a time taken while looking would be gone by then.
    const auto function = [](sqlite3_context* context, int, sqlite3_value** values) {
        const auto* target = static_cast<const Call*>(sqlite3_user_data(context));
        const auto* bytes = static_cast<const char*>(sqlite3_value_blob(values[0]));
        const auto size = static_cast<std::size_t>(sqlite3_value_bytes(values[0]));
        if (bytes == nullptr || size < target->prefix) {
            sqlite3_result_null(context);
            return;
        }
        const std::int64_t time =
            (*target->due)(std::string_view(bytes + target->prefix, size - target->prefix),
                           sqlite3_value_int(values[1]) != 0);
        if (time < 0)
            sqlite3_result_null(context);
        else
            sqlite3_result_int64(context, time);
    };
    if (sqlite3_create_function_v2(m_db, "qvx_verified", 2, SQLITE_UTF8 | SQLITE_DIRECTONLY, &call, function,
                                   nullptr, nullptr, nullptr) != SQLITE_OK)
        fail("written");
    const std::string where = m_prefix.empty() ? " WHERE " : inFolder(m_prefix) + " AND ";
    try {
        exec("BEGIN IMMEDIATE");
        Statement update(m_db,
                         ("UPDATE files SET verified=coalesce(qvx_verified(path, 1), verified), gone=0" +
                          where + "qvx_verified(path, 0) IS NOT NULL")
                             .c_str());
        if (!update.ok()) {
            failAndRollBack("written");
        }
        bindFolder(update.get(), m_prefix);
        if (sqlite3_step(update.get()) != SQLITE_DONE) {
            failAndRollBack("written");
        }
        exec("COMMIT");
    } catch (...) {
        sqlite3_create_function_v2(m_db, "qvx_verified", 2, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr,
                                   nullptr);
        throw;
    }
    // Never left behind with a pointer to what is gone once this returns.
    sqlite3_create_function_v2(m_db, "qvx_verified", 2, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr,
                               nullptr);
}

void CatalogueStore::markGone(const std::vector<std::string>& paths, std::int64_t since)
{
    if (paths.empty())
        return;
    exec("BEGIN IMMEDIATE");
    {
        Statement mark(m_db, "UPDATE files SET gone=? WHERE path=?");
        if (!mark.ok())
            fail("written");
        for (const std::string& path : paths) {
            sqlite3_bind_int64(mark.get(), 1, since);
            const std::string storedPath = stored(path);
            sqlite3_bind_blob(mark.get(), 2, storedPath.data(), static_cast<int>(storedPath.size()),
                              SQLITE_TRANSIENT);
            if (sqlite3_step(mark.get()) != SQLITE_DONE) {
                failAndRollBack("written");
            }
            sqlite3_reset(mark.get());
        }
    }
    exec("COMMIT");
}

std::filesystem::path DefaultCatalogueFile(const std::filesystem::path& absoluteFolder)
{
    std::filesystem::path data;
#ifdef _WIN32
    // The wide form: the narrow one is in the ANSI code page and loses a user name outside it.
    if (const wchar_t* local = _wgetenv(L"LOCALAPPDATA"); local != nullptr && *local != L'\0')
        data = std::filesystem::path(local);
#else
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/')
        data = std::filesystem::path(xdg);
    else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        data = std::filesystem::path(home) / ".local" / "share";
#endif
    if (data.empty())
        data = std::filesystem::temp_directory_path();
    const std::string key = CataloguePathBytes(absoluteFolder.lexically_normal());
    char name[40];
    std::snprintf(name, sizeof name, "%016llx.sqlite",
                  static_cast<unsigned long long>(XXH3_64bits(key.data(), key.size())));
    return data / "quorvex" / "catalogues" / name;
}

std::string CataloguePathBytes(const std::filesystem::path& path)
{
#ifdef _WIN32
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
#else
    return path.native();
#endif
}

std::filesystem::path PathFromCatalogueBytes(const std::string& bytes)
{
#ifdef _WIN32
    // Stored with '/' between folders; shown and opened with the separator Windows shows.
    return std::filesystem::path(std::u8string(bytes.begin(), bytes.end())).make_preferred();
#else
    return std::filesystem::path(bytes);
#endif
}

} // namespace qvx

// The catalogue's database: one SQLite file per scanned folder holding, per file, its path relative to
// the folder (as bytes), size, modification time, content hash and when it was last verified. One
// scan at a time holds it (an exclusive lock for as long as it is open); a damaged file is moved
// aside and named, never replaced in place.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace qvx {

// Why the catalogue cannot be used; what() is a full sentence for the user.
class CatalogueError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The catalogue belongs to another folder than the one it was asked for, which is not inside it.
class CatalogueFolderError : public CatalogueError
{
public:
    using CatalogueError::CatalogueError;
};

struct ContentHash
{
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    friend bool operator==(const ContentHash&, const ContentHash&) = default;
};

struct CatalogueRecord
{
    std::string path; // relative to the scanned folder, the system's own bytes, '/' between names
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    ContentHash hash;
    std::int64_t verifiedAt = 0; // seconds since the Unix epoch
    std::int64_t goneSince = 0;  // 0 unless a completed scan did not find the file
};

class CatalogueStore
{
public:
    enum class Access
    {
        ReadWrite, // created when missing
        ReadOnly,  // must exist; nothing is written, a damaged file is reported, not moved
    };

    // Whose records the catalogue holds. It records the folder it was made for; its records answer
    // only for that folder and the folders inside it.
    enum class Folder
    {
        // The recorded folder, or one inside it (then only that folder's records are seen, by paths
        // relative to it). Any other folder is refused (CatalogueFolderError).
        Recorded,
        // Any folder: the catalogue is taken over for it (read-write, it records the new folder).
        Adopt,
    };

    // Opens (or creates) the catalogue at file for folder (absolute). Throws CatalogueError when
    // another scan holds it, when it cannot be opened or created (its own folder is never created:
    // a missing one is most likely a drive that is not there), when it belongs to another folder,
    // or (ReadOnly) when it is missing or damaged. A damaged file met ReadWrite is renamed aside;
    // movedAside() then tells where. stop, when given, cuts the opening checks short once set.
    CatalogueStore(const std::filesystem::path& file, const std::string& folder, Access access,
                   const std::atomic<bool>* stop = nullptr, Folder use = Folder::Recorded);
    ~CatalogueStore();
    CatalogueStore(const CatalogueStore&) = delete;
    CatalogueStore& operator=(const CatalogueStore&) = delete;

    const std::filesystem::path& file() const { return m_file; }
    // Nothing was recorded in it before (it was just created, or holds no file).
    bool empty() const { return m_empty; }
    // Where a damaged catalogue was moved; empty when none was.
    const std::filesystem::path& movedAside() const { return m_movedAside; }
    // The folder the catalogue was last written for (absolute, as stored).
    const std::string& recordedFolder() const { return m_recordedFolder; }
    // For a folder inside the recorded one, its path relative to that folder and a '/'; else empty.
    // Records are read, written and marked by paths relative to the folder asked for.
    const std::string& subfolderPrefix() const { return m_prefix; }

    // How many records it holds.
    std::int64_t count() const;
    // Every record, in path order. With stop, gives up once it is set and returns false.
    bool forEach(const std::function<void(const CatalogueRecord&)>& visit,
                 const std::atomic<bool>* stop = nullptr) const;
    // Writes the records (inserted or replaced) in one transaction.
    void write(const std::vector<CatalogueRecord>& records);
    // Writes new verification times in one transaction and one pass over the records: due(path,
    // take) gives the record's new time (seconds since the Unix epoch), or -1 when it has none;
    // take: the time is being written (asked once per record written, after a look without it).
    // A record given a time is no longer gone. Much cheaper than writing the records one by one.
    void writeVerified(const std::function<std::int64_t(std::string_view path, bool take)>& due);
    // Sets goneSince of the paths in one transaction (0 clears it).
    void markGone(const std::vector<std::string>& paths, std::int64_t since);

private:
    void open(Access access);
    void openSteps(Access access);
    void prepare(Access access, bool fresh);
    void takeFolder(Access access);
    std::string stored(const std::string& path) const { return m_prefix + path; }
    void readAhead() const;
    void exec(const char* sql) const;
    [[noreturn]] void fail(const std::string& what) const;
    [[noreturn]] void failAndRollBack(const std::string& what) const;
    [[noreturn]] void failWith(const std::string& what, int code, const std::string& message) const;

    std::filesystem::path m_file;
    std::string m_folder;
    sqlite3* m_db = nullptr;
    const std::atomic<bool>* m_stop = nullptr;
    bool m_empty = true;
    std::filesystem::path m_movedAside;
    std::string m_recordedFolder;
    Folder m_use = Folder::Recorded;
    std::string m_prefix;
};

// The catalogue file used for folder when none is named: one per folder in the user's data folder,
// named by a hash of the folder's absolute path.
std::filesystem::path DefaultCatalogueFile(const std::filesystem::path& absoluteFolder);

// A path's bytes as the catalogue stores them (UTF-8 on Windows, the system's bytes elsewhere).
std::string CataloguePathBytes(const std::filesystem::path& path);
std::filesystem::path PathFromCatalogueBytes(const std::string& bytes);

} // namespace qvx

// qvx_testfs MOUNTPOINT ENTRY...: a small FUSE file system of the tests' own, for the failures that a
// healthy disk never shows. Each ENTRY is one of
//   PATH/              a folder (folders on the way to a file are made by themselves)
//   PATH/:stall        a folder whose listing never ends until the file system goes away
//   PATH:SIZE          a file of SIZE bytes, each the letter 'q'
//   PATH:from=FILE     a file with the content (and size) of FILE, a real file of this machine given
//                      by its absolute path: a disk image that a loop device reads through this file
//                      system (and writes to, for a file system mounted read-write on it); the
//                      stall, eio and slow forms take from=FILE in place of SIZE too
//   PATH:SIZE:stall:N  a file whose reads at or past byte N never end (a hard mount, a dying disk)
//   PATH:SIZE:eio:N    a file whose reads at or past byte N fail with EIO (a damaged sector)
//   PATH:SIZE:eio:A-B,C-D...  a file whose reads that touch bytes [A, B) or [C, D)... fail with EIO
//   PATH:SIZE:eio:A-B,...:MARKER  the same, but only while the file MARKER (an absolute path of this
//                      machine) exists: blocks that fail after they were read (and cached)
//   PATH:SIZE:noopen   a file that fails to open with EIO
//   PATH:SIZE:eacces   a file that fails to open with EACCES
//   PATH:SIZE:short:N  a file listed with SIZE bytes that delivers only its first N
//   PATH:SIZE:slow:N:MS  a file whose read that touches byte N takes MS milliseconds
//   PATH:SIZE:vanish   a file that is gone once its folder has been listed to its end once
//   PATH/:eacces       a folder whose listing fails to open with EACCES
//   PATH/:eio:N        a folder whose listing fails with EIO after its first N entries
// Entries after a folder's failure point are still there for getattr and open, as on a disk whose
// directory block died while its files are intact.
// It runs in the foreground, several requests at a time, until it is killed or unmounted.
#define FUSE_USE_VERSION 31
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fuse.h>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

enum class Behaviour
{
    Normal,
    Stall,
    Eio,
    Short,
    Slow,
    Vanish,
};

struct Node
{
    bool folder = false;
    long long size = 0;
    Behaviour behaviour = Behaviour::Normal;
    long long at = 0;             // first byte that stalls or is slow; bytes delivered (Short)
    long long milliseconds = 0;   // Slow
    int openError = 0;            // the error of open (files) or opendir (folders)
    long long listedEntries = -1; // folders: entries listed before the listing fails; -1: never fails
    std::vector<std::pair<long long, long long>> failing; // [begin, end) ranges that fail with EIO
    std::string failingWhile; // the ranges fail only while this file exists; always when empty
    std::vector<std::string> children;
    int source = -1; // files served from a real file: its descriptor, open for the whole run
};

// The layout, made once before the file system starts and only read afterwards.
std::map<std::string, Node>& nodes()
{
    static std::map<std::string, Node> layout;
    return layout;
}

void addFolder(const std::string& path)
{
    if (nodes().count(path))
        return;
    const std::size_t slash = path.rfind('/');
    const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    addFolder(parent);
    nodes()[path].folder = true;
    nodes()[parent].children.push_back(path.substr(slash + 1));
}

void addFile(const std::string& path, const Node& file)
{
    const std::size_t slash = path.rfind('/');
    const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    addFolder(parent);
    nodes()[path] = file;
    nodes()[parent].children.push_back(path.substr(slash + 1));
}

std::vector<std::string> split(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t begin = 0;
    for (std::size_t colon; (colon = text.find(':', begin)) != std::string::npos; begin = colon + 1)
        parts.push_back(text.substr(begin, colon - begin));
    parts.push_back(text.substr(begin));
    return parts;
}

bool addEntry(const std::string& entry)
{
    const std::vector<std::string> parts = split(entry);
    std::string path = "/" + parts[0];
    if (path.size() > 1 && path.back() == '/') {
        path.pop_back();
        addFolder(path);
        if (parts.size() > 1 && parts[1] == "stall")
            nodes()[path].behaviour = Behaviour::Stall;
        else if (parts.size() > 1 && parts[1] == "eacces")
            nodes()[path].openError = EACCES;
        else if (parts.size() > 2 && parts[1] == "eio")
            nodes()[path].listedEntries = std::stoll(parts[2]);
        else if (parts.size() > 1)
            return false;
        return true;
    }
    if (parts.size() < 2)
        return false;
    Node file;
    const std::string from = "from=";
    if (parts[1].compare(0, from.size(), from) == 0) {
        file.source = ::open(parts[1].c_str() + from.size(), O_RDWR | O_CLOEXEC);
        if (file.source < 0)
            file.source = ::open(parts[1].c_str() + from.size(), O_RDONLY | O_CLOEXEC);
        struct stat info
        {
        };
        if (file.source < 0 || fstat(file.source, &info) != 0)
            return false;
        file.size = info.st_size;
    } else {
        file.size = std::stoll(parts[1]);
    }
    if (parts.size() > 2) {
        if (parts[2] == "stall")
            file.behaviour = Behaviour::Stall;
        else if (parts[2] == "eio")
            file.behaviour = Behaviour::Eio;
        else if (parts[2] == "noopen")
            file.openError = EIO;
        else if (parts[2] == "eacces")
            file.openError = EACCES;
        else if (parts[2] == "short")
            file.behaviour = Behaviour::Short;
        else if (parts[2] == "slow")
            file.behaviour = Behaviour::Slow;
        else if (parts[2] == "vanish")
            file.behaviour = Behaviour::Vanish;
        else
            return false;
        if (parts.size() > 3 && file.behaviour == Behaviour::Eio) {
            for (std::size_t begin = 0; begin < parts[3].size();) {
                std::size_t comma = parts[3].find(',', begin);
                if (comma == std::string::npos)
                    comma = parts[3].size();
                const std::string range = parts[3].substr(begin, comma - begin);
                const std::size_t dash = range.find('-');
                if (dash == std::string::npos)
                    file.failing.emplace_back(std::stoll(range), file.size);
                else
                    file.failing.emplace_back(std::stoll(range.substr(0, dash)),
                                              std::stoll(range.substr(dash + 1)));
                begin = comma + 1;
            }
            if (parts.size() > 4)
                file.failingWhile = parts[4];
        } else if (parts.size() > 3) {
            file.at = std::stoll(parts[3]);
        }
        if (parts.size() > 4 && file.behaviour == Behaviour::Slow)
            file.milliseconds = std::stoll(parts[4]);
    }
    addFile(path, file);
    return true;
}

// The folders listed to their end at least once: their vanishing files are gone.
std::mutex listedMutex;
std::set<std::string> listedFolders;

bool listedOnce(const std::string& folder)
{
    std::lock_guard lock(listedMutex);
    return listedFolders.count(folder) != 0;
}

std::string parentOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

const Node* find(const char* path)
{
    const auto found = nodes().find(path);
    if (found == nodes().end())
        return nullptr;
    if (found->second.behaviour == Behaviour::Vanish && listedOnce(parentOf(path)))
        return nullptr;
    return &found->second;
}

// Holds the request until the caller gives up on it (an interrupt) or the file system is taken
// away; the kernel then ends the request for the caller.
int stall()
{
    while (!fuse_interrupted())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return -EINTR;
}

int getAttributes(const char* path, struct stat* info, fuse_file_info*)
{
    const Node* node = find(path);
    if (!node)
        return -ENOENT;
    *info = {};
    info->st_nlink = 1;
    if (node->folder) {
        info->st_mode = S_IFDIR | 0755;
    } else {
        info->st_mode = S_IFREG | (node->source >= 0 ? 0644 : 0444);
        info->st_size = node->size;
    }
    return 0;
}

int openFolder(const char* path, fuse_file_info*)
{
    const Node* node = find(path);
    if (!node)
        return -ENOENT;
    if (!node->folder)
        return -ENOTDIR;
    return -node->openError;
}

// Entries go out with their offsets, so that the kernel asks again from where a full buffer ended
// and a listing can fail after a number of entries that the caller has already received.
int readFolder(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset, fuse_file_info*,
               fuse_readdir_flags)
{
    const Node* node = find(path);
    if (!node || !node->folder)
        return -ENOENT;
    if (node->behaviour == Behaviour::Stall)
        return stall();
    std::vector<std::string> entries{".", ".."};
    const std::string folder = path;
    const bool vanished = listedOnce(folder);
    for (const std::string& child : node->children) {
        const Node& entry = nodes().at(folder == "/" ? "/" + child : folder + "/" + child);
        if (!vanished || entry.behaviour != Behaviour::Vanish)
            entries.push_back(child);
    }
    if (static_cast<std::size_t>(offset) >= entries.size()) {
        std::lock_guard lock(listedMutex);
        listedFolders.insert(folder);
    }
    const auto failAt =
        node->listedEntries < 0 ? entries.size() : static_cast<std::size_t>(node->listedEntries + 2);
    for (auto at = static_cast<std::size_t>(offset); at < entries.size(); ++at) {
        if (at >= failAt)
            return at == static_cast<std::size_t>(offset) ? -EIO : 0;
        if (fill(buffer, entries[at].c_str(), nullptr, static_cast<off_t>(at + 1), fuse_fill_dir_flags{}) !=
            0)
            return 0;
    }
    return 0;
}

int openFile(const char* path, fuse_file_info*)
{
    const Node* node = find(path);
    if (!node)
        return -ENOENT;
    if (node->folder)
        return -EISDIR;
    return -node->openError;
}

int readFile(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info*)
{
    const Node* node = find(path);
    if (!node)
        return -ENOENT;
    if (offset >= node->size)
        return 0;
    const long long end = std::min<long long>(node->size, offset + static_cast<long long>(size));
    if (end > node->at && node->behaviour == Behaviour::Stall)
        return stall();
    const bool failing = node->failingWhile.empty() || access(node->failingWhile.c_str(), F_OK) == 0;
    for (const auto& [begin, failingEnd] : node->failing) {
        if (failing && offset < failingEnd && end > begin)
            return -EIO;
    }
    if (node->behaviour == Behaviour::Slow && offset <= node->at && node->at < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(node->milliseconds));
    if (node->behaviour == Behaviour::Short) {
        if (offset >= node->at)
            return 0;
        const long long delivered = std::min<long long>(end, node->at);
        std::memset(buffer, 'q', static_cast<std::size_t>(delivered - offset));
        return static_cast<int>(delivered - offset);
    }
    if (node->source >= 0) {
        const ssize_t count = pread(node->source, buffer, static_cast<std::size_t>(end - offset), offset);
        return count < 0 ? -errno : static_cast<int>(count);
    }
    std::memset(buffer, 'q', static_cast<std::size_t>(end - offset));
    return static_cast<int>(end - offset);
}

// Only files served from a real file take writes, which go to that file; they never grow.
int writeFile(const char* path, const char* buffer, size_t size, off_t offset, fuse_file_info*)
{
    const Node* node = find(path);
    if (!node)
        return -ENOENT;
    if (node->source < 0)
        return -EROFS;
    if (offset >= node->size)
        return -ENOSPC;
    const auto length =
        static_cast<std::size_t>(std::min<long long>(node->size - offset, static_cast<long long>(size)));
    const ssize_t count = pwrite(node->source, buffer, length, offset);
    return count < 0 ? -errno : static_cast<int>(count);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: qvx_testfs MOUNTPOINT ENTRY...\n", stderr);
        return 2;
    }
    nodes()["/"].folder = true;
    for (int i = 2; i < argc; ++i) {
        if (!addEntry(argv[i])) {
            std::fprintf(stderr, "qvx_testfs: bad entry '%s'\n", argv[i]);
            return 2;
        }
    }
    fuse_operations operations{};
    operations.getattr = getAttributes;
    operations.opendir = openFolder;
    operations.readdir = readFolder;
    operations.open = openFile;
    operations.read = readFile;
    operations.write = writeFile;
    std::string program = argv[0];
    std::string mountPoint = argv[1];
    std::string foreground = "-f";
    std::string options = "-o";
    std::string names = "fsname=qvxtest,subtype=qvxtest,max_threads=32";
    char* arguments[] = {program.data(), mountPoint.data(), foreground.data(), options.data(), names.data()};
    return fuse_main(5, arguments, &operations, nullptr);
}

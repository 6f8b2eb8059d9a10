// The benchmark's floor: the least work the validator's job needs on this machine.
// Lists the tree breadth-first adding up sizes, then lists each folder again and reads
// every regular file once in 16 KiB blocks. No Qt, no figures, no error reporting.
#include <cstdint>
#include <cstdio>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Adds a slash only when folder does not already end in one, so "/" and "a" give "/a" and "/x" and
// "a" give "/x/a"; folder must not be empty, since back() is read unchecked.
std::string join(const std::string& folder, const char* name)
{
    return folder.back() == '/' ? folder + name : folder + '/' + name;
}

// Calls onEntry once per entry other than "." and "..", with the open folder's descriptor, so that
// the caller can stat each entry relative to it; a folder that cannot be opened gives no calls,
// and the descriptor is closed once the loop ends.
template <typename OnEntry> void listFolder(const std::string& folder, OnEntry&& onEntry)
{
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        onEntry(dirfd(dir), *entry);
    }
    closedir(dir);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: floor FOLDER\n");
        return 2;
    }
    // Every folder visited, in breadth-first order, so that the reading pass can list the same
    // folders again without walking the tree a second time.
    std::vector<std::string> folders;
    std::deque<std::string> queue{argv[1]};
    std::int64_t bytesTotal = 0;
    std::int64_t filesTotal = 0;
    while (!queue.empty()) {
        // Only queue grows inside the lambda, never folders, so the reference to folders.back()
        // below stays valid while the folder is listed.
        folders.push_back(std::move(queue.front()));
        queue.pop_front();
        const std::string& folder = folders.back();
        listFolder(folder, [&](int dirFd, const dirent& entry) {
            struct stat st
            {
            };
            // AT_SYMLINK_NOFOLLOW stats a link itself, so a link to a folder is neither descended
            // into nor counted; an entry that cannot be stat'ed is skipped.
            if (fstatat(dirFd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                return;
            if (S_ISDIR(st.st_mode)) {
                queue.push_back(join(folder, entry.d_name));
            } else if (S_ISREG(st.st_mode)) {
                bytesTotal += st.st_size;
                ++filesTotal;
            }
        });
    }

    // static keeps the 16 KiB buffer off main's stack, and every read reuses it.
    static char buffer[16384];
    std::int64_t bytesRead = 0;
    for (const std::string& folder : folders) {
        listFolder(folder, [&](int, const dirent& entry) {
            // DT_UNKNOWN entries are tried as well, since some file systems give no type in
            // readdir; each one is then read for as long as read returns more than zero.
            if (entry.d_type != DT_REG && entry.d_type != DT_UNKNOWN)
                return;
            const int fd = open(join(folder, entry.d_name).c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return;
            ssize_t n;
            while ((n = read(fd, buffer, sizeof buffer)) > 0)
                bytesRead += n;
            close(fd);
        });
    }
    // bytesRead falls short of bytesTotal when files cannot be opened, and can differ either way
    // when files change between the two passes.
    std::printf("%lld files, %lld of %lld bytes\n", static_cast<long long>(filesTotal),
                static_cast<long long>(bytesRead), static_cast<long long>(bytesTotal));
    return 0;
}

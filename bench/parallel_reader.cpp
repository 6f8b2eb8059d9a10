// The benchmark's parallel yardstick: what several readers in flight get from this machine.
// Lists the tree once, breadth-first, then JOBS threads take the files from one shared counter
// and read each once in 64 KiB blocks. No Qt, no order, no figures, no error reporting.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Adds a slash only when folder does not already end in one, so "/" and "a" give "/a"; folder must
// not be empty, since back() is read unchecked.
std::string join(const std::string& folder, const char* name)
{
    return folder.back() == '/' ? folder + name : folder + '/' + name;
}

// Walks the tree breadth-first from root and returns the path of each regular file; folders that
// cannot be opened are skipped, and symbolic links are neither followed nor listed.
std::vector<std::string> listFiles(const std::string& root)
{
    std::vector<std::string> files;
    std::deque<std::string> queue{root};
    while (!queue.empty()) {
        // Moved out before pop_front, which destroys the deque's front.
        const std::string folder = std::move(queue.front());
        queue.pop_front();
        DIR* dir = opendir(folder.c_str());
        if (dir == nullptr)
            continue;
        while (const dirent* entry = readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            unsigned char type = entry->d_type;
            // A fstatat is spent only when readdir gives no type, and its result is mapped back
            // onto the d_type values so that one test below serves both cases; anything neither
            // folder nor file is dropped.
            if (type == DT_UNKNOWN) {
                struct stat st
                {
                };
                if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
            }
            if (type == DT_DIR)
                queue.push_back(join(folder, entry->d_name));
            else if (type == DT_REG)
                files.push_back(join(folder, entry->d_name));
        }
        closedir(dir);
    }
    return files;
}

} // namespace

int main(int argc, char** argv)
{
    // -j must come first and be followed by exactly the folder, so argc is 4 with it and 2
    // without; any other shape is a usage error.
    int jobs = 32;
    int first = 1;
    if (argc == 4 && std::string_view(argv[1]) == "-j") {
        jobs = std::atoi(argv[2]);
        first = 3;
    }
    // atoi gives 0 for a count that is not a number, which jobs < 1 rejects.
    if (argc != first + 1 || jobs < 1) {
        std::fprintf(stderr, "usage: qvx-parallel [-j JOBS] FOLDER\n");
        return 2;
    }

    const std::vector<std::string> files = listFiles(argv[first]);
    // Each next++ is an atomic fetch-and-add, so every thread gets distinct indices and each file
    // is read by exactly one thread, in no fixed order.
    std::atomic<std::size_t> next{0};
    std::atomic<std::int64_t> bytesRead{0};
    {
        // The jthreads join when this block ends, so every thread has added its bytes before
        // bytesRead is printed.
        std::vector<std::jthread> readers;
        for (int j = 0; j < jobs; ++j) {
            readers.emplace_back([&] {
                // One 64 KiB buffer per thread, since the threads read at the same time.
                std::vector<char> buffer(64 * 1024);
                std::int64_t mine = 0;
                // A thread stops at the first index it is handed that lies past the list's end.
                for (std::size_t i = next++; i < files.size(); i = next++) {
                    const int fd = open(files[i].c_str(), O_RDONLY | O_CLOEXEC);
                    if (fd < 0)
                        continue;
                    ssize_t n;
                    while ((n = read(fd, buffer.data(), buffer.size())) > 0)
                        mine += n;
                    close(fd);
                }
                // Counted locally and added once when the thread finishes, so the shared atomic is
                // written once per thread instead of once per block.
                bytesRead += mine;
            });
        }
    }
    std::printf("%zu files, %lld bytes, %d readers\n", files.size(), static_cast<long long>(bytesRead.load()),
                jobs);
    return 0;
}

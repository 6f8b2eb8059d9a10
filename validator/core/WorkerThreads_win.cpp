// Windows: console control events come on a thread of their own, so nothing is masked; the seek
// penalty of the volume's disk from IOCTL_STORAGE_QUERY_PROPERTY.
#include "validator/core/Win32Path.h"
#include "validator/core/WorkerThreads.h"

#include <windows.h>
#include <winioctl.h>

namespace qvx {

WorkerSignalMask::WorkerSignalMask() : m_saved{} {}

WorkerSignalMask::~WorkerSignalMask() = default;

int AutomaticReaderCount(const std::filesystem::path& folder)
{
    wchar_t volume[MAX_PATH + 1] = {};
    const std::wstring path = ToWin32Path(std::filesystem::absolute(folder).native());
    if (!GetVolumePathNameW(path.c_str(), volume, MAX_PATH))
        return ManyReaders;
    std::wstring device(volume);
    if (device.size() < 2 || device[1] != L':')
        return ManyReaders; // a share or a mounted folder: no disk to ask
    device = L"\\\\.\\" + device.substr(0, 2);
    HANDLE handle = CreateFileW(device.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return ManyReaders;
    STORAGE_PROPERTY_QUERY query{};
    query.PropertyId = StorageDeviceSeekPenaltyProperty;
    query.QueryType = PropertyStandardQuery;
    DEVICE_SEEK_PENALTY_DESCRIPTOR penalty{};
    DWORD returned = 0;
    const bool known = DeviceIoControl(handle, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, &penalty,
                                       sizeof penalty, &returned, nullptr) &&
                       returned >= sizeof penalty;
    CloseHandle(handle);
    return known && penalty.IncursSeekPenalty ? RotatingDiskReaders : ManyReaders;
}

ThreadId CurrentThreadId()
{
    return static_cast<ThreadId>(GetCurrentThreadId());
}

// Windows keeps no thread's wait for a processor where a program can read it: reads are timed as
// they are seen.
std::optional<std::chrono::nanoseconds> ThreadReadyWait(ThreadId)
{
    return std::nullopt;
}

} // namespace qvx

// running_mark_child: holds the program's running mark under the name it is given, prints "held" and
// waits until its standard input closes, or until it is ended from outside.
#include "common/running/RunningMark.h"

#include <windows.h>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
        return 2;
    const qvx::RunningMark mark(argv[1]);
    if (!mark.held())
        return 1;
    DWORD count = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "held\n", 5, &count, nullptr);
    char ignored = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &ignored, 1, &count, nullptr) && count != 0) {
    }
    return 0;
}

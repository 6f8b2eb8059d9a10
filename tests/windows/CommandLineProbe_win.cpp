// A child program for the command-line tests: writes the arguments that the updater's platform layer reads
// from its raw command line to standard output, each in UTF-8 and followed by a NUL.
#include "updater/ui/UpdaterPlatform.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>

namespace UpdaterPlatform = wrenlift::UpdaterPlatform;

int main()
{
    _setmode(_fileno(stdout), _O_BINARY);
    for (const std::string& argument : UpdaterPlatform::commandLineArguments()) {
        std::fwrite(argument.data(), 1, argument.size(), stdout);
        std::fputc('\0', stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

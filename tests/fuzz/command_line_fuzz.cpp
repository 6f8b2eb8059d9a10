// The splitting of a raw Windows command line (its UTF-8 form) into the updater's arguments.
#include "tests/fuzz/FuzzSupport.h"
#include "updater/core/CommandLineSplit.h"

#include <string>
#include <string_view>

using wrenlift::splitCommandLineArguments;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> arguments = splitCommandLineArguments(line);

    std::size_t total = 0;
    for (const std::string& argument : arguments) {
        FUZZ_CHECK(!argument.empty());
        FUZZ_CHECK(argument.find('"') == std::string::npos);  // quotes are dropped
        FUZZ_CHECK(argument.find('\0') == std::string::npos); // the line ends at its first NUL
        total += argument.size();
    }
    FUZZ_CHECK(total <= size);

    // Each argument written in quotes behind a program path comes back as it was.
    std::string quoted = "\"C:\\Program Files\\Wrenlift.exe\"";
    for (const std::string& argument : arguments)
        quoted += " \"" + argument + '"';
    FUZZ_CHECK(splitCommandLineArguments(quoted) == arguments);
    return 0;
}

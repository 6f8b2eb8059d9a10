#include "updater/core/CommandLineSplit.h"

#include <cstddef>
#include <utility>

namespace wrenlift {

namespace {

bool isSeparator(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

// Reads the argument at pos and moves pos past it; "" when the line has no further argument.
std::string nextArgument(std::string_view line, std::size_t& pos)
{
    for (;;) {
        while (pos < line.size() && isSeparator(line[pos]))
            ++pos;
        if (pos + 1 < line.size() && line[pos] == '"' && line[pos + 1] == '"')
            pos += 2;
        else
            break;
    }

    std::string argument;
    while (pos < line.size() && !isSeparator(line[pos])) {
        if (line[pos] != '"') {
            argument += line[pos++];
            continue;
        }
        ++pos;
        while (pos < line.size() && line[pos] != '"')
            argument += line[pos++];
        if (pos < line.size())
            ++pos;
    }
    return argument;
}

} // namespace

std::vector<std::string> splitCommandLineArguments(std::string_view rawCommandLine)
{
    const std::size_t nul = rawCommandLine.find('\0');
    const std::string_view line = rawCommandLine.substr(0, nul);

    std::size_t pos = 0;
    nextArgument(line, pos); // the program path
    std::vector<std::string> arguments;
    for (;;) {
        std::string argument = nextArgument(line, pos);
        // Only a lone quote at the very end gives an empty argument; the line ends there.
        if (argument.empty())
            break;
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

} // namespace wrenlift

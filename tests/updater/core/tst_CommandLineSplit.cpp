// Splitting of raw Windows command lines into the updater's arguments.
// Covers updater/core/CommandLineSplit.cpp.
#include "updater/core/CommandLineSplit.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using wrenlift::splitCommandLineArguments;

namespace {

using namespace std::string_view_literals;

// One row of the table: a raw command line, and the arguments expected once the program's own name
// at its start has been dropped.
struct Case
{
    const char* label;
    // A string_view rather than a const char* so a row can carry an embedded NUL: "w -a\0 -b"sv
    // keeps all its bytes, and the splitter must still stop at the NUL and give only "-a".
    std::string_view line;
    std::vector<std::string> arguments;
};

// Blanks and control characters up to 0x1F separate arguments, while bytes of 0x80 and above do
// not. Quotes group blanks and are dropped, and an unclosed quote runs to the end of the line. A
// backslash before a quote stays as it is and the quote still closes, so "-STORE:C:\dir\" gives
// C:\dir\.
const Case cases[] = {
    {"program only", "Wrenlift.exe", {}},
    {"empty line", "", {}},
    {"quoted program path with blanks", "\"C:\\Program Files\\Wrenlift.exe\" -VERSION:1.0", {"-VERSION:1.0"}},
    {"blanks collapse", "w   -a    -b  ", {"-a", "-b"}},
    {"control characters separate", "w\t-a\r\n-b\x01-c\x1F-d", {"-a", "-b", "-c", "-d"}},
    {"quoted run keeps blanks", "w -STORE:\"C:\\My Downloads\\New\"", {"-STORE:C:\\My Downloads\\New"}},
    {"argument quoted as a whole", "w \"-VERSION:2.1\"", {"-VERSION:2.1"}},
    {"quotes in the middle", "w -NAME:My\" \"App x", {"-NAME:My App", "x"}},
    {"unclosed quote runs to the end", "w -NAME:\"My App -VERSION:1", {"-NAME:My App -VERSION:1"}},
    {"backslash before quote stays and quote closes",
     "w \"-STORE:C:\\dir\\\" -VERSION:1",
     {"-STORE:C:\\dir\\", "-VERSION:1"}},
    {"pair of quotes at start is skipped", "w \"\"-VERSION:1 \"\" -NAME:x", {"-VERSION:1", "-NAME:x"}},
    {"pairs and blanks at start are skipped", "w \"\" \"\"\"\" -a", {"-a"}},
    {"empty quotes inside an argument", "w ab\"\"cd", {"abcd"}},
    {"lone quote at the end ends the line", "w -a \"", {"-a"}},
    {"quoted blank is an argument", "w \" \" -a", {" ", "-a"}},
    {"pair then quoted run", "w \"\"\"x y\"", {"x y"}},
    {"UTF-8 is no separator",
     "w -NAME:Gr\xC3\xB6\xC3\x9F"
     "e",
     {"-NAME:Gr\xC3\xB6\xC3\x9F"
      "e"}},
    {"line ends at NUL", "w -a\0 -b"sv, {"-a"}},
};

TEST(CommandLineSplit, splitsByTheUpdatersRules)
{
    for (const Case& c : cases) {
        // All rows run inside one test, so the label in each failure message names the row that
        // failed.
        SCOPED_TRACE(c.label);
        EXPECT_EQ(splitCommandLineArguments(c.line), c.arguments);
    }
}

} // namespace

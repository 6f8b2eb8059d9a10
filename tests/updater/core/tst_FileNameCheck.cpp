// Which installer names from a PAD file may be used as a file name inside the store folder.
// Covers updater/core/FileNameCheck.cpp.
#include "updater/core/FileNameCheck.h"

#include <gtest/gtest.h>
#include <string>

using wrenlift::isPlainFileName;

namespace {

// One candidate installer name and whether isPlainFileName must accept it.
struct Case
{
    const char* label;
    // A std::string, so long names can be built as std::string(n, 'a') and multi-byte UTF-8 can be
    // written as escaped bytes.
    std::string name;
    bool plain;
};

// The length limit is 255 bytes: 251 'a' plus ".exe" is 255 and passes, while 252 plus ".exe" is
// 256 and fails. Device names are rejected in any letter case and with any extension
// ("Nul.tar.gz", "AUX .txt", superscript "LPT¹"), but longer look-alikes such as "CONSOLE.exe" and
// "COM10.txt" pass. Direction marks and C1 controls fail, while a no-break space or an en dash
// passes.
const Case cases[] = {
    {"installer", "setup-1.2.exe", true},
    {"no extension", "installer", true},
    {"blanks inside", "My App Setup.msi", true},
    {"leading dot", ".hidden", true},
    {"dots inside", "app..v2.zip", true},
    {"UTF-8",
     "Gr\xC3\xB6\xC3\x9F"
     "e.exe",
     true},
    {"device-like but longer", "CONSOLE.exe", true},
    {"COM10", "COM10.txt", true},
    {"255 bytes", std::string(251, 'a') + ".exe", true},

    {"empty", "", false},
    {"256 bytes", std::string(252, 'a') + ".exe", false},
    {"dot", ".", false},
    {"dot dot", "..", false},
    {"backslash climb", "..\\evil.exe", false},
    {"slash climb", "../evil.exe", false},
    {"absolute unix", "/etc/x", false},
    {"sub folder", "sub/setup.exe", false},
    {"drive", "C:setup.exe", false},
    {"drive root", "C:\\setup.exe", false},
    {"UNC", "\\\\server\\share\\setup.exe", false},
    {"stream", "setup.exe:Zone.Identifier", false},
    {"newline", "setup\n.exe", false},
    {"tab", "setup\t.exe", false},
    {"DEL", "setup\x7F.exe", false},
    {"wildcard", "setup*.exe", false},
    {"question mark", "setup?.exe", false},
    {"quote", "\"setup.exe\"", false},
    {"angle and pipe", "a<b>|c.exe", false},
    {"trailing dot", "setup.exe.", false},
    {"trailing blank", "setup.exe ", false},
    {"CON", "CON", false},
    {"con with extension", "con.exe", false},
    {"nul with two extensions", "Nul.tar.gz", false},
    {"device with blank before dot", "AUX .txt", false},
    {"PRN", "prn.msi", false},
    {"COM1", "COM1", false},
    {"com9 with extension", "com9.exe", false},
    {"LPT1", "lpt1.exe", false},
    {"LPT superscript", "LPT\xC2\xB9.exe", false},
    {"CONOUT$", "conout$", false},
    {"right-to-left override", "gadget20\xE2\x80\xAEtxt.exe", false},
    {"left-to-right mark", "setup\xE2\x80\x8E.exe", false},
    {"isolate", "setup\xE2\x81\xA6x\xE2\x81\xA9.exe", false},
    {"arabic letter mark", "setup\xD8\x9C.exe", false},
    {"C1 control", "setup\xC2\x85.exe", false},
    {"no-break space is a letter", "setup\xC2\xA0.exe", true},
    {"en dash is fine", "setup\xE2\x80\x93 2.exe", true},
};

TEST(FileNameCheck, acceptsOnlyPlainNames)
{
    for (const Case& c : cases) {
        // Every row runs inside one test, so the label in a failure message names the offending
        // name.
        SCOPED_TRACE(c.label);
        EXPECT_EQ(isPlainFileName(c.name), c.plain);
    }
}

} // namespace

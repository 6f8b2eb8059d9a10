// Which first bytes of a download make it a web page rather than an installer.
// Covers updater/core/WebPageSniff.cpp.
#include "updater/core/WebPageSniff.h"

#include <gtest/gtest.h>
#include <string>

using wrenlift::startsLikeWebPage;

namespace {

struct Case
{
    // Names the row in the failure trace.
    const char* label;
    // A std::string, so the program and zip rows, built with explicit lengths of 8 and 6, keep
    // their NUL bytes instead of ending at the first one.
    std::string head;
    bool page;
};

// The true rows show what may come before HTML: blanks, a byte-order mark, closed comments and an
// XML declaration. The false rows cover binary heads, other markup, tag names that only begin like
// an HTML name, an unclosed comment and text before markup.
const Case cases[] = {
    {"doctype", "<!DOCTYPE html><html></html>", true},
    {"doctype lower case after blanks", " \r\n\t<!doctype html>", true},
    {"html element", "<HTML lang=\"en\">", true},
    {"byte-order mark", "\xEF\xBB\xBF<html>", true},
    {"comment first", "<!-- mirror page -->\n<html>", true},
    {"two comments", "<!--a--><!-- b -->  <head>", true},
    {"xhtml declaration", "<?xml version=\"1.0\"?>\n<!DOCTYPE html PUBLIC \"x\">", true},
    {"head only", "<head><title>Download</title></head>", true},
    {"script", "<script>location='x'</script>", true},
    {"bare paragraph", "<p>Moved</p>", true},
    {"empty element", "<br/>", true},

    {"empty", "", false},
    {"windows program", std::string("MZ\x90\0\3\0\0\0", 8), false},
    {"zip", std::string("PK\3\4\x14\0", 6), false},
    {"shell script", "#!/bin/sh\necho '<html>'\n", false},
    {"plain xml", "<?xml version=\"1.0\"?><assembly/>", false},
    {"svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", false},
    {"tag that only begins like one", "<pre-installer>", false},
    {"tag name longer", "<basefont>", false},
    {"comment never closed", "<!-- <html>", false},
    {"text before markup", "Setup data <html>", false},
};

// Every row goes through startsLikeWebPage once.
TEST(WebPageSniff, tellsPagesFromInstallers)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(startsLikeWebPage(c.head), c.page);
    }
}

} // namespace

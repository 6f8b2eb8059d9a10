// Tells a web page from an installer by the first bytes of a download, for the many download addresses
// that lead to a page about the file rather than to the file itself.
#pragma once

#include <string_view>

namespace wrenlift {

// True when `head`, the first bytes of a file, starts like an HTML document: after an optional UTF-8
// byte-order mark, blanks, comments and processing instructions (an XML declaration), either a
// "<!DOCTYPE html" or one of the elements that begin web pages (html, head, body, script, ...), in any
// letter case. No installer format begins with '<', and XML files that are not pages do not match.
bool startsLikeWebPage(std::string_view head);

} // namespace wrenlift

// The web-page sniffer on the first bytes of any download, as many as the updater reads (4 KiB).
#include "tests/fuzz/FuzzSupport.h"
#include "updater/core/WebPageSniff.h"

#include <string_view>

using wrenlift::startsLikeWebPage;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view head(reinterpret_cast<const char*>(data), size);
    head = head.substr(0, 4096);
    const bool page = startsLikeWebPage(head);

    // A file whose first character (after a UTF-8 byte-order mark) is neither a blank nor '<' is no page.
    std::string_view rest = head;
    if (rest.starts_with("\xEF\xBB\xBF"))
        rest.remove_prefix(3);
    if (!rest.empty() && rest.front() != '<' &&
        std::string_view(" \t\n\r\f").find(rest.front()) == std::string_view::npos)
        FUZZ_CHECK(!page);
    if (rest.find('<') == std::string_view::npos)
        FUZZ_CHECK(!page);
    return 0;
}

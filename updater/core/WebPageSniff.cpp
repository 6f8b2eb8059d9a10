#include "updater/core/WebPageSniff.h"

#include "common/base/AsciiText.h"

#include <array>
#include <cstddef>

namespace wrenlift {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

void skipBlanks(std::string_view& text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
}

// Skips a construct from `open` to `close`; false when text does not start with one.
bool skipConstruct(std::string_view& text, std::string_view open, std::string_view close)
{
    if (!text.starts_with(open))
        return false;
    const std::size_t end = text.find(close, open.size());
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + close.size());
    return true;
}

} // namespace

bool startsLikeWebPage(std::string_view head)
{
    if (head.starts_with("\xEF\xBB\xBF"))
        head.remove_prefix(3);
    for (;;) {
        skipBlanks(head);
        if (!skipConstruct(head, "<!--", "-->") && !skipConstruct(head, "<?", "?>"))
            break;
    }
    // Tags that begin web pages (after the list browsers sniff by), each to be followed by a blank, '>'
    // or '/'.
    static constexpr std::array<std::string_view, 18> tags = {
        "<!doctype html", "<html", "<head",  "<body", "<script", "<iframe", "<title", "<meta", "<style",
        "<link",          "<div",  "<table", "<font", "<h1",     "<br",     "<p",     "<a",    "<b"};
    for (const std::string_view tag : tags) {
        if (!qvx::startsWithIgnoringAsciiCase(head, tag))
            continue;
        if (head.size() == tag.size())
            return true;
        const char next = head[tag.size()];
        if (isBlank(next) || next == '>' || next == '/')
            return true;
    }
    return false;
}

} // namespace wrenlift

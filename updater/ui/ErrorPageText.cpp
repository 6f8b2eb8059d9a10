/*
 * Builds the error page's text from the failure facts. Outside the check, or without an address,
 * the tidied message stands alone. A web page in place of the update information gets its own
 * sentence, and otherwise the address is appended unless the message already names it.
 */
#include "updater/ui/ErrorPageText.h"

#include "updater/core/WebPageSniff.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace wrenlift {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("ErrorPageText", text);
}

bool isWebPage(const QByteArray& head)
{
    // An empty head is never a web page, so nothing on disk gives only the plain message.
    return !head.isEmpty() && startsLikeWebPage(std::string_view(head.constData(), std::size_t(head.size())));
}

} // namespace

QString tidyPunctuation(const QString& text)
{
    // Only where a sentence ends (before a blank or the end): a path or an address may hold "..".
    static const QRegularExpression stopInBrackets(QStringLiteral("[.]([)\\]])[.](?=\\s|$)"));
    // The lookbehind keeps "wait..." whole: no two stops at its end lack a third before them.
    static const QRegularExpression doubledStop(QStringLiteral("(?<![.])[.][.](?=\\s|$)"));
    QString tidy = text;
    tidy.replace(stopInBrackets, QStringLiteral("\\1."));
    tidy.replace(doubledStop, QStringLiteral("."));
    return tidy;
}

QString errorPageText(const FailureFacts& facts)
{
    if (!facts.duringCheck || facts.padAddress.isEmpty())
        return tidyPunctuation(facts.message);
    // Checked before the message, so the XML reader's complaint about a web page never shows.
    if (isWebPage(facts.padHead))
        return tr("The address %1 leads to a web page, not to update information (a PAD file). The "
                  "publisher may have moved the update information; a newer version of the program may "
                  "know where it is now.")
            .arg(facts.padAddress);
    const QString message = tidyPunctuation(facts.message);
    if (message.contains(facts.padAddress))
        return message;
    return message + QStringLiteral("\n\n") +
           tr("The update information came from %1.").arg(facts.padAddress);
}

} // namespace wrenlift

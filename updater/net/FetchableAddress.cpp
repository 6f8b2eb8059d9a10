/*
 * Decides which addresses the updater fetches: writtenScheme reads the written scheme, taking a
 * "host:port" start as none, and isFetchableAddress accepts only http or https that
 * qvx::isWebAddress also accepts.
 */
#include "updater/net/FetchableAddress.h"

#include "common/base/WebAddress.h"

#include <QRegularExpression>

namespace wrenlift {

QString writtenScheme(const QString& address)
{
    static const QRegularExpression schemeForm(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(.*)$"),
                                               QRegularExpression::DotMatchesEverythingOption);
    // What follows "host:" when the colon starts a port, not a scheme's own part.
    static const QRegularExpression portForm(QStringLiteral("^[0-9]*(?:[/?#].*)?$"),
                                             QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = schemeForm.match(address);
    if (!match.hasMatch())
        return QStringLiteral("http");
    const QString rest = match.captured(2);
    // For "localhost:8080/x.exe" the rest "8080/x.exe" fits portForm, so it is http;
    // "javascript:alert(1)" keeps its scheme because "alert(1)" does not.
    if (!rest.startsWith(QLatin1String("//")) && portForm.match(rest).hasMatch())
        return QStringLiteral("http");
    return match.captured(1).toLower();
}

bool isFetchableAddress(const QString& address)
{
    const QString scheme = writtenScheme(address);
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           qvx::isWebAddress(qvx::webUrl(address));
}

} // namespace wrenlift

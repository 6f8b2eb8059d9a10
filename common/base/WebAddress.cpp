#include "common/base/WebAddress.h"

#include <QRegularExpression>

namespace qvx {

bool hasScheme(const QString& text)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    return scheme.match(text).hasMatch();
}

QString withAssumedScheme(const QString& text)
{
    return hasScheme(text) ? text : QStringLiteral("http://") + text;
}

QUrl webUrl(const QString& text, QUrl::ParsingMode mode)
{
    return QUrl(withAssumedScheme(text), mode);
}

bool isWebAddress(const QUrl& url)
{
    // Lowered so that a scheme written in capitals, such as "HTTPS", compares equal too.
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace qvx

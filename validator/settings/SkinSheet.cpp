#include "SkinSheet.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace SkinSheet {

namespace {

const QString kEmptyUrl = QStringLiteral("url(\"\")");

// Text between the well-formed urls: no escapes, and no url left that the pattern did not take
// (an unterminated one, say).
QString plain(QString text)
{
    static const QRegularExpression strayUrl(QStringLiteral(R"(url\s*\()"),
                                             QRegularExpression::CaseInsensitiveOption);
    text.remove(QLatin1Char('\\'));
    text.replace(strayUrl, QStringLiteral("invalid("));
    return text;
}

// The absolute path of a file that target names inside the skin folder, or empty.
QString resolveInside(QString target, const QString& canonicalDir)
{
    target = target.trimmed();
    target.replace(QLatin1Char('\\'), QLatin1Char('/'));
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    if (target.isEmpty() || target.startsWith(QLatin1Char('/')) || target.startsWith(QLatin1Char(':')) ||
        scheme.match(target).hasMatch() || QDir::isAbsolutePath(target))
        return {};
    const QString canonical = QFileInfo(QDir(canonicalDir).filePath(target)).canonicalFilePath();
    if (canonical.isEmpty() || !canonical.startsWith(canonicalDir + QLatin1Char('/')) ||
        !QFileInfo(canonical).isFile())
        return {};
    // The rewritten url is quoted; a path that would need escaping is not worth the risk.
    if (canonical.contains(QLatin1Char('"')) || canonical.contains(QLatin1Char('\\')))
        return {};
    return canonical;
}

} // namespace

QString sanitize(const QString& styleSheet, const QString& skinDir)
{
    const QString canonicalDir = QFileInfo(skinDir).canonicalFilePath();
    static const QRegularExpression url(
        QStringLiteral(R"re(url\(\s*(?:"([^"]*)"|'([^']*)'|([^)'"]*))\s*\))re"),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    out.reserve(styleSheet.size());
    qsizetype last = 0;
    auto it = url.globalMatch(styleSheet);
    while (it.hasNext()) {
        const auto m = it.next();
        out += plain(styleSheet.mid(last, m.capturedStart() - last));
        QString target = m.captured(1);
        if (target.isEmpty())
            target = m.captured(2);
        if (target.isEmpty())
            target = m.captured(3);
        const QString path = canonicalDir.isEmpty() ? QString() : resolveInside(target, canonicalDir);
        out += path.isEmpty() ? kEmptyUrl : QStringLiteral("url(\"%1\")").arg(path);
        last = m.capturedEnd();
    }
    out += plain(styleSheet.mid(last));

    static const QRegularExpression property(QStringLiteral(R"(qproperty-[A-Za-z0-9_-]*\s*:[^;}]*;?\s*)"),
                                             QRegularExpression::CaseInsensitiveOption);
    out.remove(property);
    return out;
}

} // namespace SkinSheet

#include "validator/settings/SkinSheet.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace qvx::SkinSheet {

namespace {

const QString kEmptyUrl = QStringLiteral("url(\"\")");
// Stands, with a number, for a url while the text around it is cleaned; taken out of the input first.
const QChar kUrlMark(0xFFFF);

// The text between the well-formed urls: no escapes, no property settings, and no url left that the
// pattern did not take (an unterminated one, say). Each removal may join what stood apart ("qpro" and
// "perty-"; "u" and "rl("), so settings are removed until none is left and stray urls come last.
QString plain(QString text)
{
    // A property name, as Qt's parser reads it, runs over non-ASCII characters too.
    static const QRegularExpression property(
        QStringLiteral(R"(qproperty-(?:[\w-]|[^\x00-\x7F])*\s*:[^;}]*;?\s*)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression strayUrl(QStringLiteral(R"(url\s*\()"),
                                             QRegularExpression::CaseInsensitiveOption);
    // Comments are taken again with each pass: a removal may make one ("/\**/" is "/**/" without its
    // escape) that would hide the gap between a name and its colon.
    static const QRegularExpression comment(QStringLiteral(R"(/\*.*?(?:\*/|\z))"),
                                            QRegularExpression::DotMatchesEverythingOption);
    text.remove(QLatin1Char('\\'));
    for (qsizetype before = -1; before != text.size();) {
        before = text.size();
        text.replace(comment, QStringLiteral(" "));
        text.remove(property);
    }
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
    // Comments become blanks, as the parser takes them: one between a name and its colon hides nothing.
    static const QRegularExpression comment(QStringLiteral(R"(/\*.*?(?:\*/|\z))"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression url(
        QStringLiteral(R"re(url\(\s*(?:"([^"]*)"|'([^']*)'|([^)'"]*))\s*\))re"),
        QRegularExpression::CaseInsensitiveOption);
    QString text = styleSheet;
    text.remove(kUrlMark);
    text.replace(comment, QStringLiteral(" "));

    // Each url is resolved now; its mark keeps its place while the rest is cleaned, so that no removal
    // can reach into it, and a setting that holds one drops it with the rest.
    QStringList urls;
    QString marked;
    marked.reserve(text.size());
    qsizetype last = 0;
    for (auto it = url.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        marked += QStringView(text).mid(last, m.capturedStart() - last);
        QString target = m.captured(1);
        if (target.isEmpty())
            target = m.captured(2);
        if (target.isEmpty())
            target = m.captured(3);
        const QString path = canonicalDir.isEmpty() ? QString() : resolveInside(target, canonicalDir);
        marked += kUrlMark + QString::number(urls.size()) + kUrlMark;
        urls.append(path.isEmpty() ? kEmptyUrl : QStringLiteral("url(\"%1\")").arg(path));
        last = m.capturedEnd();
    }
    marked += QStringView(text).mid(last);
    marked = plain(marked);

    QString out;
    out.reserve(marked.size());
    for (qsizetype i = 0; i < marked.size();) {
        const qsizetype mark = marked.indexOf(kUrlMark, i);
        if (mark < 0) {
            out += QStringView(marked).mid(i);
            break;
        }
        const qsizetype close = marked.indexOf(kUrlMark, mark + 1);
        out += QStringView(marked).mid(i, mark - i);
        out += urls.at(QStringView(marked).mid(mark + 1, close - mark - 1).toInt());
        i = close + 1;
    }
    return out;
}

} // namespace qvx::SkinSheet

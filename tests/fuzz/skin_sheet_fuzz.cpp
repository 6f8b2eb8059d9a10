// The style-sheet filter of folder skins, on any skin.qss (decoded as the skin manager decodes it), in a
// skin folder with images inside, an image beside it and a link that leads out of it.
#include "tests/fuzz/FuzzSupport.h"
#include "validator/settings/SkinSheet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

QString skinFolder()
{
    static const QString folder = [] {
        const QString root = qvx::fuzz::scratchFolder();
        const QString skin = root + QStringLiteral("/skins/Fuzz");
        QDir().mkpath(skin + QStringLiteral("/images"));
        qvx::fuzz::writeFile(skin + QStringLiteral("/a.png"), "a");
        qvx::fuzz::writeFile(skin + QStringLiteral("/images/b.png"), "b");
        qvx::fuzz::writeFile(root + QStringLiteral("/skins/outside.png"), "outside");
        QFile::link(QStringLiteral("../outside.png"), skin + QStringLiteral("/link.png"));
        return QFileInfo(skin).canonicalFilePath();
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString skin = skinFolder();
    const QString sheet = qvx::SkinSheet::sanitize(QString::fromUtf8(qvx::fuzz::bytesOf(data, size)), skin);

    FUZZ_CHECK(!sheet.contains(u'\\'));
    // No property setting, read as Qt's style-sheet parser reads it: comments are gaps, and a name runs
    // over ASCII letters, digits, '_', '-' and any non-ASCII character.
    static const QRegularExpression comment(QStringLiteral(R"(/\*.*?(\*/|\z))"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression propertySetting(
        QStringLiteral(R"(qproperty-(?:[\w-]|[^\x00-\x7F])*\s*:)"),
        QRegularExpression::CaseInsensitiveOption);
    FUZZ_CHECK(!QString(sheet).replace(comment, QStringLiteral(" ")).contains(propertySetting));

    // Every url left is either empty or the absolute path of a file inside the skin folder.
    static const QRegularExpression anyUrl(QStringLiteral(R"(url\s*\()"),
                                           QRegularExpression::CaseInsensitiveOption);
    for (auto it = anyUrl.globalMatch(sheet); it.hasNext();) {
        const auto match = it.next();
        const QStringView rest = QStringView(sheet).mid(match.capturedStart());
        FUZZ_CHECK(rest.startsWith(QLatin1StringView("url(\"")));
        const qsizetype close = rest.indexOf(QLatin1StringView("\")"));
        FUZZ_CHECK(close >= 0);
        const QString path = rest.mid(5, close - 5).toString();
        if (path.isEmpty())
            continue;
        FUZZ_CHECK(path.startsWith(skin + u'/'));
        FUZZ_CHECK(QFileInfo(path).canonicalFilePath() == path);
        FUZZ_CHECK(QFileInfo(path).isFile());
    }
    return 0;
}

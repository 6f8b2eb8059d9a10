// The console's failure log export, on the window's FailureLogExport.
#include "CliLogExport.h"

#include "FailureLogExport.h"

#include <QDateTime>
#include <QFile>
#include <type_traits>

namespace qvx::cli {

namespace {

// Path text between the two worlds as Qt names files: the local 8-bit encoding on POSIX,
// UTF-16 on Windows.
template <typename Char> QString toQString(const std::basic_string<Char>& text)
{
    if constexpr (std::is_same_v<Char, wchar_t>)
        return QString::fromStdWString(text);
    else
        return QFile::decodeName(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

QString toQString(const std::filesystem::path& path)
{
    return toQString(path.native());
}

template <typename Char = std::filesystem::path::value_type> std::filesystem::path toPath(const QString& text)
{
    if constexpr (std::is_same_v<Char, wchar_t>)
        return std::filesystem::path(text.toStdWString());
    else
        return std::filesystem::path(QFile::encodeName(text).toStdString());
}

} // namespace

CliLogExportResult ExportFailureLog(const std::filesystem::path& folder,
                                    const std::filesystem::path& folderText, int failureCount,
                                    const std::vector<std::filesystem::path>& failures)
{
    // The paths as they are on disk: a name that is not valid text is kept, not replaced.
    QList<QByteArray> lines;
    lines.reserve(static_cast<qsizetype>(failures.size()));
    for (const std::filesystem::path& failure : failures)
        lines.append(FailureLogExport::pathLine(failure));
    const FailureLogExport::Result written =
        FailureLogExport::writeEncoded(toQString(folder), FailureLogExport::pathLine(folderText),
                                       failureCount, lines, QDateTime::currentDateTime());
    return {written.ok, toPath(written.path)};
}

} // namespace qvx::cli

// The console's failure log export, on the window's FailureLogExport.
#include "validator/cli/CliLogExport.h"

#include "validator/settings/FailureLogExport.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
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

// Replaces file by data in one step: a failure leaves no partial file and an earlier one untouched.
CliLogExportResult saveAtomically(const QString& file, const QByteArray& data)
{
    CliLogExportResult result{false, toPath(file), {}};
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size()) {
        result.error = out.errorString().toStdString();
        out.cancelWriting();
        return result;
    }
    result.ok = out.commit();
    if (!result.ok)
        result.error = out.errorString().toStdString();
    return result;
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
    const QDateTime now = QDateTime::currentDateTime();
    return saveAtomically(
        FailureLogExport::filePath(toQString(folder), now),
        FailureLogExport::encodedContent(FailureLogExport::pathLine(folderText), failureCount, lines, now));
}

CliLogExportResult ExportCsvReport(const std::filesystem::path& file,
                                   const std::vector<report::ReportEntry>& entries)
{
    const std::string text = report::csvReport(entries);
    return saveAtomically(toQString(file), QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

} // namespace qvx::cli

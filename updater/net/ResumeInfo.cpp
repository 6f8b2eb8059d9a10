/*
 * Reads and writes the three-line resume record: a fixed header, "url=" with the percent-encoded
 * address, and "validator=". Reading rejects anything not of exactly that shape, or whose values
 * are not printable ASCII within the size limits. Writing goes through QSaveFile, so a
 * half-written record never replaces the old one.
 */
#include "updater/net/ResumeInfo.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>

namespace wrenlift {

namespace {

// The first line must equal this exactly, so a record with any other number after the name is
// rejected.
const QByteArray header = "wrenlift-resume 1";
const QByteArray urlKey = "url=";
const QByteArray validatorKey = "validator=";

// Allows space through tilde only. Tabs, line breaks and bytes above 0x7E fail, and an empty array
// passes.
bool isPrintableAscii(const QByteArray& bytes)
{
    for (const char c : bytes) {
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

} // namespace

bool isUsableValidator(const QByteArray& validator)
{
    return !validator.isEmpty() && validator.size() <= 256 && isPrintableAscii(validator);
}

std::optional<ResumeInfo> readResumeInfo(const QString& path)
{
    const QFileInfo info(path);
    // Checked before opening, so that neither a link nor a FIFO planted at the name is followed.
    if (info.isSymLink() || !info.isFile() || info.size() > maxResumeInfoBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte more than the limit is read, so a file that grew after the size check is still
    // caught.
    const QByteArray bytes = file.read(maxResumeInfoBytes + 1);
    if (bytes.size() > maxResumeInfoBytes)
        return std::nullopt;
    QList<QByteArray> lines = bytes.split('\n');
    // A final newline leaves one empty piece, which is dropped; any other blank line makes the
    // count wrong. Example: "h\nurl=a\nvalidator=b\n" splits into four pieces, leaving three after
    // the drop.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() != 3 || lines[0] != header || !lines[1].startsWith(urlKey) ||
        !lines[2].startsWith(validatorKey))
        return std::nullopt;
    const QByteArray url = lines[1].mid(urlKey.size());
    const QByteArray validator = lines[2].mid(validatorKey.size());
    if (url.isEmpty() || url.size() > maxResumeUrlBytes || !isPrintableAscii(url) ||
        !isUsableValidator(validator))
        return std::nullopt;
    // fromLatin1 is exact here, since url was checked to be printable ASCII.
    return ResumeInfo{QString::fromLatin1(url), validator};
}

QString resumeUrlKey(const QString& url)
{
    // Encodes every byte except unreserved characters, the listed reserved ones and '%', so
    // existing escapes stay as they are. A space becomes %20, and non-ASCII text is encoded byte
    // by byte from UTF-8.
    return QString::fromLatin1(url.toUtf8().toPercentEncoding(":/?#[]@!$&'()*+,;=%~"));
}

bool writeResumeInfo(const QString& path, const ResumeInfo& info)
{
    const QByteArray url = resumeUrlKey(info.url).toLatin1();
    // Limits are checked on the encoded form, the same form readResumeInfo() checks, so a record
    // written here can be read back. A validator with a line break fails isUsableValidator(), so
    // it cannot add lines.
    if (url.size() > maxResumeUrlBytes || !isUsableValidator(info.validator))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(header + '\n' + urlKey + url + '\n' + validatorKey + info.validator + '\n');
    // commit() replaces the file only if every write succeeded.
    return file.commit();
}

} // namespace wrenlift

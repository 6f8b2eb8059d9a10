// What is kept beside a partial download so that the next run can ask for the rest: the address it came
// from and the version of the file it holds (its ETag or Last-Modified date).
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace wrenlift {

struct ResumeInfo
{
    QString url;
    QByteArray validator;
};

// The file lies in a folder that others may write to, so it is outside input: anything but a small
// regular file of exactly the expected form, with a printable validator, gives nullopt.
std::optional<ResumeInfo> readResumeInfo(const QString& path);
// Replaces the file; false when it could not be written.
bool writeResumeInfo(const QString& path, const ResumeInfo& info);

// The address as kept in the file (percent-encoded, plain ASCII); compare addresses in this form.
QString resumeUrlKey(const QString& url);

// The validator as sent back in If-Range: 1 to 256 printable ASCII characters.
bool isUsableValidator(const QByteArray& validator);

inline constexpr qint64 maxResumeInfoBytes = 4096;
// Longest address kept, in its kept form (blanks, quotes and other unsafe bytes escaped).
inline constexpr qsizetype maxResumeUrlBytes = 2048;

} // namespace wrenlift

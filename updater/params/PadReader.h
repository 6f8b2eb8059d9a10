// Reads the few facts the updater needs from a PAD file (Portable Application Description, XML).
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace wrenlift {

struct PadInfo
{
    QString programName, programVersion; // trimmed
    std::optional<QDate> releaseDate;    // nullopt when missing or not a date
    QString setupFileName;               // Filename_Versioned, else the download URL's last path segment
    QString fileSizeK;                   // "" when missing
    QString infoUrl;                     // "" when missing
    QString downloadUrl;                 // Primary_Download_URL, trimmed
    // Secondary_Download_URL, then Additional_Download_URL_1 to _4: the non-empty ones, trimmed, each
    // once and none equal to the primary address.
    QStringList mirrorUrls;
};

// Either the facts or a message for the error page that says what is wrong with the file.
struct PadReadResult
{
    std::optional<PadInfo> info;
    QString error;
};

// Hand-made PAD files are taken as they are found: values are trimmed, a stray '&' is a literal one, the
// declared encoding is honoured, and only the program version and the primary download URL are required.
// The setup file name must be a plain file name. External entities are never read and entity expansion
// is bounded.
PadReadResult readPad(const QByteArray& bytes);
PadReadResult readPadFile(const QString& path);

// Larger input is refused: PAD files are a few kilobytes.
inline constexpr qsizetype maxPadFileBytes = 4 * 1024 * 1024;

} // namespace wrenlift

// The words the updater shows for transfers: what failed, where, and why, with every piece of network
// text made safe to show.
#pragma once

#include "updater/net/HttpClient.h"
#include "updater/net/InstallerDownload.h"

#include <QLocale>
#include <QString>
#include <optional>

namespace wrenlift {

// Control characters, including those that change the direction of text (U+202E and its kin), are
// shown as visible escapes such as "<U+202E>", so that text from the network cannot reorder, hide or
// break the window's own text around it.
QString neutralisedText(const QString& text);

// An address as shown: as written, but never with a user name or password, and neutralised.
QString displayAddress(const QString& url);

// The server of an address, as "host" or "host:port".
QString serverOf(const QString& url);

// An address from the update information, relative ones ("/files/setup.exe", "setup.exe" after a
// folder, "../x.exe") taken against the address of the update information itself. Addresses without a
// scheme whose first part looks like a host name ("www.example.org/x.exe") stay as they are: the
// client takes them as http.
QString resolveDownloadAddress(const QString& address, const QString& padAddress);

// What went wrong in one transfer, in one sentence.
QString transferFailureText(const TransferResult& result, const QString& folder = {});

// The error page's text when the update information could not be fetched.
QString updateInformationFailureText(const TransferResult& result);

// The error page's text when the installer could not be brought into the store folder.
QString downloadFailureText(const DownloadResult& result);

// The error page's message for how the PAD file's transfer ended: a cancelled transfer says only that;
// "" when it succeeded.
QString checkErrorText(const TransferResult& result);
// The error page's message for how the download ended; `refusal` is what the signature check said when
// it refused the file. "" when it succeeded.
QString downloadErrorText(const DownloadResult& result, const QString& refusal = {});

// The download's progress line: received, of the total and the time left when they are known, and the
// rate in KB/s. `secondsLeft` is nullopt when the time left is unknown.
QString downloadProgressText(const HttpProgress& progress, std::optional<qint64> secondsLeft,
                             const QLocale& locale);

} // namespace wrenlift

/*
 * Turns transfer and download results into the English sentences shown to the user, and prepares
 * text from outside, such as addresses, system messages and server values, for display.
 * neutralisedText() replaces control and bidirectional formatting characters with visible <U+XXXX>
 * tags, and displayAddress() and serverOf() build on it. transferFailureText() covers one attempt.
 * The update-information, download and error-text functions wrap it, and downloadProgressText()
 * formats the running progress line.
 */
#include "updater/net/TransferText.h"

#include "common/base/WebAddress.h"
#include "updater/core/SizeText.h"

#include <QLocale>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <cstdint>
#include <limits>

namespace wrenlift {

namespace {

// Covers C0 controls, DEL and C1 controls, the Arabic letter mark, the left-to-right and
// right-to-left marks, and the bidirectional embedding, override and isolate characters, all of
// which can hide or reorder text without being seen.
bool isHiddenControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

QString sizeInMegabytes(qint64 bytes)
{
    return QLocale::system().toString(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1) +
           QStringLiteral(" MB");
}

} // namespace

QString neutralisedText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // Works on code points, so a surrogate pair stays one character. U+202E becomes "<U+202E>",
    // and U+0007 becomes "<U+0007>".
    for (const char32_t c : text.toUcs4()) {
        if (isHiddenControl(c))
            out += QStringLiteral("<U+%1>").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper();
        else
            out += QString::fromUcs4(&c, 1);
    }
    return out;
}

namespace {

// The system's reason for a failure, set inside a sentence of ours that ends it: Windows ends its
// messages with a full stop already.
QString systemReason(const QString& details)
{
    QString text = neutralisedText(details);
    // Every trailing full stop is removed, so "Access is denied.." becomes "Access is denied".
    while (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

} // namespace

QString displayAddress(const QString& url)
{
    // As written, only without "user:password@" before the host.
    static const QRegularExpression userInfo(QStringLiteral("^((?:[A-Za-z][A-Za-z0-9+.-]*:)?//)?[^/?#@]*@"));
    QString shown = url;
    shown.replace(userInfo, QStringLiteral("\\1"));
    return neutralisedText(shown);
}

QString serverOf(const QString& url)
{
    // Without a host, for example for an address that does not parse, the whole address is shown
    // instead, minus any user info.
    const QUrl parsed = qvx::webUrl(url);
    if (parsed.host().isEmpty())
        return displayAddress(url);
    const QString host = parsed.host(QUrl::FullyDecoded);
    // The port appears only when the address names one, as in "host:8080".
    return neutralisedText(parsed.port() >= 0 ? QStringLiteral("%1:%2").arg(host).arg(parsed.port()) : host);
}

QString resolveDownloadAddress(const QString& address, const QString& padAddress)
{
    if (qvx::hasScheme(address))
        return address;
    const QString firstPart = address.section(QLatin1Char('/'), 0, 0);
    const bool relative = address.startsWith(QLatin1Char('/')) || address.startsWith(QLatin1String("./")) ||
                          address.startsWith(QLatin1String("../")) ||
                          (!firstPart.contains(QLatin1Char('.')) && !firstPart.contains(QLatin1Char(':')) &&
                           firstPart != QLatin1String("localhost"));
    if (!relative)
        return address;
    const QUrl base = qvx::webUrl(padAddress);
    // Without a usable base, the address is returned unresolved.
    if (!base.isValid() || base.host().isEmpty())
        return address;
    return base.resolved(QUrl(address, QUrl::TolerantMode)).toString();
}

QString transferFailureText(const TransferResult& result, const QString& folder)
{
    using Status = TransferResult::Status;
    const QString server = serverOf(result.url);
    switch (result.status) {
    case Status::Done:
        return {};
    case Status::Aborted:
        return QStringLiteral("Update was aborted by user.");
    case Status::OutputFile:
        if (folder.isEmpty())
            return QStringLiteral("The file could not be written: %1.").arg(systemReason(result.details));
        return QStringLiteral("The file could not be written in the folder %1: %2.")
            .arg(neutralisedText(folder), systemReason(result.details));
    case Status::NoSpace: {
        // details holds two byte counts separated by a space, the size needed and then the space
        // free. A missing or non-numeric figure shows as 0.0 MB.
        const QStringList figures = result.details.split(QLatin1Char(' '));
        return QStringLiteral("There is not enough free space in the folder %1: the file needs %2, and %3 "
                              "are free.")
            .arg(neutralisedText(folder), sizeInMegabytes(figures.value(0).toLongLong()),
                 sizeInMegabytes(figures.value(1).toLongLong()));
    }
    case Status::Unreachable:
        return QStringLiteral("The server %1 is unreachable.").arg(server);
    case Status::Refused:
        return QStringLiteral("The server %1 refused the connection.").arg(server);
    case Status::HostNotFound:
        return QStringLiteral("The server %1 could not be found.").arg(server);
    case Status::NoAnswer:
        return QStringLiteral("The server %1 closed the connection without answering.").arg(server);
    case Status::UnsupportedAddress: {
        // details carries the scheme, shown cut to 64 characters. An empty, http or https scheme
        // gets the general sentence instead.
        const QString scheme = result.details.toLower();
        if (!scheme.isEmpty() && scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            return QStringLiteral(
                       "The address %1 cannot be fetched: its scheme \"%2:\" is not supported, only "
                       "http and https addresses are.")
                .arg(displayAddress(result.url), neutralisedText(scheme.left(64)));
        return QStringLiteral(
                   "The address %1 cannot be fetched: only http and https addresses are supported.")
            .arg(displayAddress(result.url));
    }
    case Status::Certificate:
        if (result.details.isEmpty())
            return QStringLiteral(
                       "The certificate of the server %1 could not be verified. The connection is not "
                       "secure.")
                .arg(server);
        return QStringLiteral(
                   "The certificate of the server %1 could not be verified: %2. The connection is not "
                   "secure.")
            .arg(server, systemReason(result.details.split(QLatin1Char('\n')).join(QStringLiteral("; "))));
    case Status::HttpStatus:
        return QStringLiteral("HTTP error %1 occurred.").arg(result.httpCode);
    case Status::RedirectRefused:
        return QStringLiteral("The server %1 answered with a redirect (HTTP %2) that was not followed: it "
                              "loops, goes on too long, or leads from https to plain http.")
            .arg(server)
            .arg(result.httpCode);
    case Status::ConnectionLost:
        return QStringLiteral("Connection to host was lost.");
    case Status::TimedOut:
        // details already holds the number of seconds as text.
        return QStringLiteral("The server %1 stopped responding (nothing arrived for %2 seconds).")
            .arg(server, result.details);
    case Status::DeadlineExceeded:
        return QStringLiteral(
                   "The server %1 sent too slowly: the transfer was not complete within %2 seconds.")
            .arg(server, result.details);
    case Status::Stalled: {
        // details holds the rate in bytes per second and the number of seconds, separated by a
        // space. The rate is shown in KB/s to three significant digits, so 51200 becomes 50.
        const QStringList figures = result.details.split(QLatin1Char(' '));
        return QStringLiteral("The server %1 sent too slowly: less than %2 KB/s over %3 seconds, so the "
                              "transfer was stopped.")
            .arg(server, QLocale::system().toString(figures.value(0).toDouble() / 1024.0, 'g', 3),
                 figures.value(1));
    }
    case Status::TooLarge:
        return QStringLiteral("The file from %1 is far larger than expected, so the transfer was stopped.")
            .arg(server);
    case Status::Encoding:
        return QStringLiteral("The server %1 sent the file encoded as \"%2\" instead of as it is, so it was "
                              "not accepted.")
            .arg(server, neutralisedText(result.details));
    case Status::WebPage:
        return QStringLiteral("The server %1 sent a web page instead of the installer.").arg(server);
    }
    // Reached only for a value outside the enum.
    return {};
}

QString updateInformationFailureText(const TransferResult& result)
{
    if (result.status == TransferResult::Status::TooLarge)
        return QStringLiteral("The update information file is too large to be a PAD file.");
    // An output failure here concerns the temporary file, so its own sentence replaces the folder
    // sentence of transferFailureText().
    const QString reason = result.status == TransferResult::Status::OutputFile
                               ? QStringLiteral("The temporary file for it could not be written: %1.")
                                     .arg(systemReason(result.details))
                               : transferFailureText(result);
    return reason + QStringLiteral("\n\nThe update information could not be fetched from %1.")
                        .arg(displayAddress(qvx::withAssumedScheme(result.url)));
}

QString downloadFailureText(const DownloadResult& result)
{
    using Status = DownloadResult::Status;
    // An empty folder is shown as ".". The raw folder is what is passed on to
    // transferFailureText() below, which neutralises it itself and leaves it out of its sentence
    // when it is empty.
    const QString folder = neutralisedText(result.folder.isEmpty() ? QStringLiteral(".") : result.folder);
    switch (result.status) {
    case Status::Done:
        return {};
    case Status::Aborted:
        return QStringLiteral("Update was aborted by user.");
    case Status::StoreFolder:
        return QStringLiteral("The installer cannot be stored in the folder %1: %2.")
            .arg(folder, systemReason(result.details));
    case Status::Busy:
        return QStringLiteral("Another download of this installer into the folder %1 is running. Wait "
                              "until it has ended, then start the update again.")
            .arg(folder);
    case Status::Rejected:
        return QStringLiteral("The downloaded installer was refused and deleted: %1")
            .arg(neutralisedText(result.details));
    case Status::Rename:
        return QStringLiteral("The download could not be saved under its name in the folder %1: %2. The "
                              "downloaded data was left in %3.")
            .arg(folder, systemReason(result.details), neutralisedText(result.file));
    case Status::Transfer:
        break;
    }
    if (result.attempts.isEmpty())
        return QStringLiteral("The installer could not be downloaded: it has no address.");
    // The primary address's failure heads the message: a mirror's 404 says less about what went wrong.
    const TransferResult& first = result.attempts.first();
    QString text = transferFailureText(first, result.folder);
    // One attempt gives its failure and its address. Several attempts list each one under its
    // address, so the first is repeated after heading the message.
    if (result.attempts.size() == 1)
        return text + QStringLiteral("\n\nThe installer could not be downloaded from %1.")
                          .arg(displayAddress(first.url));
    text += QStringLiteral("\n\nThe installer could not be downloaded from any of its addresses:");
    for (const TransferResult& attempt : result.attempts)
        text += QStringLiteral("\n%1: %2")
                    .arg(displayAddress(attempt.url), transferFailureText(attempt, result.folder));
    return text;
}

QString checkErrorText(const TransferResult& result)
{
    if (result.ok())
        return {};
    // An abort gets only its own sentence, without the note about where the update information
    // came from.
    if (result.status == TransferResult::Status::Aborted)
        return transferFailureText(result);
    return updateInformationFailureText(result);
}

QString downloadErrorText(const DownloadResult& result, const QString& refusal)
{
    using Status = DownloadResult::Status;
    switch (result.status) {
    case Status::Done:
        return {};
    case Status::Aborted:
        return QStringLiteral("Update was aborted by user.");
    case Status::Rejected:
        // A refusal text from the caller, if there is one, replaces the generic Rejected sentence.
        if (!refusal.isEmpty())
            return refusal;
        break;
    default:
        break;
    }
    return downloadFailureText(result);
}

QString downloadProgressText(const HttpProgress& progress, std::optional<qint64> secondsLeft,
                             const QLocale& locale)
{
    const auto sizeText = [&locale](qint64 size) {
        return QString::fromStdString(
            BytesToSizeStr(size, locale.groupSeparator().toStdString(), locale.decimalPoint().toStdString()));
    };
    // The rate is printed without group separators and with two decimals, for example "1234.50"
    // where the decimal point is a dot.
    QLocale rateLocale = locale;
    rateLocale.setNumberOptions(QLocale::OmitGroupSeparator);
    const QString rate = rateLocale.toString(static_cast<double>(progress.transferRate), 'f', 2);
    const QString received = sizeText(progress.bytesRead);
    // Without an announced length there is neither a total nor a time left to tell.
    if (progress.dataSize <= 0)
        return QStringLiteral("%1 received at %2KB/s").arg(received, rate);
    const QString total = sizeText(progress.dataSize);
    if (!secondsLeft)
        return QStringLiteral("%1 of %2 at %3KB/s (time left unknown)").arg(received, total, rate);
    // Clamped into the int32 range, with negatives raised to 0, because the count is passed on as
    // a 32-bit integer.
    const auto seconds = static_cast<std::int32_t>(
        std::clamp<qint64>(*secondsLeft, 0, std::numeric_limits<std::int32_t>::max()));
    return QStringLiteral("%1 of %2 at %3KB/s (%4 remaining)")
        .arg(received, total, rate, QString::fromStdString(SecsToTimeStr(seconds)));
}

} // namespace wrenlift

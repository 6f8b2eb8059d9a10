// The one rule for addresses that users and PAD files write: "http://" is assumed when no scheme is
// given, and only http and https addresses with a host are fetched or handed to the desktop.
#pragma once

#include <QString>
#include <QUrl>

namespace qvx {

// Whether the text starts with a scheme ("https://", "HTTP://", "ftp://"). A "://" later in the text
// ("host/go?to=http://x") is no scheme.
bool hasScheme(const QString& text);

// The text as written when it starts with a scheme; otherwise "http://" before it.
QString withAssumedScheme(const QString& text);

// The address of withAssumedScheme(text), parsed.
QUrl webUrl(const QString& text, QUrl::ParsingMode mode = QUrl::TolerantMode);

// A valid http or https address (in any case) with a host.
bool isWebAddress(const QUrl& url);

} // namespace qvx

// The one rule for the addresses that the updater fetches, applied alike when the update information is
// read and when a transfer starts: http or https, with a host.
#pragma once

#include <QString>

namespace wrenlift {

// The scheme that the address is written with, in lower case, or "http" when it has none
// ("example.org/x.exe", "localhost:8080/x.exe"). "javascript:alert(1)" and "data:,x" have one although
// no "//" follows it.
QString writtenScheme(const QString& address);

// Whether the updater fetches the address: an http or https address with a host.
bool isFetchableAddress(const QString& address);

} // namespace wrenlift

// The PE version reader on any file the updater is pointed at with -FILE:, read from disk as the updater
// reads it, and from memory.
#include "tests/fuzz/FuzzSupport.h"
#include "updater/core/PeVersionReader.h"

#include <QStringDecoder>
#include <span>
#include <string>

using wrenlift::readPeFileVersion;
using wrenlift::readPeFileVersionFromBytes;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = qvx::fuzz::bytesOf(data, size);
    const QString file = qvx::fuzz::scratchFolder() + QStringLiteral("/program.exe");
    qvx::fuzz::writeFile(file, bytes);

    const std::string version = readPeFileVersion(file.toStdString());
    FUZZ_CHECK(readPeFileVersionFromBytes(std::span(data, size)) == version);

    FUZZ_CHECK(version.find('\0') == std::string::npos);
    // At most the whole 64 KiB resource as UTF-16, three UTF-8 bytes for each of its units.
    FUZZ_CHECK(version.size() <= 3 * 32 * 1024);
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString decoded =
        utf8.decode(QByteArrayView(version.data(), static_cast<qsizetype>(version.size())));
    FUZZ_CHECK(!utf8.hasError());
    FUZZ_CHECK(decoded.toStdString() == version);
    return 0;
}

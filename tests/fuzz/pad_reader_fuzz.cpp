// The PAD reader on whatever bytes a server sends, as the updater reads its downloaded PAD file.
#include "tests/fuzz/FuzzSupport.h"
#include "updater/core/FileNameCheck.h"
#include "updater/params/PadReader.h"

#include <filesystem>

using namespace wrenlift; // the updater's parameters and PAD reading

namespace {

bool holdsNul(const QString& text)
{
    return text.contains(QChar(u'\0'));
}

bool isTrimmed(const QString& text)
{
    return text == text.trimmed();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The updater reads the PAD file it downloaded; the reader takes bytes from memory the same way.
    const QByteArray bytes = qvx::fuzz::bytesOf(data, size);
    const QString file = qvx::fuzz::scratchFolder() + QStringLiteral("/pad.xml");
    qvx::fuzz::writeFile(file, bytes);
    const PadReadResult result = readPadFile(file);
    const PadReadResult fromMemory = readPad(bytes);
    FUZZ_CHECK(result.error == fromMemory.error);
    FUZZ_CHECK(result.info.has_value() == fromMemory.info.has_value());
    // Either the facts or a message, never both and never neither.
    FUZZ_CHECK(result.info.has_value() == result.error.isEmpty());
    if (!result.info)
        return 0;
    FUZZ_CHECK(result.info->programVersion == fromMemory.info->programVersion);
    FUZZ_CHECK(result.info->setupFileName == fromMemory.info->setupFileName);

    const PadInfo& pad = *result.info;
    FUZZ_CHECK(!pad.programVersion.isEmpty() && !pad.downloadUrl.isEmpty());
    for (const QString* value : {&pad.programName, &pad.programVersion, &pad.fileSizeK, &pad.infoUrl,
                                 &pad.downloadUrl, &pad.setupFileName}) {
        FUZZ_CHECK(!holdsNul(*value));
    }
    for (const QString* value : {&pad.programName, &pad.programVersion, &pad.downloadUrl})
        FUZZ_CHECK(isTrimmed(*value));
    FUZZ_CHECK(!pad.releaseDate || pad.releaseDate->isValid());

    // The installer is stored under this name in the store folder: it must stay a plain name there.
    const std::string name = pad.setupFileName.toStdString();
    FUZZ_CHECK(isPlainFileName(name));
    const std::filesystem::path stored = std::filesystem::path("store") / std::filesystem::path(name);
    FUZZ_CHECK(stored.parent_path() == "store");
    FUZZ_CHECK(stored.filename().string() == name);
    return 0;
}

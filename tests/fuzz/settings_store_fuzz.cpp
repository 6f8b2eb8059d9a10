// The validator's settings file, any bytes, loaded as the program loads it at start. A file it takes
// must survive being saved and loaded again; a file it refuses is kept aside, byte for byte.
#include "tests/fuzz/FuzzSupport.h"
#include "validator/settings/SettingsStore.h"

#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = qvx::fuzz::bytesOf(data, size);
    const QString file = qvx::fuzz::scratchFolder() + QStringLiteral("/qvx.xml");
    const QString aside = qvx::SettingsStore::damagedFilePath(file);
    QFile::remove(aside);
    qvx::fuzz::writeFile(file, bytes);

    qvx::SettingsStore store(file);
    const qvx::SettingsStore::LoadResult result = store.load();
    FUZZ_CHECK(result != qvx::SettingsStore::LoadResult::Missing);
    if (result == qvx::SettingsStore::LoadResult::Damaged) {
        FUZZ_CHECK(!QFile::exists(file));
        FUZZ_CHECK(qvx::fuzz::readFile(aside) == bytes);
        return 0;
    }

    // What was read is written back; from then on saving and loading change nothing.
    FUZZ_CHECK(store.save());
    const QByteArray saved = qvx::fuzz::readFile(file);
    qvx::SettingsStore again(file);
    FUZZ_CHECK(again.load() == qvx::SettingsStore::LoadResult::Loaded);
    FUZZ_CHECK(again.save());
    FUZZ_CHECK(qvx::fuzz::readFile(file) == saved);
    return 0;
}

// The resume data kept beside a partial download (name.wl!.resume): a file in the store folder, where
// others may write, read as the next run reads it.
#include "tests/fuzz/FuzzSupport.h"
#include "updater/net/ResumeInfo.h"

using namespace wrenlift; // the resume data of a download

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString file = qvx::fuzz::scratchFolder() + QStringLiteral("/setup.exe.wl!.resume");
    qvx::fuzz::writeFile(file, qvx::fuzz::bytesOf(data, size));

    const std::optional<ResumeInfo> read = readResumeInfo(file);
    if (size > static_cast<std::size_t>(maxResumeInfoBytes))
        FUZZ_CHECK(!read);
    if (!read)
        return 0;
    // What is accepted can be sent back to a server as it is: a printable address and validator.
    FUZZ_CHECK(!read->url.isEmpty());
    for (const QChar c : read->url)
        FUZZ_CHECK(c.unicode() >= 0x20 && c.unicode() <= 0x7E);
    FUZZ_CHECK(isUsableValidator(read->validator));

    // Written again and read back, it keeps the validator and the address in its kept form.
    // An address whose kept form (blanks and quotes escaped) passes the limit is not kept: the download
    // then goes on without resume data.
    const QString again = qvx::fuzz::scratchFolder() + QStringLiteral("/again.wl!.resume");
    if (!writeResumeInfo(again, *read)) {
        FUZZ_CHECK(resumeUrlKey(read->url).toLatin1().size() > maxResumeUrlBytes);
        return 0;
    }
    const std::optional<ResumeInfo> back = readResumeInfo(again);
    FUZZ_CHECK(back && back->validator == read->validator && back->url == resumeUrlKey(read->url));
    return 0;
}

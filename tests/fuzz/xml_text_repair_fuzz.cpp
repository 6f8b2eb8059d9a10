// The XML text repair on any bytes: the decoding of a PAD file's encoding and the escaping of stray '&'.
#include "tests/fuzz/FuzzSupport.h"
#include "updater/params/XmlTextRepair.h"

using namespace wrenlift; // the updater's parameters and PAD reading

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QString unknownEncoding;
    const auto text = XmlTextRepair::decode(qvx::fuzz::bytesOf(data, size), unknownEncoding);
    if (!text) {
        FUZZ_CHECK(!unknownEncoding.isEmpty());
        return 0;
    }
    int references = 0;
    const QString repaired = XmlTextRepair::escapeBareAmpersands(*text, references);
    FUZZ_CHECK(references >= 0);
    FUZZ_CHECK(repaired.size() >= text->size());

    // After the repair every '&' starts a reference the parser knows, so a second repair finds nothing.
    int referencesAgain = 0;
    FUZZ_CHECK(XmlTextRepair::escapeBareAmpersands(repaired, referencesAgain) == repaired);
    FUZZ_CHECK(referencesAgain == references);
    return 0;
}

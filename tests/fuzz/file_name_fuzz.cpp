// The file-name check on any bytes: a name it accepts stays a plain name inside the folder it joins.
#include "tests/fuzz/FuzzSupport.h"
#include "updater/core/FileNameCheck.h"

#include <filesystem>
#include <string_view>

using wrenlift::isPlainFileName;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    if (!isPlainFileName(name))
        return 0;
    FUZZ_CHECK(!name.empty() && name.size() <= 255);
    FUZZ_CHECK(name != "." && name != "..");
    FUZZ_CHECK(name.find_first_of("/\\:") == std::string_view::npos);
    for (const char c : name)
        FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20);

    const std::filesystem::path folder("store");
    const std::filesystem::path joined = folder / std::filesystem::path(name);
    FUZZ_CHECK(joined.parent_path() == folder);
    FUZZ_CHECK(joined.filename().string() == name);
    FUZZ_CHECK(joined.lexically_normal().parent_path() == folder);
    return 0;
}

/*
 * Creates a folder named qvx-test-N, with random N, in the system's temporary folder and removes
 * it with its contents on destruction. create_directory returns false for a name that already
 * exists, so a folder of another test is skipped, never shared.
 */
#include "tests/support/ScratchFolder.h"

#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace qvx::test {

ScratchFolder::ScratchFolder()
{
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate = base / ("qvx-test-" + std::to_string(random()));
        if (std::filesystem::create_directory(candidate)) {
            m_path = candidate;
            return;
        }
    }
    // Reached only after 100 names in a row were taken; other creation errors throw from
    // create_directory itself.
    throw std::runtime_error("no scratch folder could be created in " + base.string());
}

ScratchFolder::~ScratchFolder()
{
    std::error_code error; // a test that failed may leave files the system still holds
    // The error_code overload keeps the destructor from throwing when files cannot be removed.
    std::filesystem::remove_all(m_path, error);
}

} // namespace qvx::test

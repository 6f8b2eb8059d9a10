// A publisher's key pair made afresh for one test, signing data as minisign does, so that tests can also
// make the signatures the tool never writes (a forged key id, the legacy kind, a changed comment).
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace wrenlift::test {

class TestSigner
{
public:
    TestSigner();

    // The base64 line of the ".pub" file.
    std::string publicKeyLine() const;
    // A ".minisig" file for `data` with this trusted comment.
    std::string sign(std::string_view data, std::string_view trustedComment) const;
    // The same, signing the whole data instead of its hash (minisign -l).
    std::string signLegacy(std::string_view data, std::string_view trustedComment) const;
    // Another key pair that claims this one's key id.
    void takeKeyIdOf(const TestSigner& other) { m_keyId = other.m_keyId; }

private:
    std::string signatureFile(std::string_view algorithm, std::string_view signedData,
                              std::string_view trustedComment) const;

    std::array<unsigned char, 8> m_keyId{};
    std::array<unsigned char, 32> m_publicKey{};
    std::array<unsigned char, 64> m_secretKey{};
};

// Standard base64 with padding.
std::string toBase64(std::string_view bytes);

} // namespace wrenlift::test

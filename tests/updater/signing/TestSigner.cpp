/*
 * Makes a fresh Ed25519 key pair under a random eight-byte key id and writes minisign-style text
 * from it. The public key line is base64 text. Each signature file has four lines, and its second
 * line holds the algorithm, the key id and a signature over either the data or its BLAKE2b-512
 * hash. Its fourth line signs that signature together with the trusted comment. sign and
 * signLegacy differ only in what they pass to signatureFile, which does all of the signing.
 */
#include "tests/updater/signing/TestSigner.h"

#include <sodium.h>
#include <stdexcept>

namespace wrenlift::test {

namespace {

std::string_view bytesOf(const unsigned char* data, std::size_t size)
{
    // Views unsigned bytes as chars without copying, so they can be appended to a std::string.
    return {reinterpret_cast<const char*>(data), size};
}

} // namespace

std::string toBase64(std::string_view bytes)
{
    // The reported length counts a terminating NUL; for the 42-byte public key it is 57, that is
    // 56 characters plus the NUL.
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1); // the terminating NUL
    return text;
}

TestSigner::TestSigner()
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot start");
    randombytes_buf(m_keyId.data(), m_keyId.size());
    crypto_sign_keypair(m_publicKey.data(), m_secretKey.data());
}

std::string TestSigner::publicKeyLine() const
{
    // "Ed", the 8-byte key id and the 32-byte key make 42 bytes, so the base64 line has no
    // padding.
    std::string raw = "Ed";
    raw += bytesOf(m_keyId.data(), m_keyId.size());
    raw += bytesOf(m_publicKey.data(), m_publicKey.size());
    return toBase64(raw);
}

std::string TestSigner::sign(std::string_view data, std::string_view trustedComment) const
{
    std::array<unsigned char, 64> hash{};
    // An unkeyed 64-byte generic hash, which is BLAKE2b-512 in libsodium; the "ED" algorithm marks
    // that the hash is signed rather than the data.
    crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(data.data()),
                       data.size(), nullptr, 0);
    return signatureFile("ED", bytesOf(hash.data(), hash.size()), trustedComment);
}

std::string TestSigner::signLegacy(std::string_view data, std::string_view trustedComment) const
{
    return signatureFile("Ed", data, trustedComment);
}

std::string TestSigner::signatureFile(std::string_view algorithm, std::string_view signedData,
                                      std::string_view trustedComment) const
{
    std::array<unsigned char, 64> signature{};
    crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(signedData.data()),
                         signedData.size(), m_secretKey.data());
    // The global signature covers the 64-byte signature followed by the trusted comment exactly as
    // written, so changing either one breaks the fourth line.
    std::string global(bytesOf(signature.data(), signature.size()));
    global += trustedComment;
    std::array<unsigned char, 64> globalSignature{};
    crypto_sign_detached(globalSignature.data(), nullptr,
                         reinterpret_cast<const unsigned char*>(global.data()), global.size(),
                         m_secretKey.data());

    std::string raw(algorithm);
    raw += bytesOf(m_keyId.data(), m_keyId.size());
    // 2 + 8 + 64 = 74 bytes, which encode to 100 base64 characters ending in one padding sign.
    raw += bytesOf(signature.data(), signature.size());
    return "untrusted comment: signature from a test key\n" + toBase64(raw) +
           "\ntrusted comment: " + std::string(trustedComment) + "\n" +
           toBase64(bytesOf(globalSignature.data(), globalSignature.size())) + "\n";
}

} // namespace wrenlift::test

/*
 * Parses minisign public keys and signature files, and checks a signature against a file's
 * BLAKE2b-512 hash, with libsodium doing the base64, the hashing and Ed25519. Keys and signatures
 * are decoded into fixed-size byte arrays whose first two bytes name the algorithm, and the rest
 * is copied out at fixed offsets. FileHasher is fed the installer block by block, and its finished
 * hash goes to checkSignature(). checkSignature() parses the signature file, then checks the key
 * id, the file signature, the global signature over the trusted comment, and that comment's
 * version and file fields, stopping at the first failure.
 */
#include "updater/signing/MinisignVerifier.h"

#include "updater/core/VersionCompare.h"

#include <algorithm>
#include <cstring>
#include <sodium.h>

namespace wrenlift {

namespace {

// Both prefixes include the trailing blank, so "trusted comment:" without the blank does not
// match.
constexpr std::string_view untrustedPrefix = "untrusted comment: ";
constexpr std::string_view trustedPrefix = "trusted comment: ";

bool sodiumReady()
{
    // Safe to call from any thread and any number of times.
    return sodium_init() >= 0;
}

// Standard base64 with padding and nothing else in it, decoding to exactly `N` bytes.
template <std::size_t N> std::optional<std::array<unsigned char, N>> decodeExactly(std::string_view text)
{
    // An empty line is refused here, before libsodium is asked to decode nothing.
    if (!sodiumReady() || text.empty())
        return std::nullopt;
    std::array<unsigned char, N> bytes{};
    std::size_t length = 0;
    const char* end = nullptr;
    // The ignore set is null, so blanks inside the text fail. A longer payload overflows the
    // N-byte buffer and fails, a shorter one fails the length test, and trailing characters fail
    // the end test.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        length != N || end != text.data() + text.size())
        return std::nullopt;
    return bytes;
}

// Splits off the next line; false when nothing is left. A CR before the LF belongs to the line end.
bool nextLine(std::string_view& rest, std::string_view& line)
{
    // A trailing LF leaves rest empty, so "a\nb\n" yields two lines, not three.
    if (rest.empty())
        return false;
    const std::size_t lf = rest.find('\n');
    line = rest.substr(0, lf);
    // Without an LF the whole remainder becomes the last line and rest becomes empty.
    rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return true;
}

std::string_view trimBlanks(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    // " key\r\n" becomes "key"; an all-blank text becomes empty, which decodeExactly() then
    // refuses.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace

std::optional<MinisignPublicKey> parsePublicKey(std::string_view text)
{
    // 42 bytes: 2 algorithm bytes, an 8-byte key id at offset 2 and a 32-byte Ed25519 key at
    // offset 10.
    const auto bytes = decodeExactly<42>(trimBlanks(text));
    if (!bytes || (*bytes)[0] != 'E' || (*bytes)[1] != 'd')
        return std::nullopt;
    MinisignPublicKey key;
    std::memcpy(key.keyId.data(), bytes->data() + 2, key.keyId.size());
    std::memcpy(key.key.data(), bytes->data() + 10, key.key.size());
    return key;
}

std::optional<MinisignSignature> parseSignature(std::string_view file)
{
    // The size check comes first, so an oversized answer is never split into lines.
    if (file.size() > maxSignatureFileBytes)
        return std::nullopt;
    std::string_view rest = file;
    std::string_view lines[4];
    for (std::string_view& line : lines) {
        if (!nextLine(rest, line))
            return std::nullopt;
    }
    // Exactly four lines: a file ending "...\n\n" leaves "\n" in rest and is refused.
    if (!rest.empty() || !lines[0].starts_with(untrustedPrefix) || !lines[2].starts_with(trustedPrefix))
        return std::nullopt;
    const std::string_view comment = lines[2].substr(trustedPrefix.size());
    // A NUL would let the comment shown differ from the comment signed.
    if (comment.find('\0') != std::string_view::npos)
        return std::nullopt;

    const auto signatureBytes = decodeExactly<74>(lines[1]);
    const auto globalBytes = decodeExactly<64>(lines[3]);
    // 74 bytes: 2 algorithm bytes, an 8-byte key id at offset 2 and a 64-byte signature at offset
    // 10. Only "ED" (hashed) passes here, while "Ed" is left to isLegacySignature().
    if (!signatureBytes || !globalBytes || (*signatureBytes)[0] != 'E' || (*signatureBytes)[1] != 'D')
        return std::nullopt;

    MinisignSignature signature;
    std::memcpy(signature.keyId.data(), signatureBytes->data() + 2, signature.keyId.size());
    std::memcpy(signature.signature.data(), signatureBytes->data() + 10, signature.signature.size());
    signature.trustedComment = std::string(comment);
    signature.globalSignature = *globalBytes;
    return signature;
}

bool isLegacySignature(std::string_view file)
{
    if (file.size() > maxSignatureFileBytes)
        return false;
    std::string_view rest = file;
    std::string_view line;
    // Only the first two lines are looked at: the untrusted comment and the signature line.
    if (!nextLine(rest, line) || !line.starts_with(untrustedPrefix) || !nextLine(rest, line))
        return false;
    const auto bytes = decodeExactly<74>(line);
    return bytes && (*bytes)[0] == 'E' && (*bytes)[1] == 'd';
}

namespace {

std::vector<std::string_view> trustedFields(std::string_view trustedComment, std::string_view field)
{
    std::vector<std::string_view> values;
    std::size_t pos = 0;
    while (pos < trustedComment.size()) {
        // find_first_of returns npos at the last token, and min() turns that into the comment's
        // end.
        const std::size_t end = std::min(trustedComment.find_first_of(" \t", pos), trustedComment.size());
        const std::string_view token = trustedComment.substr(pos, end - pos);
        // The prefix must start the token, so "version:2.1" gives "2.1" while "myversion:2.1"
        // gives nothing. Adjacent separators give empty tokens, which match no field.
        if (token.starts_with(field))
            values.push_back(token.substr(field.size()));
        // After the last token pos is size()+1, which ends the loop.
        pos = end + 1;
    }
    return values;
}

} // namespace

std::vector<std::string_view> trustedVersions(std::string_view trustedComment)
{
    return trustedFields(trustedComment, "version:");
}

std::vector<std::string_view> trustedFileNames(std::string_view trustedComment)
{
    return trustedFields(trustedComment, "file:");
}

struct FileHasher::State
{
    crypto_generichash_state hash{};
    bool ready = false;
};

FileHasher::FileHasher() : m_state(std::make_unique<State>())
{
    // Without libsodium the hash stays zero, and checkSignature() refuses every signature anyway.
    m_state->ready = sodiumReady() &&
                     crypto_generichash_init(&m_state->hash, nullptr, 0, crypto_generichash_BYTES_MAX) == 0;
}

FileHasher::~FileHasher() = default;

void FileHasher::update(const void* data, std::size_t size)
{
    if (m_state->ready)
        crypto_generichash_update(&m_state->hash, static_cast<const unsigned char*>(data), size);
}

FileHash FileHasher::finish()
{
    FileHash hash{};
    // A finisher whose init failed, or a second finish(), returns the all-zero hash.
    if (m_state->ready)
        crypto_generichash_final(&m_state->hash, hash.data(), hash.size());
    m_state->ready = false; // a finished hash takes no more data
    return hash;
}

SignatureVerdict checkSignature(const MinisignPublicKey& key, std::string_view signatureFile,
                                const FileHash& fileHash, const SignedFor& signedFor)
{
    const auto signature = parseSignature(signatureFile);
    // Any parse failure, or libsodium being unusable, is reported as Legacy when the file has that
    // shape, so the publisher is told to re-sign rather than only that the file is bad.
    if (!signature || !sodiumReady())
        return isLegacySignature(signatureFile) ? SignatureVerdict::Legacy : SignatureVerdict::Malformed;
    if (signature->keyId != key.keyId)
        return SignatureVerdict::WrongKey;
    // The signed message is the 64-byte BLAKE2b hash, not the file itself, which is why the hasher
    // must see the whole installer first.
    if (crypto_sign_verify_detached(signature->signature.data(), fileHash.data(), fileHash.size(),
                                    key.key.data()) != 0)
        return SignatureVerdict::BadSignature;

    // The global signature covers the 64 raw signature bytes followed by the comment text, so the
    // comment cannot be moved onto another signature.
    std::string signedComment(signature->signature.begin(), signature->signature.end());
    signedComment += signature->trustedComment;
    if (crypto_sign_verify_detached(signature->globalSignature.data(),
                                    reinterpret_cast<const unsigned char*>(signedComment.data()),
                                    signedComment.size(), key.key.data()) != 0)
        return SignatureVerdict::BadTrustedComment;

    const std::vector<std::string_view> versions = trustedVersions(signature->trustedComment);
    if (versions.empty())
        return SignatureVerdict::NoVersion;
    // Every version field must match, so a comment naming both "2.0" and "3.0" fails for either
    // offer.
    for (std::string_view version : versions) {
        if (!hasVersionNumber(version) || compareVersions(version, signedFor.version) != 0)
            return SignatureVerdict::VersionMismatch;
    }
    // With no file field this loop passes; with several, all of them must equal the installer's
    // name.
    for (std::string_view fileName : trustedFileNames(signature->trustedComment)) {
        if (fileName != signedFor.fileName)
            return SignatureVerdict::FileNameMismatch;
    }
    return SignatureVerdict::Good;
}

} // namespace wrenlift

// Checks a download against its publisher's minisign signature. The public key comes from an options
// file and the signature file from the network, so both are parsed strictly and with bounded sizes; the
// file itself is verified as minisign signs by default: Ed25519 over the file's BLAKE2b-512 hash.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wrenlift {

// Real signature files are about 300 bytes; a longer answer is refused before it is read whole.
inline constexpr std::size_t maxSignatureFileBytes = 4096;

using KeyId = std::array<unsigned char, 8>;
using FileHash = std::array<unsigned char, 64>;

struct MinisignPublicKey
{
    KeyId keyId{};
    std::array<unsigned char, 32> key{};
};

struct MinisignSignature
{
    KeyId keyId{};
    std::array<unsigned char, 64> signature{};       // over the file's hash
    std::string trustedComment;                      // the text after "trusted comment: "
    std::array<unsigned char, 64> globalSignature{}; // over the signature followed by the trusted comment
};

// The base64 line of a ".pub" file, blanks around it allowed and nothing else.
std::optional<MinisignPublicKey> parsePublicKey(std::string_view text);

// A whole ".minisig" file: four lines, each ending in LF or CR LF (the last one may end the file).
// Only hashed signatures ("ED", minisign's default) are taken: the legacy kind ("Ed") signs the whole
// file and would need an installer of any size in memory.
std::optional<MinisignSignature> parseSignature(std::string_view file);

// True for a well-formed signature file of the legacy kind ("Ed", minisign -l), which parseSignature()
// refuses: the publisher must sign again with the current kind.
bool isLegacySignature(std::string_view file);

// The values of the "version:" fields of a trusted comment, whose fields are separated by tabs or
// blanks (minisign's own comment reads "timestamp:1700000000<TAB>file:setup.exe<TAB>hashed").
std::vector<std::string_view> trustedVersions(std::string_view trustedComment);
// The values of its "file:" fields, alike.
std::vector<std::string_view> trustedFileNames(std::string_view trustedComment);

// BLAKE2b-512 of a file, fed block by block as it is read.
class FileHasher
{
public:
    FileHasher();
    ~FileHasher();
    FileHasher(const FileHasher&) = delete;
    FileHasher& operator=(const FileHasher&) = delete;

    void update(const void* data, std::size_t size);
    FileHash finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

enum class SignatureVerdict
{
    Good,
    Malformed,         // not a minisign signature file, or too large
    Legacy,            // a signature of minisign's legacy kind, which signs the whole file
    WrongKey,          // made with another key pair (its key id differs)
    BadSignature,      // the file was changed after signing, or the signature was forged
    BadTrustedComment, // the trusted comment was changed after signing
    NoVersion,         // the trusted comment names no version, so it could vouch for any
    VersionMismatch,   // signed for another version than the one offered
    FileNameMismatch,  // signed for a file of another name
};

// What a signature must vouch for besides the file's contents.
struct SignedFor
{
    std::string_view version;  // the version offered
    std::string_view fileName; // the installer's file name
};

// Everything a signature must pass: well formed, the publisher's key id, the file's hash, the trusted
// comment; the trusted comment must name a version, and every version it names must be the offered one
// (as versions compare: "2.0.0" is "2.0"); every file name it names must be the installer's.
SignatureVerdict checkSignature(const MinisignPublicKey& key, std::string_view signatureFile,
                                const FileHash& fileHash, const SignedFor& signedFor);

} // namespace wrenlift

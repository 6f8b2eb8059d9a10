// Publisher signatures: keys and signature files are hostile input, and only a signature made with the
// publisher's key over this very file, for the version offered, passes.
// Covers updater/signing/MinisignVerifier.cpp.
#include "tests/updater/signing/TestSigner.h"
#include "updater/signing/MinisignVerifier.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

using wrenlift::SignatureVerdict;
using wrenlift::test::TestSigner;
using wrenlift::test::toBase64;

namespace {

// The bytes every signature in these tests is made over; only their hash reaches the verifier.
const std::string installer = "MZ a harmless installer\n";

// Hashes the whole data in one update call, both as the file hash given to checkSignature and for
// comparison with block-wise hashing.
wrenlift::FileHash hashOf(std::string_view data)
{
    wrenlift::FileHasher hasher;
    hasher.update(data.data(), data.size());
    return hasher.finish();
}

std::string replaced(std::string text, std::string_view from, std::string_view to)
{
    // Replaces only the first occurrence, and the text must contain `from`; the tests use it to
    // alter one known spot.
    text.replace(text.find(from), from.size(), to);
    return text;
}

// Line `n` (from 0) of a signature file, and the file with that line replaced.
std::string lineOf(const std::string& file, int n)
{
    std::size_t start = 0;
    // Each step moves past the next line end; for n = 2 it skips the untrusted comment and the
    // signature line and lands on the trusted comment.
    for (int i = 0; i < n; ++i)
        start = file.find('\n', start) + 1;
    return file.substr(start, file.find('\n', start) - start);
}

std::string withLine(const std::string& file, int n, std::string_view line)
{
    // The line is matched together with its line end, so the first identical full line is the one
    // replaced.
    return replaced(file, lineOf(file, n) + "\n", std::string(line) + "\n");
}

std::string withCrLf(const std::string& text)
{
    std::string out;
    // Every LF becomes CR LF, the last one included.
    for (char c : text)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

} // namespace

TEST(MinisignVerifier, publicKeyLines)
{
    const TestSigner signer;
    const std::string line = signer.publicKeyLine();
    // The rejected cases include the whole .pub file, a 42-byte line under the signature algorithm
    // "ED" and a 45-byte line under "Ed", so both the algorithm and the exact length are checked.
    struct Case
    {
        const char* label;
        std::string text;
        bool valid;
    } cases[] = {
        {"the line", line, true},
        {"blanks and a line end around it", " \t" + line + "\r\n", true},
        {"empty", "", false},
        {"the untrusted comment line", "untrusted comment: minisign public key 13CD0EDE192B0BCF", false},
        {"the whole .pub file", "untrusted comment: minisign public key\n" + line + "\n", false},
        {"one character short", line.substr(1), false},
        {"a blank inside", line.substr(0, 20) + " " + line.substr(20), false},
        {"not base64", std::string(line.size(), '!'), false},
        {"a signature line's algorithm", toBase64("ED" + std::string(40, 'k')), false},
        {"longer key", toBase64("Ed" + std::string(43, 'k')), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Only acceptance is compared here; the parsed key itself is exercised by the verdicts
        // test.
        EXPECT_EQ(wrenlift::parsePublicKey(c.text).has_value(), c.valid);
    }
}

TEST(MinisignVerifier, trustedVersions)
{
    using List = std::vector<std::string_view>;
    // The expectations show fields split at blanks or tabs, names matched exactly and
    // case-sensitively, repeated fields all returned in order, and an empty value kept as "".
    EXPECT_EQ(wrenlift::trustedVersions("version:2.1"), List{"2.1"});
    EXPECT_EQ(wrenlift::trustedVersions("timestamp:1700000000\tfile:setup.exe\thashed"), List{});
    EXPECT_EQ(wrenlift::trustedVersions("timestamp:1 version:2.1\tfile:setup.exe"), List{"2.1"});
    EXPECT_EQ(wrenlift::trustedVersions("version:2.1 version:2.0"), (List{"2.1", "2.0"}));
    EXPECT_EQ(wrenlift::trustedVersions("version:"), List{""});
    EXPECT_EQ(wrenlift::trustedVersions("myversion:2.1 Version:3"), List{});
    EXPECT_EQ(wrenlift::trustedVersions(""), List{});
    // File names follow the same rules under the "file:" name; "profile:x" does not count as one.
    EXPECT_EQ(wrenlift::trustedFileNames("timestamp:1700000000\tfile:setup.exe\thashed"), List{"setup.exe"});
    EXPECT_EQ(wrenlift::trustedFileNames("version:2.1 profile:x"), List{});
}

TEST(MinisignVerifier, hashIsBlake2b512FedInBlocks)
{
    // The test vector of RFC 7693 for "abc".
    wrenlift::FileHasher hasher;
    // "abc" fed in two calls must hash like one call, so the hasher keeps its state between update
    // calls.
    hasher.update("a", 1);
    hasher.update("bc", 2);
    const wrenlift::FileHash hash = hasher.finish();
    EXPECT_EQ(toBase64(std::string_view(reinterpret_cast<const char*>(hash.data()), hash.size())),
              toBase64(std::string_view(reinterpret_cast<const char*>(hashOf("abc").data()), 64)));
    // Only the first eight bytes and the last byte of the digest are compared with the vector.
    const unsigned char expectedStart[] = {0xba, 0x80, 0xa5, 0x3f, 0x98, 0x1c, 0x4d, 0x0d};
    EXPECT_TRUE(std::equal(std::begin(expectedStart), std::end(expectedStart), hash.begin()));
    EXPECT_EQ(hash[63], 0x23);
}

TEST(MinisignVerifier, verdicts)
{
    const TestSigner publisher;
    TestSigner stranger;
    // The impostor passes the key id check but not the signature check, giving BadSignature, while
    // the stranger's different id gives WrongKey.
    TestSigner impostor; // another key pair under the publisher's key id
    impostor.takeKeyIdOf(publisher);
    const std::string good = publisher.sign(installer, "version:2.1");

    struct Case
    {
        const char* label;
        std::string signature;
        std::string file;
        // The expectations show that trailing zero parts are ignored and that "2.0-rc1" matches
        // "2.0 RC1". A pre-release never matches its release, and letters must agree in case. A
        // version without digits, an empty one, or one of two that differs never matches.
        std::string offeredVersion;
        // Malformed covers empty or foreign text, line counts other than four, missing prefixes, a
        // NUL in the trusted comment, shortened or padded-out base64 lines, a signature line of 99
        // of its 100 characters, and anything over the size limit.
        SignatureVerdict verdict;
        // Every case serves the file under this name, and each "file:" field in the comment must
        // equal it exactly.
        std::string fileName = "setup.exe";
    } cases[] = {
        {"good", good, installer, "2.1", SignatureVerdict::Good},
        {"good with CR LF line ends", withCrLf(good), installer, "2.1", SignatureVerdict::Good},
        {"good without the last line end", good.substr(0, good.size() - 1), installer, "2.1",
         SignatureVerdict::Good},
        {"minisign's default comment names no version",
         publisher.sign(installer, "timestamp:1700000000\tfile:setup.exe\thashed"), installer, "2.1",
         SignatureVerdict::NoVersion},
        {"a version field in another case is none", publisher.sign(installer, "Version:2.1"), installer,
         "2.1", SignatureVerdict::NoVersion},
        {"the same version with zero parts", publisher.sign(installer, "version:2.1"), installer, "2.1.0",
         SignatureVerdict::Good},
        {"zero parts in the signature", publisher.sign(installer, "version:2.0.0"), installer, "2.0",
         SignatureVerdict::Good},
        {"the same pre-release spelled otherwise", publisher.sign(installer, "version:2.0-rc1"), installer,
         "2.0 RC1", SignatureVerdict::Good},
        {"a pre-release served as its release", publisher.sign(installer, "version:2.0-rc1"), installer,
         "2.0", SignatureVerdict::VersionMismatch},
        {"the file it names", publisher.sign(installer, "version:2.1 file:setup.exe"), installer, "2.1",
         SignatureVerdict::Good},
        {"another file's name", publisher.sign(installer, "version:2.1\tfile:old-setup.exe"), installer,
         "2.1", SignatureVerdict::FileNameMismatch},
        {"the file's name in another case", publisher.sign(installer, "version:2.1 file:Setup.exe"),
         installer, "2.1", SignatureVerdict::FileNameMismatch},
        {"an empty file name", publisher.sign(installer, "version:2.1 file:"), installer, "2.1",
         SignatureVerdict::FileNameMismatch},
        {"one of two file names differs", publisher.sign(installer, "file:setup.exe version:2.1 file:x.exe"),
         installer, "2.1", SignatureVerdict::FileNameMismatch},
        {"version among other fields", publisher.sign(installer, "timestamp:1\tversion:2.1\tfile:setup.exe"),
         installer, "2.1", SignatureVerdict::Good},
        {"another publisher's key", stranger.sign(installer, "version:2.1"), installer, "2.1",
         SignatureVerdict::WrongKey},
        {"forged key id", impostor.sign(installer, "version:2.1"), installer, "2.1",
         SignatureVerdict::BadSignature},
        {"installer changed after signing", good, installer + "!", "2.1", SignatureVerdict::BadSignature},
        {"empty installer", good, "", "2.1", SignatureVerdict::BadSignature},
        {"trusted comment changed", replaced(good, "version:2.1", "version:2.2"), installer, "2.2",
         SignatureVerdict::BadTrustedComment},
        {"trusted comment lengthened", replaced(good, "version:2.1", "version:2.1 "), installer, "2.1",
         SignatureVerdict::BadTrustedComment},
        {"comment and global signature of another signature",
         withLine(withLine(good, 2, "trusted comment: version:3.0"), 3,
                  lineOf(publisher.sign("other", "version:3.0"), 3)),
         installer, "3.0", SignatureVerdict::BadTrustedComment},
        {"older version replayed", publisher.sign(installer, "version:2.0"), installer, "2.1",
         SignatureVerdict::VersionMismatch},
        {"blanks around the offered version", good, installer, " 2.1 ", SignatureVerdict::Good},
        {"version differs in case", publisher.sign(installer, "version:2.1x"), installer, "2.1X",
         SignatureVerdict::VersionMismatch},
        {"a version without digits", publisher.sign(installer, "version:latest"), installer, "latest",
         SignatureVerdict::VersionMismatch},
        {"one of two versions differs", publisher.sign(installer, "version:2.1 version:2.0"), installer,
         "2.1", SignatureVerdict::VersionMismatch},
        {"empty version", publisher.sign(installer, "version:"), installer, "2.1",
         SignatureVerdict::VersionMismatch},
        {"legacy signature of the whole file", publisher.signLegacy(installer, "version:2.1"), installer,
         "2.1", SignatureVerdict::Legacy},
        {"empty file", "", installer, "2.1", SignatureVerdict::Malformed},
        {"web page", "<html><body>Not found</body></html>\n", installer, "2.1", SignatureVerdict::Malformed},
        {"binary", std::string("\0\xff\x01\n\n\n\n", 7), installer, "2.1", SignatureVerdict::Malformed},
        {"three lines", good.substr(0, good.rfind('\n', good.size() - 2) + 1), installer, "2.1",
         SignatureVerdict::Malformed},
        {"a fifth line", good + "extra\n", installer, "2.1", SignatureVerdict::Malformed},
        {"an empty fifth line", good + "\n", installer, "2.1", SignatureVerdict::Malformed},
        {"no untrusted comment prefix", replaced(good, "untrusted comment: ", "comment: "), installer, "2.1",
         SignatureVerdict::Malformed},
        {"no trusted comment prefix", replaced(good, "trusted comment: version", "version"), installer, "2.1",
         SignatureVerdict::Malformed},
        {"NUL in the trusted comment", replaced(good, "version:2.1", std::string("version:2.1\0x", 13)),
         installer, "2.1", SignatureVerdict::Malformed},
        {"signature line cut short", withLine(good, 1, lineOf(good, 1).substr(4)), installer, "2.1",
         SignatureVerdict::Malformed},
        {"blank after the signature line", withLine(good, 1, lineOf(good, 1) + " "), installer, "2.1",
         SignatureVerdict::Malformed},
        {"global signature line cut short", withLine(good, 3, lineOf(good, 3).substr(4)), installer, "2.1",
         SignatureVerdict::Malformed},
        {"signature line without padding", withLine(good, 1, lineOf(good, 1).substr(0, 99)), installer, "2.1",
         SignatureVerdict::Malformed},
        {"too large", replaced(good, "untrusted comment: ", "untrusted comment: " + std::string(4096, 'a')),
         installer, "2.1", SignatureVerdict::Malformed},
    };
    // Every case is checked against this one key, so a stranger's signature must come out as
    // WrongKey and not as a parse error.
    const auto key = wrenlift::parsePublicKey(publisher.publicKeyLine());
    ASSERT_TRUE(key.has_value());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // checkSignature receives the file's hash, not its bytes, together with the offered
        // version and the name the file is served under.
        EXPECT_EQ(wrenlift::checkSignature(*key, c.signature, hashOf(c.file), {c.offeredVersion, c.fileName}),
                  c.verdict);
    }
}

TEST(MinisignVerifier, sizeLimitIsExact)
{
    const TestSigner publisher;
    const std::string good = publisher.sign(installer, "version:2.1");
    const auto key = wrenlift::parsePublicKey(publisher.publicKeyLine());
    ASSERT_TRUE(key.has_value());
    // The padding brings the file to exactly maxSignatureFileBytes; good must be shorter than the
    // limit, or the unsigned subtraction wraps around.
    const std::string padding(wrenlift::maxSignatureFileBytes - good.size(), 'a');
    // The padding goes into the untrusted comment, which no signature covers, so only the size can
    // change the verdict.
    const std::string atLimit = replaced(good, "untrusted comment: ", "untrusted comment: " + padding);
    ASSERT_EQ(atLimit.size(), wrenlift::maxSignatureFileBytes);
    EXPECT_EQ(wrenlift::checkSignature(*key, atLimit, hashOf(installer), {"2.1", "setup.exe"}),
              SignatureVerdict::Good);
    // One byte past the limit turns the same good signature into Malformed.
    EXPECT_EQ(wrenlift::checkSignature(*key, atLimit + "a", hashOf(installer), {"2.1", "setup.exe"}),
              SignatureVerdict::Malformed);
}

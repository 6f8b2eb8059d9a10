// What the fuzz harnesses share: the check of a reader's promise and a scratch folder for readers that
// take their input from a file.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

// A broken promise aborts: libFuzzer then keeps the input as a crash, and the replay test fails.
#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            qvx::fuzz::promiseBroken(#condition, __FILE__, __LINE__);                                        \
    } while (false)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace qvx::fuzz {

[[noreturn]] void promiseBroken(const char* condition, const char* file, int line);

QByteArray bytesOf(const std::uint8_t* data, std::size_t size);

// A folder of this process's own, made on first use and removed when the process ends.
QString scratchFolder();

// Replaces the file's content; a harness that cannot write its input has nothing to test.
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

// The lines of a small text file as the updater's line reader promises them: a UTF-8 byte-order mark
// dropped, lines ending at CR LF, LF or CR, and the text after the last line end a line when not empty.
// Written apart from the reader, to check it.
QStringList textLines(QByteArray bytes);

} // namespace qvx::fuzz

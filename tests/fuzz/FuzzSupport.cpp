/*
 * Helpers for the fuzz harnesses. FUZZ_CHECK calls promiseBroken, which prints the failed
 * condition with its file and line, then aborts. Harnesses that read from files write each input
 * into one temporary folder per process and read it back; both writeFile and readFile abort if the
 * file cannot be opened. textLines splits lines on its own, so a reader's lines can be checked
 * against it.
 */
#include "tests/fuzz/FuzzSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace qvx::fuzz {

void promiseBroken(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: promise broken: %s\n", file, line, condition);
    std::abort();
}

QByteArray bytesOf(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

QString scratchFolder()
{
    static const QTemporaryDir folder;
    FUZZ_CHECK(folder.isValid());
    return folder.path();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // A new file rather than a truncated one: some file systems flush a file rewritten in place on close.
    QFile::remove(path);
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::NewOnly));
    FUZZ_CHECK(file.write(bytes) == bytes.size());
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

QStringList textLines(QByteArray bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes.at(i) != '\r' && bytes.at(i) != '\n')
            continue;
        lines.append(QString::fromUtf8(bytes.mid(start, i - start)));
        // CR LF is one line end, so "a\r\nb" gives "a" and "b", with no empty line between them.
        if (bytes.at(i) == '\r' && i + 1 < bytes.size() && bytes.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    if (start < bytes.size())
        lines.append(QString::fromUtf8(bytes.mid(start)));
    return lines;
}

} // namespace qvx::fuzz

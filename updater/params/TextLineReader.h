// Line-by-line reading of the updater's small text files (options files, version files).
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <optional>

namespace wrenlift {

// Lines end at CR LF, LF or CR; the text after the last line end is a line when it is not empty. Text is
// in the system's 8-bit code page, or UTF-8 when the file starts with a UTF-8 byte-order mark (dropped).
class TextLineReader
{
public:
    // Longer lines are taken as a broken file rather than read into memory without end.
    static constexpr qsizetype maxLineBytes = 1024 * 1024;

    explicit TextLineReader(QIODevice& device) : m_device(device) {}

    // The next line without its end; nullopt at the end of the file or when reading failed.
    std::optional<QString> next();
    bool failed() const { return m_failed; }

private:
    bool fill();
    QString decode(const QByteArray& bytes) const;

    QIODevice& m_device;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_atEnd = false;
    bool m_failed = false;
    bool m_started = false;
    bool m_utf8 = false;
};

} // namespace wrenlift

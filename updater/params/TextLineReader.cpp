/*
 * Reads lines in 16 KB chunks: fill appends a chunk after dropping the bytes before m_pos, next
 * scans from m_pos for a line end, and decode turns the line's bytes into text.
 */
#include "updater/params/TextLineReader.h"

namespace wrenlift {

namespace {
constexpr qint64 chunkBytes = 16384;
}

bool TextLineReader::fill()
{
    if (m_atEnd || m_failed)
        return false;
    QByteArray chunk(chunkBytes, Qt::Uninitialized);
    const qint64 got = m_device.read(chunk.data(), chunkBytes);
    if (got < 0) {
        m_failed = true;
        return false;
    }
    if (got == 0) {
        m_atEnd = true;
        return false;
    }
    // Consumed bytes are dropped only here, so m_buffer holds at most the unfinished line plus one
    // chunk.
    m_buffer.remove(0, m_pos);
    m_pos = 0;
    m_buffer.append(chunk.constData(), got);
    // The byte-order mark is looked for once, when the buffer first holds three bytes; a shorter
    // file is read as 8-bit text.
    if (!m_started && m_buffer.size() >= 3) {
        m_started = true;
        if (m_buffer.startsWith("\xEF\xBB\xBF")) {
            m_utf8 = true;
            m_buffer.remove(0, 3);
        }
    }
    return true;
}

std::optional<QString> TextLineReader::next()
{
    for (;;) {
        qsizetype end = m_pos;
        while (end < m_buffer.size() && m_buffer.at(end) != '\r' && m_buffer.at(end) != '\n')
            ++end;
        if (end < m_buffer.size()) {
            // A CR at the end of the buffer may be the first half of CR LF: read on before deciding.
            if (m_buffer.at(end) == '\r' && end + 1 == m_buffer.size() && !m_atEnd) {
                if (fill())
                    continue;
                // fill returning false without a failure means the device ended, so the CR stands
                // alone as a line end.
                if (m_failed)
                    return std::nullopt;
            }
            const QByteArray line = m_buffer.mid(m_pos, end - m_pos);
            qsizetype after = end + 1;
            // CR LF is one line end; a lone CR or LF is one too, so "a", CR, CR, "b" gives "a", ""
            // and "b".
            if (m_buffer.at(end) == '\r' && after < m_buffer.size() && m_buffer.at(after) == '\n')
                ++after;
            m_pos = after;
            return decode(line);
        }
        // Only the unfinished line is measured, and passing the limit counts as a read failure.
        if (m_buffer.size() - m_pos > maxLineBytes) {
            m_failed = true;
            return std::nullopt;
        }
        if (!fill()) {
            if (m_failed || m_pos >= m_buffer.size())
                return std::nullopt;
            const QByteArray line = m_buffer.mid(m_pos);
            m_pos = m_buffer.size();
            return decode(line);
        }
    }
}

QString TextLineReader::decode(const QByteArray& bytes) const
{
    return m_utf8 ? QString::fromUtf8(bytes) : QString::fromLocal8Bit(bytes);
}

} // namespace wrenlift

/*
 * Turns the bytes of an XML file into text and then makes stray ampersands literal. decode tries
 * byte-order marks and the UTF-16 pattern of "<?" first, then the encoding named in the XML
 * declaration, falling back from strict UTF-8 to a windows-1252 reading; the declaration is
 * removed afterwards. escapeBareAmpersands makes one pass, copying comments, CDATA, processing
 * instructions and the DOCTYPE unchanged while collecting the entity names declared there. It then
 * rewrites each '&' that starts no accepted reference, so only entities declared earlier in the
 * text are recognised.
 */
#include "updater/params/XmlTextRepair.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <array>

namespace wrenlift {

namespace XmlTextRepair {

namespace {

// Each byte becomes exactly one character: bytes outside 0x80 to 0x9F keep their own value (0x41
// stays U+0041), and bytes inside that range are looked up in the table, so this can never fail.
QString decodeWindows1252(const QByteArray& bytes)
{
    // 0x80 to 0x9F; the five undefined codes keep their C1 value.
    static constexpr std::array<char16_t, 32> high = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        // code - 0x80 runs from 0 to 31, matching the 32 entries of the table.
        text += QChar(code >= 0x80 && code <= 0x9F ? high[code - 0x80] : char16_t{code});
    }
    return text;
}

// The decoder is taken by value, so its error state starts clear on each call. Any invalid
// sequence gives nullopt, which lets the caller fall back to another encoding.
std::optional<QString> decodeWith(QStringDecoder decoder, const QByteArray& bytes)
{
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Returns the lower-cased value of the encoding attribute, or empty when there is no declaration
// or no such attribute. Lower-casing lets the caller compare names without regard to case.
QByteArray declaredEncoding(const QByteArray& bytes)
{
    const qsizetype start = bytes.indexOf("<?xml");
    // A declaration counts only when nothing but blanks comes before it, so "<!-- c --><?xml ..."
    // yields no encoding.
    if (start < 0 || !bytes.left(start).trimmed().isEmpty())
        return {};
    const qsizetype end = bytes.indexOf("?>", start);
    // Without a closing "?>", the rest of the bytes is searched for the attribute.
    const QByteArray declaration = bytes.mid(start, end < 0 ? -1 : end - start);
    static const QRegularExpression encoding(QStringLiteral("encoding\\s*=\\s*([\"'])([A-Za-z0-9._:-]*)\\1"));
    const auto match = encoding.match(QString::fromLatin1(declaration));
    return match.hasMatch() ? match.captured(2).toLatin1().toLower() : QByteArray();
}

// Leading blanks are always dropped. The declaration itself goes only when it is closed by "?>".
QString withoutDeclaration(QString text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    // The character after "<?xml" must be a blank, '?', or the end of the text, so
    // "<?xml-stylesheet ...?>" is kept.
    if (text.mid(start, 5) == QLatin1StringView("<?xml") &&
        (start + 5 == text.size() || text.at(start + 5).isSpace() || text.at(start + 5) == u'?')) {
        const qsizetype end = text.indexOf(QLatin1StringView("?>"), start);
        if (end >= 0)
            return text.mid(end + 2);
    }
    return text.mid(start);
}

bool isNameStart(QChar c)
{
    const char16_t u = c.unicode();
    // Every code unit from 0xC0 upward counts as a name start, which is wider than XML's own name
    // rules.
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'_' || u == u':' || u >= 0xC0;
}

bool isNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return isNameStart(c) || (u >= u'0' && u <= u'9') || u == u'.' || u == u'-' || u == 0xB7;
}

bool isDigitOf(QChar c, bool hex)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (hex && ((u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F')));
}

// Length of the character or entity reference at '&' at, 0 when none starts there. The entity name goes
// to name; it stays empty for a character reference.
qsizetype referenceLength(const QString& xml, qsizetype at, QStringView& name)
{
    qsizetype pos = at + 1;
    const auto atEnd = [&] { return pos >= xml.size(); };
    if (!atEnd() && xml.at(pos) == u'#') {
        ++pos;
        const bool hex = !atEnd() && xml.at(pos) == u'x';
        if (hex)
            ++pos;
        const qsizetype digits = pos;
        while (!atEnd() && isDigitOf(xml.at(pos), hex))
            ++pos;
        // For "&#x41;" at 0: pos stops on ';' at 5, so the result is 6. "&#;" has no digits and
        // gives 0.
        return pos > digits && !atEnd() && xml.at(pos) == u';' ? pos + 1 - at : 0;
    }
    if (atEnd() || !isNameStart(xml.at(pos)))
        return 0;
    const qsizetype nameStart = pos;
    while (!atEnd() && isNameChar(xml.at(pos)))
        ++pos;
    if (atEnd() || xml.at(pos) != u';')
        return 0;
    // The view points into xml and is valid only while xml lives.
    name = QStringView(xml).mid(nameStart, pos - nameStart);
    return pos + 1 - at;
}

} // namespace

std::optional<QString> decode(const QByteArray& bytes, QString& unknownEncoding)
{
    struct Mark
    {
        QByteArrayView bytes;
        QStringConverter::Encoding encoding;
        qsizetype skip; // a byte-order mark is dropped, the start of the document is not
    };
    // Longer marks come first: FF FE 00 00 would otherwise be taken as the UTF-16LE mark FF FE.
    // The last two entries match "<?" in UTF-16, so nothing is skipped.
    static const Mark marks[] = {
        {QByteArrayView("\xEF\xBB\xBF", 3), QStringConverter::Utf8, 3},
        {QByteArrayView("\xFF\xFE\x00\x00", 4), QStringConverter::Utf32LE, 4},
        {QByteArrayView("\x00\x00\xFE\xFF", 4), QStringConverter::Utf32BE, 4},
        {QByteArrayView("\xFF\xFE", 2), QStringConverter::Utf16LE, 2},
        {QByteArrayView("\xFE\xFF", 2), QStringConverter::Utf16BE, 2},
        {QByteArrayView("<\x00?\x00", 4), QStringConverter::Utf16LE, 0},
        {QByteArrayView("\x00<\x00?", 4), QStringConverter::Utf16BE, 0},
    };
    for (const Mark& mark : marks) {
        if (bytes.startsWith(mark.bytes)) {
            // The mark settles the encoding; a broken sequence becomes a replacement character.
            QStringDecoder decoder(mark.encoding);
            return withoutDeclaration(decoder.decode(bytes.mid(mark.skip)));
        }
    }

    const QByteArray name = declaredEncoding(bytes);
    std::optional<QString> text;
    // An empty name means there was no declaration or no encoding attribute; these files are read
    // as UTF-8.
    if (name.isEmpty() || name == "utf-8" || name == "utf8" || name.startsWith("utf-16") ||
        name.startsWith("utf-32")) {
        // A declared 16- or 32-bit encoding without its byte pattern is a mislabelled 8-bit file.
        text = decodeWith(QStringDecoder(QStringConverter::Utf8), bytes);
        // UTF-8 that fails to decode is read again byte by byte as windows-1252.
        if (!text)
            text = decodeWindows1252(bytes);
    } else if (name == "iso-8859-1" || name == "iso8859-1" || name == "latin1" || name == "latin-1" ||
               name == "us-ascii" || name == "ascii" || name == "windows-1252" || name == "cp1252") {
        text = decodeWindows1252(bytes);
    } else {
        // Any other name is passed to Qt; only an unknown name fails, while decoding errors are
        // not checked.
        QStringDecoder decoder(name.constData());
        if (!decoder.isValid()) {
            unknownEncoding = QString::fromLatin1(name);
            return std::nullopt;
        }
        text = decoder.decode(bytes);
    }
    return withoutDeclaration(*text);
}

QString escapeBareAmpersands(const QString& xml, int& declaredEntityReferences)
{
    // The count is reset here, so the caller receives the count for this text only.
    declaredEntityReferences = 0;
    QSet<QString> declared;
    static const QRegularExpression entityDeclaration(QStringLiteral("<!ENTITY\\s+([^\\s%][^\\s]*)"));
    static const QSet<QString> predefined = {QStringLiteral("lt"), QStringLiteral("gt"),
                                             QStringLiteral("amp"), QStringLiteral("quot"),
                                             QStringLiteral("apos")};

    // Parts copied as they are: from their opening to their closing text.
    const auto skipTo = [&](qsizetype from, QLatin1StringView closing) {
        const qsizetype end = xml.indexOf(closing, from);
        return end < 0 ? xml.size() : end + closing.size();
    };

    QString out;
    // Extra room is reserved for the four characters added by each "&amp;".
    out.reserve(xml.size() + xml.size() / 16);
    qsizetype i = 0;
    while (i < xml.size()) {
        const QStringView rest = QStringView(xml).mid(i);
        qsizetype next = -1;
        if (rest.startsWith(QLatin1StringView("<!--"))) {
            next = skipTo(i + 4, QLatin1StringView("-->"));
        } else if (rest.startsWith(QLatin1StringView("<![CDATA["))) {
            next = skipTo(i + 9, QLatin1StringView("]]>"));
        } else if (rest.startsWith(QLatin1StringView("<?"))) {
            next = skipTo(i + 2, QLatin1StringView("?>"));
        } else if (rest.startsWith(QLatin1StringView("<!DOCTYPE"))) {
            const qsizetype close = xml.indexOf(u'>', i);
            // '[' is searched for only up to the first '>', so a '[' later in the document does
            // not open an internal subset.
            const qsizetype bracket = QStringView(xml).mid(i, close < 0 ? -1 : close - i).indexOf(u'[');
            if (bracket >= 0) {
                // The internal subset ends at ']', optional blanks, '>'.
                next = xml.size();
                // The subset ends at the first ']' followed by optional blanks and '>'. If no such
                // ']' exists, the rest of the text is copied unchanged.
                for (qsizetype end = xml.indexOf(u']', i + bracket); end >= 0;
                     end = xml.indexOf(u']', end + 1)) {
                    qsizetype after = end + 1;
                    while (after < xml.size() && xml.at(after).isSpace())
                        ++after;
                    if (after < xml.size() && xml.at(after) == u'>') {
                        next = after + 1;
                        break;
                    }
                }
            } else {
                next = close < 0 ? xml.size() : close + 1;
            }
            // Names are collected only from the DOCTYPE text; the [^\s%] excludes parameter
            // entities ("<!ENTITY % x").
            auto declarations = entityDeclaration.globalMatch(QStringView(xml).mid(i, next - i));
            while (declarations.hasNext())
                declared.insert(declarations.next().captured(1));
        }
        if (next >= 0) {
            out += QStringView(xml).mid(i, next - i);
            i = next;
            continue;
        }

        const QChar c = xml.at(i);
        if (c != u'&') {
            out += c;
            ++i;
            continue;
        }
        QStringView name;
        const qsizetype length = referenceLength(xml, i, name);
        // Character references, predefined entities and declared entities are kept. For example,
        // "&copy;" with no declaration becomes "&amp;copy;".
        if (length > 0 &&
            (name.isEmpty() || predefined.contains(name.toString()) || declared.contains(name.toString()))) {
            // Only references to declared, non-predefined entities are counted.
            if (!name.isEmpty() && !predefined.contains(name.toString()))
                ++declaredEntityReferences;
            out += QStringView(xml).mid(i, length);
            i += length;
        } else {
            // Only the '&' is replaced; the characters after it are handled by later passes of the
            // loop.
            out += QLatin1StringView("&amp;");
            ++i;
        }
    }
    return out;
}

} // namespace XmlTextRepair

} // namespace wrenlift

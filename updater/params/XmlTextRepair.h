// Turns the bytes of a hand-made XML file into text an XML parser accepts: its declared encoding
// decoded, and stray '&' characters taken literally.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace wrenlift {

namespace XmlTextRepair {

// Decodes by byte-order mark, else by the encoding of the XML declaration, else as UTF-8. UTF-8 that is
// not valid, ISO-8859-1 and US-ASCII are read as windows-1252, as such files almost always are. The XML
// declaration and any blanks before it are dropped, since the text is no longer in that encoding.
// nullopt for an encoding this platform does not know; its name then goes to unknownEncoding.
std::optional<QString> decode(const QByteArray& bytes, QString& unknownEncoding);

// Writes "&amp;" for every '&' in content and attribute values that starts no character reference and
// no reference to a predefined or declared entity. Comments, CDATA sections, processing instructions
// and the document type declaration are left as they are. Counts the references to declared entities.
QString escapeBareAmpersands(const QString& xml, int& declaredEntityReferences);

} // namespace XmlTextRepair

} // namespace wrenlift

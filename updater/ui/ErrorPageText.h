// The error page's text, made from the session's message and what the window knows of the failure:
// sentences end with one mark however the system's or the XML reader's words ended, a failure of the
// check names the address of the update information, and a web page sent in place of the update
// information is called a web page rather than described by the XML reader's complaint about it.
#pragma once

#include <QByteArray>
#include <QString>

namespace wrenlift {

struct FailureFacts
{
    QString message;          // the session's words
    bool duringCheck = false; // the update information was being fetched or read
    QString padAddress;       // the update information's address, as shown
    QByteArray padHead;       // the first bytes of what arrived in place of the update information, if any
};

QString errorPageText(const FailureFacts& facts);

// Doubled full stops at the end of a sentence ("reason..") and a full stop inside brackets that a
// sentence closes ("(line 1: Start tag expected.).") made single; an ellipsis stays.
QString tidyPunctuation(const QString& text);

} // namespace wrenlift

// The error page's text from the session's message and what the window knows of the failure.
// Covers updater/ui/ErrorPageText.cpp.
#include "updater/ui/ErrorPageText.h"

#include <QTest>

using wrenlift::FailureFacts;

// Tests the two pure functions behind the error page: punctuation tidying, and assembly of the
// message from a FailureFacts.
class tst_ErrorPageText : public QObject
{
    Q_OBJECT

private slots:
    // Tidying removes a full stop doubled at a sentence end, or one standing just before a closing
    // bracket that is followed by a full stop. An ellipsis, and the ".." inside an address, are
    // left as they are.
    void tidyPunctuation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tidy");
        QTest::newRow("the XML reader's full stop inside the brackets")
            << "The update information file is not valid XML (line 1, column 1: Start tag expected.)."
            << "The update information file is not valid XML (line 1, column 1: Start tag expected).";
        QTest::newRow("a reason that brings its own full stop")
            << "Error reading options from /tmp/o.txt.\nInput/output error.."
            << "Error reading options from /tmp/o.txt.\nInput/output error.";
        QTest::newRow("before the next paragraph")
            << "Disk full..\n\nThe installer could not be downloaded from http://x/a..b/setup.exe."
            << "Disk full.\n\nThe installer could not be downloaded from http://x/a..b/setup.exe.";
        QTest::newRow("an ellipsis stays") << "Checking the signature..."
                                           << "Checking the signature...";
        QTest::newRow("nothing to tidy") << "HTTP error 404 occurred."
                                         << "HTTP error 404 occurred.";
    }
    // Each row is run through tidyPunctuation alone, with no other facts involved.
    void tidyPunctuation()
    {
        QFETCH(QString, text);
        QFETCH(QString, tidy);
        QCOMPARE(wrenlift::tidyPunctuation(text), tidy);
    }

    // During the check, a message gets a paragraph naming the PAD address unless it names that
    // address already. If the head of the PAD reply looks like a web page (BOM, whitespace,
    // doctype or an html element), the whole message is replaced by the web page text, whatever
    // the reader said. Outside the check, the message is only tidied.
    void errorPageText_data()
    {
        const QString address = QStringLiteral("http://updates.example.org/demo.xml");
        const QString cameFrom = QStringLiteral("\n\nThe update information came from ") + address + '.';
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("duringCheck");
        QTest::addColumn<QByteArray>("padHead");
        QTest::addColumn<QString>("shown");
        QTest::newRow("not XML: tidied, the address named")
            << "The update information file is not valid XML (line 1, column 1: Start tag expected.)." << true
            << QByteArray("just text")
            << "The update information file is not valid XML (line 1, column 1: Start tag expected)." +
                   cameFrom;
        QTest::newRow("a transfer failure names the address already")
            << "HTTP error 404 occurred.\n\nThe update information could not be fetched from " + address + '.'
            << true << QByteArray()
            << "HTTP error 404 occurred.\n\nThe update information could not be fetched from " + address +
                   '.';
        const QString webPage = "The address " + address +
                                " leads to a web page, not to update information (a PAD file). The "
                                "publisher may have moved the update information; a newer version of the "
                                "program may know where it is now.";
        QTest::newRow("a web page")
            << "The update information file is not valid XML (line 3, column 7: Opening and ending tag "
               "mismatch.)."
            << true << QByteArray("\xEF\xBB\xBF\r\n<!DOCTYPE html>\n<html><body>Moved</body></html>")
            << webPage;
        QTest::newRow("a web page without a doctype")
            << "The update information file gives no program version." << true
            << QByteArray("<html><head><title>Demo</title></head></html>") << webPage;
        QTest::newRow("XML that is no web page")
            << "The update information file gives no program version." << true
            << QByteArray("<?xml version=\"1.0\"?><XML_DIZ_INFO/>")
            << "The update information file gives no program version." + cameFrom;
        QTest::newRow("not during the check: as it is, tidied")
            << "The file could not be written in the folder /x/: Disk full.." << false
            << QByteArray("<html></html>") << "The file could not be written in the folder /x/: Disk full.";
    }
    // Every row uses the same PAD address as the data, so the expected texts can name it.
    void errorPageText()
    {
        QFETCH(QString, message);
        QFETCH(bool, duringCheck);
        QFETCH(QByteArray, padHead);
        QFETCH(QString, shown);
        FailureFacts facts;
        facts.message = message;
        facts.duringCheck = duringCheck;
        facts.padAddress = QStringLiteral("http://updates.example.org/demo.xml");
        facts.padHead = padHead;
        QCOMPARE(wrenlift::errorPageText(facts), shown);
    }
};

// Runs every private slot, each data row separately.
QTEST_MAIN(tst_ErrorPageText)
#include "tst_ErrorPageText.moc"

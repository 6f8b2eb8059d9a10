// The handler of both programs for errors that no event handler caught: it shows the error text in a
// dialog whose button copies the text to the clipboard, and the program goes on with its windows as
// the handler left them. Nothing is sent anywhere.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;

namespace qvx {

namespace ErrorReporter {

// Shows the text modally in an ErrorReportDialog and returns when the user has closed it.
void report(const QString& text);
// A file that could not be opened, with the platform's reason (e.g. QFile::errorString()).
void reportFileOpenError(const QString& path, const QString& reason);
// The message reportFileOpenError shows.
QString fileOpenErrorText(const QString& path, const QString& reason);
// The program's title in the dialogs' captions: the GuardedApplication's, else the application name.
QString programTitle();

} // namespace ErrorReporter

// The report dialog; objectName "ErrorReportDialog", the text in "mmError", buttons "btnCopy"
// and "btnClose". The introduction above the text says what the text is.
class ErrorReportDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ErrorReportDialog(const QString& text, QWidget* parent = nullptr);
    ErrorReportDialog(const QString& introduction, const QString& text, QWidget* parent = nullptr);

    QString text() const;

private:
    QPlainTextEdit* m_text;
    QPushButton* m_copy;
    QPushButton* m_close;
};

// The application object: an exception escaping any event handler or slot reaches
// ErrorReporter::report; the event is then treated as handled and the program goes on.
class GuardedApplication : public QApplication
{
    Q_OBJECT
public:
    // programTitle names the program in the report's caption ("Quorvex - Error").
    GuardedApplication(int& argc, char** argv, const QString& programTitle = {});

    QString programTitle() const { return m_programTitle; }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    QString m_programTitle;
};

} // namespace qvx

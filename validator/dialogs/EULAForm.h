// The licence agreement, shown on every start until the user has agreed. The dialog's result
// tells whether the user agreed; recording the answer is the caller's.
#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace qvx {

class TfrmEULA : public QDialog
{
    Q_OBJECT
public:
    // Shows "licence.txt" from programDir. A file that cannot be read goes to the error reporter
    // and the dialog opens with an empty text.
    explicit TfrmEULA(const QString& programDir, QWidget* parent = nullptr);

    static inline const QString kLicenceFileName = QStringLiteral("licence.txt");

protected:
    // Enter (the keypad's too) presses the button that has the focus, as in any dialog; with the
    // focus in the text it does nothing, so that no one agrees by accident.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void actAgreeExecute();
    void actDisagreeExecute();

    QString m_programDir;
    QPlainTextEdit* mmEULA;
    QPushButton* btnAgree;
    QPushButton* btnDisagree;
};

} // namespace qvx

// TfrmInformation and ShowPopup: the program's one way of showing a message.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace qvx {

// A fixed-size modal dialog: the message in lText and one close button.
class TfrmInformation : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmInformation(QWidget* parent = nullptr);

    // The message, in lText; the dialog keeps its size.
    void setMessage(const QString& message);

private:
    void FormCreate();
    void actOKExecute();
    void TeButton1Click();

    QLabel* lText;
    QPushButton* btnClose;
};

// Shows the message in a TfrmInformation without an owner and returns when the user closed it.
void ShowPopup(const QString& message);

} // namespace qvx

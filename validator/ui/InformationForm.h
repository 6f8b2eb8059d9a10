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

    QLabel* lText;
    QPushButton* btnClose;

private:
    void FormCreate();
    void actOKExecute();
    void TeButton1Click();
};

// Shows the message in a TfrmInformation without an owner and returns when the user closed it.
void ShowPopup(const QString& message);

} // namespace qvx

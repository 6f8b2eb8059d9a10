// TfrmInformation and ShowPopup.
#include "validator/ui/InformationForm.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>

namespace qvx {

TfrmInformation::TfrmInformation(QWidget* parent)
    : QDialog(parent), lText(new QLabel(this)), btnClose(new QPushButton(tr("OK"), this))
{
    auto* actOK = new QAction(this);
    setObjectName(QStringLiteral("frmInformation"));
    setWindowTitle(QStringLiteral("Quorvex"));
    lText->setObjectName(QStringLiteral("lText"));
    lText->setTextFormat(Qt::PlainText);
    lText->setWordWrap(true);
    lText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lText->setGeometry(12, 12, 320, 56);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(244, 76, 88, 28);
    btnClose->setDefault(true);
    actOK->setObjectName(QStringLiteral("actOK"));
    actOK->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    addAction(actOK);
    connect(actOK, &QAction::triggered, this, &TfrmInformation::actOKExecute);
    connect(btnClose, &QPushButton::clicked, this, &TfrmInformation::TeButton1Click);
    FormCreate();
}

void TfrmInformation::FormCreate()
{
    // Sized before the message is set, so the size never depends on the message.
    const int clientHeight = btnClose->y() + btnClose->height() + 8;
    const int clientWidth = btnClose->x() + btnClose->width() + 8;
    setFixedSize(clientWidth, clientHeight);
}

void TfrmInformation::setMessage(const QString& message)
{
    lText->setText(message);
}

void TfrmInformation::actOKExecute()
{
    accept();
}

void TfrmInformation::TeButton1Click()
{
    accept();
}

void ShowPopup(const QString& message)
{
    TfrmInformation dialog;
    dialog.setMessage(message);
    dialog.exec();
}

} // namespace qvx

/*
 * Shows the licence text read from a file in the program's folder and closes with accept() on
 * agree and reject() on disagree, so the caller learns the answer from exec(). The constructor
 * builds the widgets and wires each button through its action. FormCreate lays them out at a fixed
 * size and then loads the text. A failed open or read is reported through ErrorReporter and leaves
 * the text empty, with both buttons still usable. keyPressEvent lets Enter press only a focused
 * button.
 */
#include "validator/dialogs/EULAForm.h"

#include "common/ErrorReporter.h"
#include "validator/dialogs/DialogLayout.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>

namespace qvx {

TfrmEULA::TfrmEULA(const QString& programDir, QWidget* parent)
    : QDialog(parent), m_programDir(programDir), mmEULA(new QPlainTextEdit(this)),
      btnAgree(new QPushButton(tr("I &agree"), this)), btnDisagree(new QPushButton(tr("I &disagree"), this))
{
    auto* ActionList1 = new QObject(this);
    auto* actAgree = new QAction(tr("Agree"), ActionList1);
    auto* actDisagree = new QAction(tr("Disagree"), ActionList1);
    setObjectName(QStringLiteral("frmEULA"));
    setWindowTitle(tr("Quorvex - Licence agreement"));
    mmEULA->setObjectName(QStringLiteral("mmEULA"));
    btnAgree->setObjectName(QStringLiteral("btnAgree"));
    btnDisagree->setObjectName(QStringLiteral("btnDisagree"));
    ActionList1->setObjectName(QStringLiteral("ActionList1"));
    actAgree->setObjectName(QStringLiteral("actAgree"));
    actDisagree->setObjectName(QStringLiteral("actDisagree"));

    mmEULA->setReadOnly(true);
    mmEULA->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    mmEULA->setTabChangesFocus(true); // nothing to type: Tab goes on to the buttons
    // Enter must not agree by accident while the text has the focus.
    btnAgree->setAutoDefault(false);
    btnDisagree->setAutoDefault(false);

    connect(btnAgree, &QPushButton::clicked, actAgree, &QAction::trigger);
    connect(btnDisagree, &QPushButton::clicked, actDisagree, &QAction::trigger);
    connect(actAgree, &QAction::triggered, this, &TfrmEULA::actAgreeExecute);
    connect(actDisagree, &QAction::triggered, this, &TfrmEULA::actDisagreeExecute);

    FormCreate();
}

void TfrmEULA::FormCreate()
{
    using namespace DialogLayout;
    ensurePolished();
    const QFontMetrics metrics(mmEULA->font());
    // The text area is sized in its own font's units, 76 widths of 'n' by 22 lines, so it grows
    // with the font rather than staying a fixed number of pixels.
    mmEULA->setGeometry(kMargin, kMargin, metrics.horizontalAdvance(QLatin1Char('n')) * 76,
                        metrics.lineSpacing() * 22);
    // Both buttons are at least 100 pixels wide. matchButtons only resizes them, so their tops are
    // set next and their left edges by centrePair.
    matchButtons(*btnAgree, *btnDisagree, 100);
    const int buttonsTop = mmEULA->y() + mmEULA->height() + kMargin;
    btnAgree->move(btnAgree->x(), buttonsTop);
    btnDisagree->move(btnDisagree->x(), buttonsTop);
    const int clientWidth = mmEULA->x() + mmEULA->width() + kMargin;
    const int clientHeight = btnAgree->y() + btnAgree->height() + kMargin;
    // centrePair needs the final client width, which comes from the text area, so it runs after
    // that width is known.
    centrePair(*btnAgree, *btnDisagree, clientWidth);
    fixClientSize(*this, clientWidth, clientHeight);

    // Cleared first, so a failed load shows an empty text.
    mmEULA->clear();
    const QString path = QDir(m_programDir).filePath(kLicenceFileName);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qvx::ErrorReporter::reportFileOpenError(QDir::toNativeSeparators(path), file.errorString());
        return;
    }
    const QByteArray text = file.readAll();
    // readAll can fail after a good open. Its error is checked on its own, and partly read text is
    // never shown.
    if (file.error() != QFileDevice::NoError) {
        qvx::ErrorReporter::reportFileOpenError(QDir::toNativeSeparators(path), file.errorString());
        return;
    }
    mmEULA->setPlainText(QString::fromUtf8(text));
    mmEULA->setFocus();
}

void TfrmEULA::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // KeypadModifier is masked off so the keypad's Enter counts as plain, while Shift or Ctrl with
    // Enter falls through to QDialog.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (enter && plain) {
        // Only a focused push button is clicked. With the text focused, Enter falls to QDialog,
        // and since neither button is auto-default, it does not agree.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
            button->click();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void TfrmEULA::actAgreeExecute()
{
    accept();
}

void TfrmEULA::actDisagreeExecute()
{
    reject();
}

} // namespace qvx

/*
 * Lays out the folder field as a line edit that takes the spare width, with a small browse button
 * beside it. The edit's own textChanged is passed on as the widget's signal. The button opens a
 * modal, folder-only picker that starts at the current text, and a chosen folder goes back through
 * setText, so it fires textChanged just as typing does.
 */
#include "validator/dialogs/FolderEdit.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace qvx {

FolderEdit::FolderEdit(QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_browse(new QToolButton(this))
{
    m_edit->setObjectName(QStringLiteral("edit"));
    m_browse->setObjectName(QStringLiteral("btnBrowse"));
    m_browse->setText(QStringLiteral("..."));
    m_browse->setToolTip(tr("Choose a folder"));
    // Focus given to the widget, by tabbing or by a label's buddy shortcut, lands in the line
    // edit.
    setFocusProxy(m_edit);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_browse);

    connect(m_edit, &QLineEdit::textChanged, this, &FolderEdit::textChanged);
    connect(m_browse, &QToolButton::clicked, this, &FolderEdit::browse);
}

QString FolderEdit::text() const
{
    return m_edit->text();
}

void FolderEdit::setText(const QString& text)
{
    m_edit->setText(text);
}

void FolderEdit::browse()
{
    QFileDialog picker(this, tr("Choose a folder"), text());
    picker.setObjectName(QStringLiteral("FolderPicker"));
    picker.setFileMode(QFileDialog::Directory);
    picker.setOption(QFileDialog::ShowDirsOnly, true);
    // Cancelling leaves the text as it was, and so does a picker that returns no selection.
    if (picker.exec() != QDialog::Accepted || picker.selectedFiles().isEmpty())
        return;
    setText(QDir::toNativeSeparators(picker.selectedFiles().constFirst()));
}

} // namespace qvx

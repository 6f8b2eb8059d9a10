// The folder picker over the platform's folder dialog.
#include "validator/ui/FolderPicker.h"

#include <QDir>
#include <QFileDialog>

namespace qvx {

FolderPicker::FolderPicker(QObject* parent) : QObject(parent) {}

bool FolderPicker::execute(QWidget* parent)
{
    const QString chosen = QFileDialog::getExistingDirectory(parent, tr("Select a folder"), m_directory);
    if (chosen.isEmpty())
        return false;
    m_directory = QDir::toNativeSeparators(chosen);
    return true;
}

} // namespace qvx

#include "validator/ui/FolderDropTarget.h"

#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

namespace qvx {

FolderDropTarget::FolderDropTarget(QWidget* window, QLineEdit* field) : QObject(window), m_field(field)
{
    window->setAcceptDrops(true);
    window->installEventFilter(this);
    // The field takes dropped text itself; a dropped folder is taken here before it would paste a URL.
    field->installEventFilter(this);
}

QString FolderDropTarget::droppedFolder(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QFileInfo info(url.toLocalFile());
        if (info.isDir())
            return QDir::toNativeSeparators(QDir::cleanPath(info.absoluteFilePath()));
        if (info.isFile())
            return QDir::toNativeSeparators(info.absolutePath());
    }
    return {};
}

bool FolderDropTarget::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (m_field == nullptr || !m_field->isEnabled() || droppedFolder(drag->mimeData()).isEmpty())
            break;
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString folder = droppedFolder(drop->mimeData());
        // While a scan runs the folder field is disabled: the folder cannot change.
        if (m_field == nullptr || !m_field->isEnabled() || folder.isEmpty())
            break;
        m_field->setText(folder);
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qvx

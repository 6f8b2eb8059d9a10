// Dropping a folder from a file manager anywhere on the window puts it into the folder field (a dropped
// file puts in its folder). The scan is not started: as with the folder picker, Start does that.
#pragma once

#include <QObject>
#include <QPointer>

class QLineEdit;
class QMimeData;

namespace qvx {

class FolderDropTarget : public QObject
{
    Q_OBJECT
public:
    // Both widgets must outlive the target, which the window owns.
    FolderDropTarget(QWidget* window, QLineEdit* field);

    // The local folder that the dragged data names, in the platform's separators; empty if none.
    static QString droppedFolder(const QMimeData* data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QLineEdit> m_field;
};

} // namespace qvx

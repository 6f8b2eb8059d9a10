// The folder picker shared by the folder field and the log export: it remembers the last folder.
#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace qvx {

class FolderPicker : public QObject
{
    Q_OBJECT

public:
    explicit FolderPicker(QObject* parent = nullptr);

    // The folder the picker opens with; after a confirmed run, the folder chosen.
    QString directory() const { return m_directory; }
    void setDirectory(const QString& directory) { m_directory = directory; }

    // Runs the picker modally. True when the user confirmed; directory() is then the choice.
    bool execute(QWidget* parent);

private:
    QString m_directory;
};

} // namespace qvx

// A folder field with its own browse button: a line edit for typing or pasting a folder and a
// button that opens a folder picker starting at the typed folder.
#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace qvx {

class FolderEdit : public QWidget
{
    Q_OBJECT
public:
    explicit FolderEdit(QWidget* parent = nullptr);

    QString text() const;
    // Emits textChanged when the text differs.
    void setText(const QString& text);

    // The line edit is named "edit", the button "btnBrowse"; the picker is a QFileDialog named
    // "FolderPicker".
    QLineEdit* lineEdit() const { return m_edit; }
    QToolButton* browseButton() const { return m_browse; }

signals:
    // Every change of the text: typing, pasting, setText and a folder chosen in the picker.
    void textChanged(const QString& text);

private:
    void browse();

    QLineEdit* m_edit;
    QToolButton* m_browse;
};

} // namespace qvx

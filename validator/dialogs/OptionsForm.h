// The options dialog: the skin folder and the skin, and how the scan reads (from the disk past the
// system's cache or through it, how many files at once, and whether it remembers file contents). Confirming
// applies the skin to every window, records the settings and updates the program's skin folder; cancelling
// changes nothing.
#pragma once

#include <QDialog>

class QCheckBox;
class QSpinBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace qvx {

class FolderEdit;
class SettingsStore;
class SkinManager;

class TfrmOptions : public QDialog
{
    Q_OBJECT
public:
    // skinFolder is the program-wide skin folder: shown at start, replaced on confirmation.
    TfrmOptions(SkinManager& skins, SettingsStore& store, QString& skinFolder, QWidget* parent = nullptr);

    // Also the close box and Escape: nothing is kept.
    void reject() override;

private:
    void FormCreate();
    void edSkinFolderChange();
    void actOKExecute();
    void actCancelExecute();
    void fillSkins();
    void enableCatalogueControls();

    SkinManager& m_skins;
    SettingsStore& m_store;
    QString& m_skinFolder;
    // The skin manager's folder when the dialog opened; the folder field changes it as the user
    // types, so cancelling puts it back.
    QString m_initialManagerFolder;

    QGroupBox* gbOptions;
    FolderEdit* edSkinFolder;
    QComboBox* cbSkins;
    QGroupBox* gbScan;
    QCheckBox* cbDeviceReads;
    QSpinBox* seReaders;
    QCheckBox* cbRememberContents;
    QLineEdit* edCatalogueFile;
    QCheckBox* cbCheckPortion;
    QSpinBox* sePortion;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};

} // namespace qvx

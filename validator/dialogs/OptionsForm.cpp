/*
 * Builds the preferences dialog as two group boxes, Appearance above Scan, placed by hand with OK
 * and Cancel centred underneath. The constructor creates and wires the widgets, then FormCreate
 * sizes the window and loads the current values from the skin manager and the settings store.
 * Editing the skin folder moves the skin manager at once and refills the skin list, so the list
 * always shows the skins of the typed folder. OK writes every control to the store and to the
 * caller's skin folder, while reject puts back the manager folder captured at construction.
 */
#include "validator/dialogs/OptionsForm.h"

#include "validator/dialogs/DialogLayout.h"
#include "validator/dialogs/FolderEdit.h"
#include "validator/settings/SettingsKeys.h"
#include "validator/settings/SettingsStore.h"
#include "validator/settings/SkinManager.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>

namespace qvx {

// m_initialManagerFolder is read from the manager here, before FormCreate's setText can move the
// manager to another folder through edSkinFolderChange.
TfrmOptions::TfrmOptions(SkinManager& skins, SettingsStore& store, QString& skinFolder, QWidget* parent)
    : QDialog(parent), m_skins(skins), m_store(store), m_skinFolder(skinFolder),
      m_initialManagerFolder(skins.skinFolder()), gbOptions(new QGroupBox(tr("Appearance"), this)),
      edSkinFolder(new FolderEdit(gbOptions)), cbSkins(new QComboBox(gbOptions)),
      gbScan(new QGroupBox(tr("Scan"), this)),
      cbDeviceReads(new QCheckBox(tr("Read from the &disk, past the system's cache"), gbScan)),
      seReaders(new QSpinBox(gbScan)),
      cbRememberContents(new QCheckBox(tr("&Remember file contents and report silent changes"), gbScan)),
      edCatalogueFile(new QLineEdit(gbScan)), cbCheckPortion(new QCheckBox(tr("Check at &most"), gbScan)),
      sePortion(new QSpinBox(gbScan)), btnOK(new QPushButton(tr("OK"), this)),
      btnCancel(new QPushButton(tr("Cancel"), this))
{
    auto* sLabel1 = new QLabel(tr("Skin &folder:"), gbOptions);
    auto* sLabel2 = new QLabel(tr("&Skin:"), gbOptions);
    auto* lReaders = new QLabel(tr("Files read at &once:"), gbScan);
    auto* lCatalogueFile = new QLabel(tr("&Catalogue file:"), gbScan);
    auto* lPortion = new QLabel(tr("% per scan, oldest first"), gbScan);
    // The actions are children of a plain QObject owned by the dialog, so they are deleted with
    // it; the buttons reach the handlers only through these actions.
    auto* ActionList1 = new QObject(this);
    auto* actOK = new QAction(tr("OK"), ActionList1);
    auto* actCancel = new QAction(tr("Cancel"), ActionList1);
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(tr("Preferences"));
    gbOptions->setObjectName(QStringLiteral("gbOptions"));
    sLabel1->setObjectName(QStringLiteral("sLabel1"));
    sLabel2->setObjectName(QStringLiteral("sLabel2"));
    edSkinFolder->setObjectName(QStringLiteral("edSkinFolder"));
    cbSkins->setObjectName(QStringLiteral("cbSkins"));
    gbScan->setObjectName(QStringLiteral("gbScan"));
    cbDeviceReads->setObjectName(QStringLiteral("cbDeviceReads"));
    lReaders->setObjectName(QStringLiteral("lReaders"));
    seReaders->setObjectName(QStringLiteral("seReaders"));
    cbRememberContents->setObjectName(QStringLiteral("cbRememberContents"));
    lCatalogueFile->setObjectName(QStringLiteral("lCatalogueFile"));
    edCatalogueFile->setObjectName(QStringLiteral("edCatalogueFile"));
    cbCheckPortion->setObjectName(QStringLiteral("cbCheckPortion"));
    sePortion->setObjectName(QStringLiteral("sePortion"));
    lPortion->setObjectName(QStringLiteral("lPortion"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    ActionList1->setObjectName(QStringLiteral("ActionList1"));
    actOK->setObjectName(QStringLiteral("actOK"));
    actCancel->setObjectName(QStringLiteral("actCancel"));

    sLabel1->setBuddy(edSkinFolder);
    sLabel2->setBuddy(cbSkins);
    cbSkins->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // As the default button, OK is pressed by Enter anywhere in the dialog unless the focused
    // control handles the key itself.
    btnOK->setDefault(true);

    auto* grid = new QGridLayout(gbOptions);
    grid->addWidget(sLabel1, 0, 0);
    grid->addWidget(edSkinFolder, 1, 0);
    grid->addWidget(sLabel2, 2, 0);
    grid->addWidget(cbSkins, 3, 0);

    // Without the cache, a file that was read or written recently is still read from the disk: the
    // check is of the disk, not of memory. 0 readers lets the program choose from the disk.
    cbDeviceReads->setToolTip(tr("Files that were read or written recently are read from the disk again"));
    // 0 is shown as "Automatic" and stored as an empty text on OK; 1 to 256 are stored as the
    // number.
    seReaders->setRange(0, 256);
    seReaders->setSpecialValueText(tr("Automatic"));
    lReaders->setBuddy(seReaders);
    auto* scanGrid = new QGridLayout(gbScan);
    scanGrid->addWidget(cbDeviceReads, 0, 0, 1, 2);
    scanGrid->addWidget(lReaders, 1, 0);
    scanGrid->addWidget(seReaders, 1, 1);
    // A catalogue beside the files (on a backup drive, say) travels with them; empty keeps one per
    // folder in the user's data folder.
    cbRememberContents->setToolTip(
        tr("Each file's content is remembered; a later scan reports files whose content changed though "
           "they were not modified"));
    edCatalogueFile->setPlaceholderText(tr("One per folder, in your data folder"));
    lCatalogueFile->setBuddy(edCatalogueFile);
    scanGrid->addWidget(cbRememberContents, 2, 0, 1, 2);
    scanGrid->addWidget(lCatalogueFile, 3, 0);
    scanGrid->addWidget(edCatalogueFile, 3, 1);
    // A large store is checked a slice a scan: the files verified longest ago (or never) first.
    cbCheckPortion->setToolTip(tr("With remembered contents, each scan reads only a share of the folder's "
                                  "bytes; a few scans read every file once"));
    sePortion->setRange(1, 100);
    lPortion->setBuddy(sePortion);
    auto* portionRow = new QHBoxLayout;
    portionRow->addWidget(cbCheckPortion);
    portionRow->addWidget(sePortion);
    portionRow->addWidget(lPortion);
    portionRow->addStretch(1);
    scanGrid->addLayout(portionRow, 4, 0, 1, 2);
    scanGrid->setColumnStretch(0, 1);

    // The buttons go through the actions, so actOKExecute and actCancelExecute are the single
    // place where each choice is handled.
    connect(btnOK, &QPushButton::clicked, actOK, &QAction::trigger);
    connect(btnCancel, &QPushButton::clicked, actCancel, &QAction::trigger);
    connect(actOK, &QAction::triggered, this, &TfrmOptions::actOKExecute);
    connect(actCancel, &QAction::triggered, this, &TfrmOptions::actCancelExecute);
    // Every keystroke in the folder field moves the skin manager, not only the final choice.
    connect(edSkinFolder, &FolderEdit::textChanged, this, &TfrmOptions::edSkinFolderChange);
    // Both boxes share one handler, which recomputes all three dependent enables from both boxes'
    // states.
    connect(cbRememberContents, &QCheckBox::toggled, this, &TfrmOptions::enableCatalogueControls);
    connect(cbCheckPortion, &QCheckBox::toggled, this, &TfrmOptions::enableCatalogueControls);

    // FormCreate runs after the connections, so loading the values already fires the folder and
    // enable handlers.
    FormCreate();
}

void TfrmOptions::FormCreate()
{
    using namespace DialogLayout;
    // Polishing first applies the style, so the size hints used below are the ones the widgets
    // will really have.
    ensurePolished();
    const QSize groupSize = gbOptions->sizeHint();
    // Both groups take the width of the wider one, and never less than 400 pixels; for example,
    // hints of 320 and 380 give 400 to each.
    const int groupWidth = std::max({groupSize.width(), gbScan->sizeHint().width(), 400});
    gbOptions->setGeometry(kMargin, kMargin, groupWidth, groupSize.height());
    gbScan->setGeometry(kMargin, gbOptions->y() + gbOptions->height() + kMargin, groupWidth,
                        gbScan->sizeHint().height());
    matchButtons(*btnOK, *btnCancel);
    // The button row sits one margin below the Scan group; matchButtons has already given the pair
    // a common size.
    const int buttonsTop = gbScan->y() + gbScan->height() + kMargin;
    btnOK->move(btnOK->x(), buttonsTop);
    btnCancel->move(btnCancel->x(), buttonsTop);
    // The client area ends one margin right of the groups and one margin below the buttons.
    const int clientWidth = gbOptions->x() + gbOptions->width() + kMargin;
    const int clientHeight = btnOK->y() + btnOK->height() + kMargin;
    centrePair(*btnOK, *btnCancel, clientWidth);
    fixClientSize(*this, clientWidth, clientHeight);

    // When the program-wide folder differs from the field's initial empty text, this emits
    // textChanged and calls edSkinFolderChange. The manager is then moved to that folder before
    // the list is filled below.
    edSkinFolder->setText(m_skinFolder);
    fillSkins();
    cbDeviceReads->setChecked(m_store.readBool(SettingsKeys::kDeviceReads, true));
    // An empty or non-numeric stored value gives 0 from toInt, which the spin box shows as
    // Automatic.
    seReaders->setValue(m_store.readText(SettingsKeys::kReaders).toInt());
    cbRememberContents->setChecked(m_store.readBool(SettingsKeys::kRememberContents, false));
    edCatalogueFile->setText(m_store.readText(SettingsKeys::kCatalogueFile));
    cbCheckPortion->setChecked(m_store.readBool(SettingsKeys::kCheckPortion, false));
    // The spin box clamps whatever comes back to its range of 1 to 100.
    sePortion->setValue(SettingsKeys::portionPercentFrom(m_store.readText(SettingsKeys::kPortionPercent)));
    // This is called directly because setChecked emits toggled only on a change; stored false
    // values leave both boxes unchecked and fire nothing.
    enableCatalogueControls();
}

// The catalogue's file and share only count with remembered contents, the share's size only when a
// share is checked; what they hold is kept either way.
void TfrmOptions::enableCatalogueControls()
{
    // For example, remember off with portion checked disables all three controls, and remember on
    // with portion off enables the file field and the box but not the percentage.
    const bool remember = cbRememberContents->isChecked();
    edCatalogueFile->setEnabled(remember);
    cbCheckPortion->setEnabled(remember);
    const bool portion = remember && cbCheckPortion->isChecked();
    sePortion->setEnabled(portion);
}

void TfrmOptions::fillSkins()
{
    // The list is rebuilt from scratch on each folder change. findText gives -1 when the manager's
    // current skin is not in the new folder, which leaves nothing selected.
    cbSkins->clear();
    cbSkins->addItems(m_skins.skinNames());
    cbSkins->setCurrentIndex(
        cbSkins->findText(m_skins.skinName(), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void TfrmOptions::edSkinFolderChange()
{
    // The manager follows the typed text at once; only reject puts the old folder back.
    m_skins.setSkinFolder(edSkinFolder->text());
    fillSkins();
}

void TfrmOptions::actOKExecute()
{
    // The skin name is set on the manager before the settings are written. An empty selection
    // passes an empty name.
    m_skins.setSkinName(cbSkins->currentText());
    m_skinFolder = edSkinFolder->text();
    m_store.writeText(SettingsKeys::kSkinFolder, edSkinFolder->text());
    m_store.writeText(SettingsKeys::kSelectedSkin, cbSkins->currentText());
    m_store.writeBool(SettingsKeys::kDeviceReads, cbDeviceReads->isChecked());
    // Automatic (0) is written as an empty text, so reading it back gives 0 again.
    m_store.writeText(SettingsKeys::kReaders,
                      seReaders->value() > 0 ? QString::number(seReaders->value()) : QString());
    m_store.writeBool(SettingsKeys::kRememberContents, cbRememberContents->isChecked());
    // Surrounding blanks are dropped, so a field of only spaces is stored as empty, which means
    // one catalogue per folder in the data folder.
    m_store.writeText(SettingsKeys::kCatalogueFile, edCatalogueFile->text().trimmed());
    m_store.writeBool(SettingsKeys::kCheckPortion, cbCheckPortion->isChecked());
    // The percentage is stored even when its control is disabled, so it comes back the next time
    // the option is turned on.
    m_store.writeText(SettingsKeys::kPortionPercent, QString::number(sePortion->value()));
    accept();
}

void TfrmOptions::actCancelExecute()
{
    reject();
}

void TfrmOptions::reject()
{
    // Only the manager's folder needs undoing, because the store, the skin name and m_skinFolder
    // change only in actOKExecute.
    m_skins.setSkinFolder(m_initialManagerFolder);
    QDialog::reject();
}

} // namespace qvx

// The options dialog with a real skin manager, store and skin folders: change, confirm, cancel.
// Covers validator/dialogs/OptionsForm.cpp and FolderEdit.cpp, and DialogLayout.cpp through the layout
// checks.
#include "tests/support/ModalAnswer.h"
#include "tests/validator/dialogs/LayoutChecks.h"
#include "validator/dialogs/FolderEdit.h"
#include "validator/dialogs/OptionsForm.h"
#include "validator/settings/SettingsStore.h"
#include "validator/settings/SkinManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {
const QString kFirst = QStringLiteral("MacOS (internal)");
// An internal skin. Unlike folder skins, it stays in the list when the skin folder changes.
const QString kDark = QStringLiteral("Graphite (internal)");
} // namespace

class tst_OptionsForm : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void opensWithCurrentState();
    void typingMissingFolderLeavesInternalSkins();
    void confirmWithEmptySkinAppliesFirstInternal();
    void confirmChosenFolderSkin();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void browseButtonSetsFolder();
    void scanSettingsRoundTrip_data();
    void scanSettingsRoundTrip();
    void catalogueControlsFollowTheirCheckBoxes();

private:
    std::unique_ptr<qvx::TfrmOptions> open();
    // Looks a control up by object name and ends the whole run with qFatal if it is missing, so
    // callers never get a null pointer. QVERIFY cannot be used here, because it returns from a
    // function that returns void and this one returns T*.
    template <typename T> T* child(const char* name)
    {
        T* found = m_dialog->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }

    // Holds the skin folders and the settings file. It is recreated in init, so each test starts
    // with fresh folders and a store with no keys.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<qvx::SkinManager> m_skins;
    std::unique_ptr<qvx::SettingsStore> m_store;
    QString m_skinFolder;
    // Declared last, so it is destroyed before the skin manager and store it was given; cleanup
    // also resets it explicitly.
    std::unique_ptr<qvx::TfrmOptions> m_dialog;
};

void tst_OptionsForm::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_skinFolder = m_dir->filePath(QStringLiteral("skins"));
    // Beta is created before Alpha, plus a folder whose name starts with a dot.
    // opensWithCurrentState expects the list to read Alpha then Beta, with no entry for the dotted
    // folder.
    for (const char* skin : {"Beta", "Alpha", ".old"}) {
        const QString folder = m_skinFolder + QLatin1Char('/') + QLatin1String(skin);
        QVERIFY(QDir().mkpath(folder));
        QFile sheet(folder + QStringLiteral("/skin.qss"));
        QVERIFY(sheet.open(QIODevice::WriteOnly));
        // Each sheet carries its skin's name in a CSS comment, so no two sheets are the same.
        sheet.write(QByteArray("QWidget { color: #345; } /* ") + skin + " */");
    }
    m_skins = std::make_unique<qvx::SkinManager>();
    // An active manager with the folder skin Beta selected: the state the dialog must open with.
    m_skins->setActive(true);
    m_skins->setSkinFolder(m_skinFolder);
    m_skins->setSkinName(QStringLiteral("Beta"));
    // No settings file exists yet, so the cancel test can check that no key was written.
    m_store = std::make_unique<qvx::SettingsStore>(m_dir->filePath(QStringLiteral("qvx.xml")));
}

void tst_OptionsForm::cleanup()
{
    m_dialog.reset();
    // Confirming applies a skin to the application, which outlives each test function, so its
    // stylesheet is cleared here.
    qApp->setStyleSheet({});
}

std::unique_ptr<qvx::TfrmOptions> tst_OptionsForm::open()
{
    // Shows the dialog without waiting; tests that check geometry wait for it to be exposed
    // themselves.
    auto dialog = std::make_unique<qvx::TfrmOptions>(*m_skins, *m_store, m_skinFolder);
    dialog->show();
    return dialog;
}

void tst_OptionsForm::opensWithCurrentState()
{
    m_dialog = open();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    QCOMPARE(child<qvx::FolderEdit>("edSkinFolder")->text(), m_skinFolder);
    auto* skins = child<QComboBox>("cbSkins");
    QStringList items;
    for (int i = 0; i < skins->count(); ++i)
        items << skins->itemText(i);
    const QStringList folderSkins{QStringLiteral("Alpha"), QStringLiteral("Beta")};
    // Internal skins come first, then the folder's skins in name order.
    QCOMPARE(items, qvx::SkinManager::internalSkinNames() + folderSkins);
    QCOMPARE(skins->currentText(), QStringLiteral("Beta"));

    QVERIFY(child<QCheckBox>("cbDeviceReads")->isChecked()); // by default the disk, past the cache
    QCOMPARE(child<QSpinBox>("seReaders")->value(), 0);
    // A value of 0 is shown as the special text "Automatic".
    QCOMPARE(child<QSpinBox>("seReaders")->text(), QStringLiteral("Automatic"));
    QVERIFY(!child<QCheckBox>("cbRememberContents")->isChecked()); // opt-in
    QVERIFY(child<QLineEdit>("edCatalogueFile")->text().isEmpty());
    QVERIFY(!child<QCheckBox>("cbCheckPortion")->isChecked()); // every file, unless asked
    QCOMPARE(child<QSpinBox>("sePortion")->minimum(), 1);
    QCOMPARE(child<QSpinBox>("sePortion")->maximum(), 100);
    // The share's row is whole: its texts are not cut, and it lies within the scan's group.
    for (const char* name : {"cbCheckPortion", "sePortion", "lPortion"}) {
        const auto* control = child<QWidget>(name);
        QVERIFY2(control->width() >= control->sizeHint().width(), name);
        QVERIFY2(child<QGroupBox>("gbScan")->rect().contains(control->geometry()), name);
    }
    // The scan and options groups have the same width.
    QCOMPARE(child<QGroupBox>("gbScan")->width(), child<QGroupBox>("gbOptions")->width());

    const auto* group = child<QGroupBox>("gbOptions");
    const auto* ok = child<QPushButton>("btnOK");
    const auto* cancel = child<QPushButton>("btnCancel");
    QCOMPARE(m_dialog->width(), group->x() + group->width() + 8);
    QCOMPARE(m_dialog->height(), ok->y() + ok->height() + 8);
    // The same pair centring as the licence dialog: the pair is twice a button's width plus an
    // 8-pixel gap.
    QCOMPARE(ok->x(), (m_dialog->width() - (2 * ok->width() + 8)) / 2);
    QCOMPARE(cancel->x(), ok->x() + ok->width() + 8);
    QCOMPARE(cancel->y(), ok->y());
    verifyFixedAndTidy(*m_dialog);
    // The OK and Cancel actions are children of the ActionList1 object, not direct children of the
    // dialog.
    for (const char* action : {"actOK", "actCancel"})
        QVERIFY(m_dialog->findChild<QObject*>(QStringLiteral("ActionList1"))->findChild<QAction*>(action));
}

void tst_OptionsForm::typingMissingFolderLeavesInternalSkins()
{
    // Run once with a folder skin in use and once with an internal one.
    for (const QString& inUse : {QStringLiteral("Beta"), kDark}) {
        m_skins->setSkinName(inUse);
        m_dialog = open();
        auto* edit = child<qvx::FolderEdit>("edSkinFolder")->lineEdit();
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("/nowhere"));
        QCOMPARE(m_skins->skinFolder(), m_skinFolder + QStringLiteral("/nowhere"));
        auto* skins = child<QComboBox>("cbSkins");
        QCOMPARE(skins->count(), qvx::SkinManager::internalSkinNames().size());
        // In a missing folder the folder skin Beta is gone, so nothing is selected; the internal
        // skin kDark stays selected.
        QCOMPARE(skins->currentText(), inUse == kDark ? kDark : QString());
        // The skin in use is not reloaded by a change of folder.
        QCOMPARE(m_skins->skinName(), inUse);
    }
}

void tst_OptionsForm::confirmWithEmptySkinAppliesFirstInternal()
{
    m_dialog = open();
    const QString missing = m_dir->filePath(QStringLiteral("missing"));
    child<qvx::FolderEdit>("edSkinFolder")->setText(missing);
    // Moving to a missing folder leaves no skin selected, because Beta was a folder skin.
    QCOMPARE(child<QComboBox>("cbSkins")->currentText(), QString());
    QTest::mouseClick(child<QPushButton>("btnOK"), Qt::LeftButton);

    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    QVERIFY(!m_dialog->isVisible());
    QVERIFY(m_store->contains(QStringLiteral("SelectedSkin")));
    // The key is written with empty text. The "unset" default tells an empty value apart from a
    // missing key.
    QCOMPARE(m_store->readText(QStringLiteral("SelectedSkin"), QStringLiteral("unset")), QString());
    QCOMPARE(m_store->readText(QStringLiteral("SkinFolder3.6")), missing);
    QCOMPARE(m_skinFolder, missing);
    // An empty choice falls back to the first internal skin, whose resource stylesheet becomes the
    // application's stylesheet.
    QCOMPARE(m_skins->skinName(), kFirst);
    QCOMPARE(m_skins->skinFolder(), missing);
    QFile first(QStringLiteral(":/qvx/skins/macos.qss"));
    QVERIFY(first.open(QIODevice::ReadOnly));
    QCOMPARE(qApp->styleSheet(), QString::fromUtf8(first.readAll()));
}

void tst_OptionsForm::confirmChosenFolderSkin()
{
    m_dialog = open();
    auto* skins = child<QComboBox>("cbSkins");
    skins->setCurrentIndex(skins->findText(QStringLiteral("Alpha")));
    // The OK action confirms just as the button does.
    child<QAction>("actOK")->trigger();
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    QCOMPARE(m_skins->skinName(), QStringLiteral("Alpha"));
    QCOMPARE(m_store->readText(QStringLiteral("SelectedSkin")), QStringLiteral("Alpha"));
    QCOMPARE(m_store->readText(QStringLiteral("SkinFolder3.6")), m_skinFolder);
}

void tst_OptionsForm::cancelChangesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("button") << "button";
    QTest::newRow("escape") << "escape";
    QTest::newRow("close box") << "close";
}

void tst_OptionsForm::cancelChangesNothing()
{
    QFETCH(QString, how);
    const QString sheetBefore = qApp->styleSheet();
    const QString folderBefore = m_skinFolder;
    m_dialog = open();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    const QString elsewhere = m_dir->filePath(QStringLiteral("elsewhere"));
    child<qvx::FolderEdit>("edSkinFolder")->setText(elsewhere);
    auto* skins = child<QComboBox>("cbSkins");
    // The folder, skin and scan settings are all changed before cancelling, so each can be shown
    // to be undone.
    skins->setCurrentIndex(skins->findText(kDark));
    child<QCheckBox>("cbDeviceReads")->setChecked(false);
    child<QSpinBox>("seReaders")->setValue(3);
    if (how == QLatin1String("button"))
        QTest::mouseClick(child<QPushButton>("btnCancel"), Qt::LeftButton);
    else if (how == QLatin1String("escape"))
        QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
    else
        m_dialog->close();

    QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
    QVERIFY(!m_dialog->isVisible());
    // None of the changed settings reaches the store. The folder string, the manager and the
    // application stylesheet are all as they were before the dialog opened.
    QVERIFY(!m_store->contains(QStringLiteral("SelectedSkin")));
    QVERIFY(!m_store->contains(QStringLiteral("SkinFolder3.6")));
    QVERIFY(!m_store->contains(QStringLiteral("ReadFromDevice")));
    QVERIFY(!m_store->contains(QStringLiteral("Readers")));
    QCOMPARE(m_skinFolder, folderBefore);
    QCOMPARE(m_skins->skinName(), QStringLiteral("Beta"));
    QCOMPARE(m_skins->skinFolder(), folderBefore);
    QCOMPARE(qApp->styleSheet(), sheetBefore);
}

void tst_OptionsForm::browseButtonSetsFolder()
{
    m_dialog = open();
    const QString chosen = m_dir->filePath(QStringLiteral("chosen"));
    QVERIFY(QDir().mkpath(chosen + QStringLiteral("/Gamma")));
    bool answered = false;
    // Armed before the browse click opens the picker. It checks that the picker starts at the
    // current skin folder, then picks the new folder.
    answerWhenShown<QFileDialog>(QStringLiteral("FolderPicker"), [&](QFileDialog* picker) {
        QCOMPARE(picker->directory().absolutePath(), QDir(m_skinFolder).absolutePath());
        picker->setDirectory(chosen);
        picker->selectFile(chosen);
        // QFileDialog declares accept as protected, so it is called through QDialog.
        static_cast<QDialog*>(picker)->accept();
        answered = true;
    });
    child<qvx::FolderEdit>("edSkinFolder")->browseButton()->click();
    QVERIFY(answered);
    QCOMPARE(QDir(child<qvx::FolderEdit>("edSkinFolder")->text()), QDir(chosen));
    // Gamma becomes a skin once its parent folder is chosen, so the skin list is reloaded from the
    // new folder.
    QVERIFY(child<QComboBox>("cbSkins")->findText(QStringLiteral("Gamma")) >= 0);
}

// The scan's settings: shown as stored, written on OK as the user left them, and shown so again.
void tst_OptionsForm::scanSettingsRoundTrip_data()
{
    QTest::addColumn<bool>("deviceReads");
    QTest::addColumn<int>("readers");
    QTest::addColumn<QString>("storedReaders");
    QTest::addColumn<bool>("remember");
    QTest::addColumn<QString>("catalogueFile");
    QTest::addColumn<bool>("checkPortion");
    QTest::addColumn<int>("portion");
    // storedReaders is the text written under "Readers": empty for 0 (automatic), otherwise the
    // number. The share's size is written even when the share is not checked, as the rows with 25
    // and 100 show.
    QTest::newRow("through the cache, one at a time")
        << false << 1 << QStringLiteral("1") << false << QString() << false << 25;
    QTest::newRow("from the disk, 32 at a time")
        << true << 32 << QStringLiteral("32") << false << QString() << false << 100;
    QTest::newRow("from the disk, automatic, remembered")
        << true << 0 << QString() << true << QStringLiteral("backup/catalogue.sqlite") << false << 25;
    QTest::newRow("remembered, 5 % a scan") << true << 0 << QString() << true << QString() << true << 5;
}

void tst_OptionsForm::scanSettingsRoundTrip()
{
    QFETCH(bool, deviceReads);
    QFETCH(int, readers);
    QFETCH(QString, storedReaders);
    QFETCH(bool, remember);
    QFETCH(QString, catalogueFile);
    QFETCH(bool, checkPortion);
    QFETCH(int, portion);
    m_dialog = open();
    child<QCheckBox>("cbDeviceReads")->setChecked(deviceReads);
    child<QSpinBox>("seReaders")->setValue(readers);
    child<QCheckBox>("cbRememberContents")->setChecked(remember);
    child<QLineEdit>("edCatalogueFile")->setText(catalogueFile);
    child<QCheckBox>("cbCheckPortion")->setChecked(checkPortion);
    child<QSpinBox>("sePortion")->setValue(portion);
    child<QAction>("actOK")->trigger();
    // Each readBool default is the opposite of the expected value, so a missing key fails the
    // comparison.
    QCOMPARE(m_store->readBool(QStringLiteral("ReadFromDevice"), !deviceReads), deviceReads);
    QCOMPARE(m_store->readText(QStringLiteral("Readers"), QStringLiteral("unset")), storedReaders);
    QCOMPARE(m_store->readBool(QStringLiteral("RememberContents"), !remember), remember);
    QCOMPARE(m_store->readText(QStringLiteral("CatalogueFile"), QStringLiteral("unset")), catalogueFile);
    QCOMPARE(m_store->readBool(QStringLiteral("CheckPortion"), !checkPortion), checkPortion);
    QCOMPARE(m_store->readText(QStringLiteral("PortionPercent")), QString::number(portion));

    // A new dialog is read from the store; assigning it destroys the confirmed one first.
    m_dialog = open();
    QCOMPARE(child<QCheckBox>("cbDeviceReads")->isChecked(), deviceReads);
    QCOMPARE(child<QSpinBox>("seReaders")->value(), readers);
    QCOMPARE(child<QCheckBox>("cbRememberContents")->isChecked(), remember);
    QCOMPARE(child<QLineEdit>("edCatalogueFile")->text(), catalogueFile);
    QCOMPARE(child<QCheckBox>("cbCheckPortion")->isChecked(), checkPortion);
    QCOMPARE(child<QSpinBox>("sePortion")->value(), portion);
}

// The catalogue's file and the share are only open to change when they count: with remembered
// contents, and for the share's size with the share checked.
void tst_OptionsForm::catalogueControlsFollowTheirCheckBoxes()
{
    m_dialog = open();
    auto* remember = child<QCheckBox>("cbRememberContents");
    auto* portion = child<QCheckBox>("cbCheckPortion");
    // Returns one digit per control, in order: the catalogue file, the share checkbox, the share
    // size; 1 means enabled.
    const auto enabled = [this] {
        QString states;
        for (const char* name : {"edCatalogueFile", "cbCheckPortion", "sePortion"})
            states += child<QWidget>(name)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return states;
    };
    QCOMPARE(enabled(), QStringLiteral("000")); // remembering is off by default
    remember->setChecked(true);
    // Remembering enables the file and the share checkbox; the size waits for the share to be
    // checked.
    QCOMPARE(enabled(), QStringLiteral("110"));
    portion->setChecked(true);
    QCOMPARE(enabled(), QStringLiteral("111"));
    remember->setChecked(false);
    // Turning remembering off disables all three, even though the share stays checked.
    QCOMPARE(enabled(), QStringLiteral("000"));
    QVERIFY(portion->isChecked()); // kept for when remembering is on again
}

QTEST_MAIN(tst_OptionsForm)
#include "tst_OptionsForm.moc"

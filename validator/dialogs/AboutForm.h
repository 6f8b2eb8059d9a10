// The about dialog: what the program is, its version, its maker and three web addresses.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace qvx {

class WebLabel;

class TfrmAbout : public QDialog
{
    Q_OBJECT
public:
    // versionText is shown exactly as given (empty when the program carries no version). Without
    // updatesOffered (a build with no update server) the updates address is left out.
    explicit TfrmAbout(const QString& versionText, bool updatesOffered = true, QWidget* parent = nullptr);

private:
    void FormCreate();
    void actCloseExecute();

    QString m_versionText;
    QLabel* lblDescription;
    QLabel* lVersion;
    QLabel* lblFreeware;
    QLabel* lblHomeURL;
    QLabel* lblSupportURL;
    QLabel* lblUpdatesURL;
    WebLabel* lHomeURL;
    WebLabel* lSupportURL;
    WebLabel* lUpdatesURL;
    QPushButton* btnClose;
};

} // namespace qvx

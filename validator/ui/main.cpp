// The validator's entry point: the application titled "Quorvex" and its main window.
#include "MainForm.h"
#include "QvxVersion.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Quorvex"));
    QApplication::setApplicationVersion(QStringLiteral(QVX_VERSION_TEXT));
    TfrmMain frmMain;
    frmMain.show();
    return QApplication::exec();
}

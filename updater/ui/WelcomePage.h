// The wizard's first page (wzWelcome): the program, the installed version and the information URL as
// the parameters give them, and the parameters as read below.
#pragma once

#include "updater/ui/FormPage.h"

class QLabel;

namespace wrenlift {

class WelcomePage : public FormPage
{
    Q_OBJECT
public:
    explicit WelcomePage(WizardControl* wizard);

    // The parameters as read, echoed whole.
    void showEcho(const QString& echo);
    // What the parameters name; no program name is shown as unknown. `url` is ready for display.
    void showParameters(const QString& programName, const QString& installedVersion, const QString& url);

protected:
    void arrangeContent() override;

private:
    QLabel* lblProgramNameWC = nullptr;
    QLabel* lblInstalledVersionWC = nullptr;
    QLabel* lblURLWC = nullptr;
    QLabel* lblParams = nullptr;
};

} // namespace wrenlift

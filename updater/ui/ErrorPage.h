// The wizard's error page (wzError): why the update failed or was aborted, with Finish as the way out.
#pragma once

#include "updater/ui/FormPage.h"

class QLabel;

namespace wrenlift {

class ErrorPage : public FormPage
{
    Q_OBJECT
public:
    explicit ErrorPage(WizardControl* wizard);

    void showMessage(const QString& message);

private:
    QLabel* lblUpdateError = nullptr;
};

} // namespace wrenlift

/*
 * Page built once with a word-wrapped message label sized by the table (561 by 258). showMessage
 * leaves Finish as the only button and replaces the text.
 */
#include "updater/ui/ErrorPage.h"

#include "updater/ui/MessageLabel.h"
#include "updater/ui/PageParts.h"

namespace wrenlift {

using namespace PageParts;

ErrorPage::ErrorPage(WizardControl* wizard)
    : FormPage(wizard, {"wzError", tr("Update failed or aborted"),
                        tr("Wrenlift is unable to complete the update. Click finish to exit."),
                        Back | Next | Cancel, AllButtons})
{
    lblUpdateError = makeLabel<MessageLabel>(this, "lblUpdateError", QString());
    lblUpdateError->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblUpdateError->setWordWrap(true);
}

void ErrorPage::showMessage(const QString& message)
{
    setVisibleButtons(Finish);
    lblUpdateError->setText(message);
}

} // namespace wrenlift

/*
 * Builds the welcome page's three caption and value rows and the parameter echo below them. Values
 * start as N/A, and the echo starts empty, until showParameters and showEcho fill them.
 * arrangeContent lines the values up beside their captions, starting from the x the layout table
 * gives lblProgramNameWC.
 */
#include "updater/ui/WelcomePage.h"

#include "common/ElidedLabel.h"
#include "updater/net/TransferText.h"
#include "updater/ui/FMainLayout.h"
#include "updater/ui/MessageLabel.h"
#include "updater/ui/PageParts.h"

namespace wrenlift {

using namespace PageParts;

WelcomePage::WelcomePage(WizardControl* wizard)
    : FormPage(wizard,
               {"wzWelcome", tr("Welcome"),
                tr("Wrenlift is preparing to check for an updated version. Click the next button to begin."),
                Next | Cancel, AllButtons & ~Buttons(Back)})
{
    // Captions are not kept as members; arrangeContent finds them again by these object names, so
    // the names in both places must match.
    makeLabel(this, "LabelProgramNameWC", tr("Program name:"));
    lblProgramNameWC = makeLabel<qvx::ElidedLabel>(this, "lblProgramNameWC", notAvailable(), Bold);
    makeLabel(this, "LabelInstalledVersionWC", tr("Installed version:"));
    lblInstalledVersionWC = makeLabel<qvx::ElidedLabel>(this, "lblInstalledVersionWC", notAvailable(), Bold);
    makeLabel(this, "LabelURLWC", tr("Information URL:"));
    lblURLWC = makeLabel<qvx::ElidedLabel>(this, "lblURLWC", notAvailable(), Bold | Blue);
    lblParams = makeLabel<MessageLabel>(this, "lblParams", QString());
    lblParams->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblParams->setWordWrap(true);
}

void WelcomePage::showEcho(const QString& echo)
{
    lblParams->setText(echo);
}

void WelcomePage::showParameters(const QString& programName, const QString& installedVersion,
                                 const QString& url)
{
    // Only the program name passes through neutralisedText. An empty version or url replaces N/A
    // with an empty caption.
    setCaption(lblProgramNameWC, programName.isEmpty() ? tr("Unknown") : neutralisedText(programName));
    setCaption(lblInstalledVersionWC, installedVersion);
    setCaption(lblURLWC, url);
}

void WelcomePage::arrangeContent()
{
    placeRows(labels(this, {"LabelProgramNameWC", "LabelInstalledVersionWC", "LabelURLWC"}),
              {lblProgramNameWC, lblInstalledVersionWC, lblURLWC},
              FMainLayout::place("lblProgramNameWC").at.x());
}

} // namespace wrenlift

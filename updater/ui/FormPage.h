// A page of the updater's wizard window: the window's header (title, subtitle, icon) and buttons, and
// controls of its own that it builds itself and places from the layout table. Built on the wizard, a
// page joins it: the wizard holds the pages in the order they are built, the one list of pages.
#pragma once

#include "updater/ui/WizardPage.h"

namespace wrenlift {

class WizardControl;

class FormPage : public WizardPage
{
    Q_OBJECT
public:
    struct Header
    {
        const char* name; // the page's objectName
        QString title;
        QString subtitle;
        Buttons visible;
        Buttons enabled;
    };

    FormPage(WizardControl* wizard, const Header& header);

    // Places every control from the layout table, moving values clear of their captions and wrapping
    // messages at the page's edge, so that no text is cut at the present font. Again after a font change.
    virtual void arrange();

protected:
    // What the page places beyond the table: rows of captions and values, messages that wrap.
    virtual void arrangeContent() {}
};

} // namespace wrenlift

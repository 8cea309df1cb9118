/*
 * Gives the main menu and the company and contact list windows their visit actions. These open the
 * visit list limited to one company or person, or open the add form with that company or person
 * already filled in. The list is opened with GridFillEnabled off and then filled through FillGrid
 * with a where clause from VisitQuery. The add form is found through the object names of its
 * boxes.
 */
#include "ui/visit/VisitMenu.h"

#include "core/AppSettings.h"
#include "core/Prompt.h"
#include "core/ui/FillGrid.h"
#include "ui/company/mdiCompany.h"
#include "ui/contact/mdiLinkMan.h"
#include "ui/main/mdiTobrin.h"
#include "ui/visit/VisitQuery.h"
#include "ui/visit/frmAddVisit.h"
#include "ui/visit/mdiVisit.h"

#include <QLineEdit>

namespace {
// Opens the visit list without its own full load, then lists `condition`.
void showVisitsWhere(const QString& condition) {
    // GridFillEnabled is restored to the value it had, not forced on. The visit list made here is
    // then filled only by FillGrid with the condition.
    mdiVisit* list = nullptr;
    {
        const bool before = GridFillEnabled;
        GridFillEnabled = false;
        list = mdiTobrin::instance()->showChild<mdiVisit>();
        GridFillEnabled = before;
    }
    FillGrid(list->grid(), QStringLiteral(" [拜访]"), condition);
}

// The box is looked up by its object name. If no box has that name, the form opens without the
// text. Setting the text fires textChanged, so the add form counts the filled-in value as a
// change.
void addVisitWith(const char* box, const QString& text) {
    frmAddVisit form(mdiTobrin::instance());
    if (auto* e = form.findChild<QLineEdit*>(QString::fromLatin1(box)))
        e->setText(text);
    Prompt::exec(form);
}
} // namespace

void ShowCompanyVisits(long companyId, const QString& name) {
    showVisitsWhere(VisitQuery::companyVisits(companyId, name));
}

void AddCompanyVisit(long companyId, const QString& name) {
    // Writes "id:name", the same form that VisitQuery::companyNumber reads back and companyVisits
    // matches.
    addVisitWith("txtVisited", QString::number(companyId) + QLatin1Char(':') + name);
}

void ShowContactVisits(const QString& contactName) {
    showVisitsWhere(VisitQuery::contactVisits(contactName));
}

void AddContactVisit(const QString& contactName) {
    addVisitWith("txtLinkMan_0", contactName);
}

// Edit and delete only open the visit list.
void WireVisitMenu(mdiTobrin& window) {
    window.wire(QStringLiteral("mnuVisitList"), [&window] { window.showChild<mdiVisit>(); });
    window.wire(QStringLiteral("mnuVisitAdd"), [&window] {
        frmAddVisit form(&window);
        Prompt::exec(form);
    });
    window.wire(QStringLiteral("mnuVisitEdit"), [&window] { window.showChild<mdiVisit>(); });
    window.wire(QStringLiteral("mnuVisitDel"), [&window] { window.showChild<mdiVisit>(); });
    // Hands the visit actions to the company and contact list windows through their static hooks.
    // The hooks are set only once this function has run.
    mdiCompany::ShowVisits = ShowCompanyVisits;
    mdiCompany::AddVisit = AddCompanyVisit;
    mdiLinkMan::ShowVisits = ShowContactVisits;
    mdiLinkMan::AddVisit = AddContactVisit;
}

#include "ui/visit/frmEditVisit.h"

#include "core/AppSettings.h"

#include <QPushButton>

frmEditVisit::frmEditVisit(QWidget* parent) : frmEditVisit(parent, SelectedId) {}

frmEditVisit::frmEditVisit(QWidget* parent, long visitId) : frmVisitForm(parent, Kind::Edit), m_id(visitId) {}

Records::WriteResult frmEditVisit::write(Records::VisitRecord& r) {
    // The row may have been deleted while the dialog was open: the store says so.
    r.setKey(m_id);
    return Records::VisitStore().update(r);
}

/*
 * Adds the filled-in form to the visit store as a new record.
 */
#include "ui/visit/frmAddVisit.h"

frmAddVisit::frmAddVisit(QWidget* parent) : frmVisitForm(parent, Kind::Add) {}

Records::WriteResult frmAddVisit::write(Records::VisitRecord& r) {
    return Records::VisitStore().insert(r);
}

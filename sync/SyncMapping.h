#pragma once
// Rows as the resources a sync sends: a contact as one vCard (interop's mapping, the company as
// ORG), a visit as one VEVENT with its reminder as a VALARM (interop's calendar builder), and back.
// The "form" of a row is its written text without anything that changes from one writing to the
// next (UID, DTSTAMP): its digest tells whether the row changed since the last sync.
#include "records/ContactRecord.h"
#include "records/VisitRecord.h"

#include <QByteArray>
#include <QDateTime>

namespace Sync {

QByteArray contactForm(const Records::ContactRecord& c);
// The card sent for `c`, with `uid`.
QByteArray contactCard(const Records::ContactRecord& c, const QString& uid);
// The first card of `data`: its columns (所属企业 the organisation's name, 企业编号 Null) and UID.
// False and `error` set when it holds no readable card.
bool readContactCard(const QByteArray& data, Records::ContactRecord* out, QString* uid, QString* error);

QByteArray visitForm(const Records::VisitRecord& v);
// The calendar resource sent for `v`: one VEVENT with `uid`; empty when the visit has no work date.
QByteArray visitCalendar(const Records::VisitRecord& v, const QString& uid, const QDateTime& stamp);
// The first VEVENT of `data` as a visit: the columns the event carries (受访单位 and 实施单位 as
// the company's name, without its number), the rest Null. False and `error` set when it holds no
// event, or the event has no start date.
bool readVisitEvent(const QByteArray& data, Records::VisitRecord* out, QString* uid, QString* error);

// The name of "<number>:<name>" (受访单位, 实施单位), or the text as it is.
QString companyOfVisit(const Records::Text& value);

} // namespace Sync

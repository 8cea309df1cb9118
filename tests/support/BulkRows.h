#pragma once
// Many rows at once for the scale test and the benchmarks: contacts, companies and visits written
// straight into a Tobrin.dat made by the init tool, each kind in one transaction through one
// prepared statement. The rows follow fixed formulas, so a reader can work out what any scan of
// them must find.
#include <QDate>
#include <QString>

namespace BulkRows {

// Contacts "联系人<i>" of companies 1..20; every `remindEvery`-th wants a birthday reminder.
bool addContacts(const QString& db, int contacts, int remindEvery, QString* error);
// Companies named "<city>第<n>贸易有限公司" over ten cities.
bool addCompanies(const QString& db, int companies, QString* error);
// Visits around a date, every second one with a reminder period.
bool addVisits(const QString& db, int visits, const QDate& around, QString* error);

// The birthday of contact `i`: those that want a reminder go through every day of the year in
// turn, 29 February too (all are born in leap years), so any coming week holds some of them
// whatever today is; the others are spread over the year as well.
QDate birthday(int i, int remindEvery);
// Visit `i`: it starts `start` and, when `remind`, reminds from three days before.
struct Visit {
    QDate start;
    bool remind;
};
Visit visit(int i, const QDate& around);

// What the reminder scan must find in these rows on `today`: the reminding contacts whose
// birthday falls in the coming week (29 February on 28 February in a common year), and the
// visits whose reminder period holds today.
int expectedBirthdays(int contacts, int remindEvery, const QDate& today);
int expectedAppointments(int visits, const QDate& today);

} // namespace BulkRows

#pragma once
// Brings 名称首拼 of every company and 姓名首拼 of every contact in line with their names, as the
// records read initials now (CompanyRecord::initialsOf, ContactRecord::initialsOf). Only the
// initials column is written; nothing else of a row changes.
#include "records/Notifier.h"
#include "records/Store.h"

namespace Records {

struct InitialsChange {
    qint64 key = 0;
    Text before;
    QString after;
};

struct InitialsPlan {
    QVector<InitialsChange> companies;
    QVector<InitialsChange> contacts;
    int size() const { return int(companies.size() + contacts.size()); }
};

// The rows whose initials differ from what their name gives; a row without a name, and one whose
// name gives no initials, are left alone. Nothing and `error` set when a read failed.
std::optional<InitialsPlan> planInitials(QString* error, sqlite3* db = nullptr);

// Writes the plan in one transaction: every listed row, or none. Then tells notifier() which
// tables changed.
BatchResult applyInitials(const InitialsPlan& plan, sqlite3* db = nullptr);

} // namespace Records

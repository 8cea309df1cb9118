#pragma once
#include <QDate>
#include <QString>

struct sqlite3;

namespace InitDb {
// Sample companies, contacts and visits around `today`.
bool fillDemo(sqlite3* db, const QDate& today, QString* error);
} // namespace InitDb

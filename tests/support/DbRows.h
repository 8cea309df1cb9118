#pragma once
// Reads and adds rows through the program's shared connection, as the windows see them.
#include <QList>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QVector>

namespace db {

// The rows of a query, each row's values as the grid would show them; a failed query gives one
// row holding the error message, so a comparison shows it.
QList<QStringList> rows(const QString& sql);
// The rows of a query as values (Null stays Null); empty when the query fails.
QVector<QVector<QVariant>> records(const QString& sql);
// The values of the only row of a query; empty when there is none or more than one.
QVector<QVariant> record(const QString& sql);
// The first value of a query: QVariant() for Null, the error message when the query fails,
// "<none>" when there is no row.
QVariant value(const QString& sql);
// How many rows a query gives; -1 when it fails.
int count(const QString& sql);
// The highest key of `table`; 0 when it has no row.
long lastKey(const QString& table, const QString& keyColumn);

// Adds a row through a recordset (no SQL text built from the values); returns its key, -1 when
// the row could not be added.
long addRow(const QString& table, const QString& keyColumn, const QVariantMap& values);
// A company with its four required fields (民营企业, 软件); returns its key.
long addCompany(const QString& name, const QVariant& address = QVariant());

} // namespace db

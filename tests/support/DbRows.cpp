/*
 * Test helpers over the program's ExecuteSql recordsets. Each query runs its SQL afresh and turns
 * a failure into a value a test can compare: an error row, an empty list, the message text or -1.
 * record, lastKey and addCompany are built on records and addRow.
 */
#include "tests/support/DbRows.h"

#include "core/modDBCommand.h"

namespace db {

// A failure gives one row whose only cell holds the message, so a QCOMPARE against the expected
// rows prints the error.
QList<QStringList> rows(const QString& sql) {
    QString message;
    RecordsetPtr rs = ExecuteSql(sql, message);
    if (IsSqlError(message) || !rs)
        return {{message}};
    QList<QStringList> out;
    for (const auto& row : rs->Rows()) {
        QStringList cells;
        for (const QVariant& v : row)
            cells << Recordset::Text(v);
        out << cells;
    }
    return out;
}

QVector<QVector<QVariant>> records(const QString& sql) {
    QString message;
    RecordsetPtr rs = ExecuteSql(sql, message);
    return IsSqlError(message) || !rs ? QVector<QVector<QVariant>>{} : rs->Rows();
}

QVector<QVariant> record(const QString& sql) {
    const auto all = records(sql);
    return all.size() == 1 ? all.first() : QVector<QVariant>{};
}

QVariant value(const QString& sql) {
    QString message;
    RecordsetPtr rs = ExecuteSql(sql, message);
    if (IsSqlError(message) || !rs)
        return QVariant(message);
    // Checked before Value(0), so an empty result gives the marker text instead of reading a row
    // that is not there.
    if (rs->RecordCount() == 0)
        return QVariant(QStringLiteral("<none>"));
    return rs->Value(0);
}

int count(const QString& sql) {
    QString message;
    RecordsetPtr rs = ExecuteSql(sql, message);
    return IsSqlError(message) || !rs ? -1 : rs->RecordCount();
}

long lastKey(const QString& table, const QString& keyColumn) {
    // Loads every key in ascending order and takes the last, so keys 3, 7 and 12 give 12.
    const auto all = records(QStringLiteral("select [%1] from [%2] order by [%1]").arg(keyColumn, table));
    return all.isEmpty() ? 0 : long(all.last().value(0).toLongLong());
}

long addRow(const QString& table, const QString& keyColumn, const QVariantMap& values) {
    QString message;
    RecordsetPtr rs =
        ExecuteSql(QStringLiteral("select * from [%1] where [%2]=0").arg(table, keyColumn), message);
    if (!rs)
        return -1;
    rs->AddNew();
    // Values are set in the map's sorted key order, and the first one SetValue rejects ends the
    // call with -1.
    for (auto it = values.begin(); it != values.end(); ++it)
        if (!rs->SetValue(it.key(), it.value()))
            return -1;
    if (!rs->Update())
        return -1;
    // After Update, the first column of the new row is returned as its key.
    return rs->Value(0).toLongLong();
}

long addCompany(const QString& name, const QVariant& address) {
    return addRow(QStringLiteral("企业"), QStringLiteral("企业编号"),
                  {{QStringLiteral("企业名称"), name},
                   {QStringLiteral("名称首拼"), QStringLiteral("X")},
                   {QStringLiteral("企业性质"), QStringLiteral("民营企业")},
                   {QStringLiteral("企业行业"), QStringLiteral("软件")},
                   {QStringLiteral("企业地址"), address}});
}

} // namespace db

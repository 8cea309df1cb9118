#include "records/Migrations.h"

#include "core/Database.h"
#include "core/SchemaVersion.h"
#include "core/SqlCipher.h"

namespace Migrations {

const QVector<Step>& steps() {
    static const QVector<Step> list = {
        // 1: one row per import run, for the import feature.
        {QStringLiteral("导入记录"),
         {QStringLiteral(
             "CREATE TABLE [导入记录] ([编号] INTEGER PRIMARY KEY AUTOINCREMENT, [导入时间] TEXT, "
             "[来源文件] TEXT, [格式] TEXT, [新增] INTEGER, [更新] INTEGER, [跳过] INTEGER)")}},
        // 2: a contact's birthday kept by the lunar calendar. 公历生日 is the 生日 it was entered
        // with: a row whose contact's 生日 has since changed elsewhere no longer counts.
        {QStringLiteral("农历生日"),
         {QStringLiteral(
             "CREATE TABLE [农历生日] ([联系人编号] INTEGER PRIMARY KEY, [农历年] INTEGER NOT NULL, "
             "[农历月] INTEGER NOT NULL, [闰月] INTEGER NOT NULL DEFAULT 0, "
             "[农历日] INTEGER NOT NULL, [公历生日] TEXT NOT NULL)")}},
    };
    return list;
}

int currentVersion() {
    return int(steps().size());
}

bool applySteps(sqlite3* db, int from, QString* error, const QVector<Step>& list) {
    if (from < 0 || from > list.size()) {
        *error = QStringLiteral("数据文件的版本 %1 不对").arg(from);
        return false;
    }
    for (int i = from; i < list.size(); ++i) {
        for (const QString& sql : list[i].statements) {
            QString e;
            if (!SqlCipher::exec(db, sql.toUtf8().constData(), &e)) {
                *error = QStringLiteral("添加 %1 时出错（%2）").arg(list[i].what, e);
                return false;
            }
        }
    }
    const QByteArray setVersion =
        QByteArrayLiteral("PRAGMA user_version = ") + QByteArray::number(list.size());
    return SqlCipher::exec(db, setVersion.constData(), error);
}

bool apply(sqlite3* db, int from, QString* error, const QVector<Step>& list) {
    return Database::transaction(db, error, [&] { return applySteps(db, from, error, list); });
}

void install() {
    SchemaVersion::install(
        {currentVersion(), [](sqlite3* db, int from, QString* error) { return apply(db, from, error); }});
}

} // namespace Migrations

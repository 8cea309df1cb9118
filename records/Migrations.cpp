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
        // 3: sync with a contacts server. One settings row (the password lives in the desktop's
        // secret store, never here); per collection its sync token; per synced row the resource
        // it went to, the ETag the server gave it and a digest of the content last agreed on.
        {QStringLiteral("同步状态"),
         {QStringLiteral("CREATE TABLE [同步设置] ([编号] INTEGER PRIMARY KEY CHECK ([编号] = 1), "
                         "[服务器] TEXT, [用户名] TEXT, [通讯录] TEXT, [日历] TEXT, "
                         "[自动同步分钟] INTEGER NOT NULL DEFAULT 0, [上次成功] TEXT, [上次结果] TEXT)"),
          QStringLiteral("CREATE TABLE [同步集合] ([编号] INTEGER PRIMARY KEY, [地址] TEXT NOT NULL UNIQUE, "
                         "[同步令牌] TEXT, [上次同步] TEXT)"),
          // A row with no ETag is a resource being sent for the first time (its href and UID are
          // kept before the upload, so an upload lost in a crash is found again, not made twice).
          QStringLiteral("CREATE TABLE [同步资源] ([编号] INTEGER PRIMARY KEY, [集合] TEXT NOT NULL, "
                         "[资源] TEXT NOT NULL, [本地编号] INTEGER NOT NULL, [UID] TEXT, [ETag] TEXT, "
                         "[内容摘要] TEXT, UNIQUE ([集合], [资源]))"),
          QStringLiteral("CREATE UNIQUE INDEX [同步资源_本地] ON [同步资源] ([集合], [本地编号])")}},
        // 4: the scanned image of a contact's business card, compressed, at most 1 MB.
        {QStringLiteral("名片图像"),
         {QStringLiteral("CREATE TABLE [名片图像] ([联系人编号] INTEGER PRIMARY KEY, [图像] BLOB NOT NULL, "
                         "[格式] TEXT NOT NULL, [宽] INTEGER NOT NULL, [高] INTEGER NOT NULL, "
                         "[扫描时间] TEXT)")}},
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

/*
 * Builds a new encrypted records file and the sound and readme files that sit beside it. create
 * writes into a temporary file from AtomicFile, opened through SqlCipher with the key parsed from
 * ConnectionString(). In one transaction it runs the Schema tables' CREATE statements, then every
 * migration step from version 0, then fillBase and the caller's optional Fill, and only then
 * renames the file into place. insertRow is the row writer that fillBase and its helper names
 * share. createForFirstStart chains create, without replacing, and putCompanionFiles, where only
 * create's failure counts.
 */
#include "records/NewFile.h"

#include "core/AtomicFile.h"
#include "core/Database.h"
#include "core/Schema.h"
#include "core/SqlCipher.h"
#include "core/modDBCommand.h"
#include "records/Migrations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

namespace NewFile {
namespace {
// Writes one row per value into the single column `col`, in list order, and stops at the first
// failed insert with insertRow's message left in `error`.
bool names(sqlite3* db, const QString& table, const QString& col, const QStringList& values, QString* error) {
    for (const QString& v : values)
        if (!insertRow(db, table, {col}, {v}, error))
            return false;
    return true;
}
} // namespace

// Column names are wrapped in square brackets and get one `?` each. Values bind by position from
// 1, so values[0] goes to columns[0].
bool insertRow(sqlite3* db, const QString& table, const QStringList& columns, const QVariantList& values,
               QString* error) {
    QStringList names, marks;
    for (const QString& c : columns) {
        names << QLatin1Char('[') + c + QLatin1Char(']');
        marks << QStringLiteral("?");
    }
    auto st = SqlCipher::prepare(
        db, QStringLiteral("INSERT INTO [%1] (%2) VALUES (%3)").arg(table, names.join(','), marks.join(',')),
        error);
    if (!st)
        return false;
    for (int i = 0; i < values.size(); ++i) {
        // A bind failure takes its text from the connection's last error, as a failed step does.
        if (!SqlCipher::bind(st.get(), i + 1, values[i])) {
            *error = SqlCipher::lastError(db);
            return false;
        }
    }
    if (sqlite3_step(st.get()) != SQLITE_DONE) {
        *error = SqlCipher::lastError(db);
        return false;
    }
    return true;
}

// Fills the classification tables, then the festivals, then the single settings row, and returns
// false at the first failing insert. create runs it inside its transaction, so a failure leaves no
// partial file.
bool fillBase(sqlite3* db, QString* error) {
    if (!names(db, QStringLiteral("企业性质"), QStringLiteral("性质名称"),
               {QStringLiteral("国有企业"), QStringLiteral("民营企业"), QStringLiteral("外资企业"),
                QStringLiteral("合资企业"), QStringLiteral("事业单位"), QStringLiteral("个体经营")},
               error))
        return false;
    if (!names(db, QStringLiteral("企业行业"), QStringLiteral("行业名称"),
               {QStringLiteral("软件"), QStringLiteral("制造"), QStringLiteral("金融"),
                QStringLiteral("贸易"), QStringLiteral("教育"), QStringLiteral("医疗"),
                QStringLiteral("物流"), QStringLiteral("餐饮")},
               error))
        return false;
    if (!names(db, QStringLiteral("联系人性质"), QStringLiteral("性质名称"),
               {QStringLiteral("客户"), QStringLiteral("供应商"), QStringLiteral("合作伙伴"),
                QStringLiteral("朋友"), QStringLiteral("同事")},
               error))
        return false;
    // The lunar (B) rows are the calendar's own lunar festivals, days and names alike, so the reminder
    // popup and the calendar window never name a festival on different days.
    // clang-format off
    const QStringList festivals = {
        "A-01-01:元旦", "A-02-14:情人节", "A-03-08:妇女节", "A-03-12:植树节", "A-04-01:愚人节", "A-05-01:劳动节",
        "A-05-04:青年节", "A-06-01:儿童节", "A-07-01:建党节", "A-08-01:建军节", "A-09-10:教师节", "A-10-01:国庆节",
        "A-12-24:平安夜", "A-12-25:圣诞节",
        "B-01-01:春节", "B-01-15:元宵节", "B-05-05:端午节", "B-07-07:七夕情人节", "B-07-15:中元节 盂兰盆节",
        "B-08-15:中秋节", "B-09-09:重阳节", "B-12-08:腊八节", "B-12-24:小年",
        "C-05-02-00:母亲节", "C-06-03-00:父亲节", "C-11-04-04:感恩节",
        "D-03-15:消费者权益日", "D-04-22:世界地球日", "D-05-12:护士节", "D-06-05:世界环境日", "D-09-20:全国爱牙日",
        "D-10-31:万圣节前夜", "D-12-01:世界艾滋病日"};
    // clang-format on
    for (const QString& f : festivals) {
        // Only the first colon splits, so a name holding a space stays whole: "A-01-01:…" stores
        // "A-01-01" in 日期 and the rest in 节日名称.
        const int colon = f.indexOf(QLatin1Char(':'));
        if (!insertRow(db, QStringLiteral("节日"), {QStringLiteral("日期"), QStringLiteral("节日名称")},
                       {f.left(colon), f.mid(colon + 1)}, error))
            return false;
    }
    // The fourteen names and fourteen values pair up by position. 密码 and 标准工作日 get an empty
    // QVariant, while 提醒班别 and 提醒时间 get an empty string rather than that.
    return insertRow(db, QStringLiteral("参数设置"),
                     {"自动运行", "双击修改", "更多节日", "迷你启动", "整点报时", "自动登陆", "显示欢迎",
                      "按姓名排序", "密码", "提醒班别", "提醒时间", "提醒明天", "上班提醒", "标准工作日"},
                     {false, false, false, false, false, false, true, false, QVariant(), QString(""),
                      QString(""), false, false, QVariant()},
                     error);
}

Result create(const QString& path, bool replace, const Fill& extra, QString* error) {
    // With Keep, an existing file at `path` makes open or commit fail with EEXIST, which is
    // reported as Exists rather than Failed.
    AtomicFile file(path, replace ? AtomicFile::Existing::Replace : AtomicFile::Existing::Keep);
    if (!file.open()) {
        *error = file.reason();
        return file.errorNumber() == EEXIST ? Result::Exists : Result::Failed;
    }
    {
        // The key every file of this program is opened with.
        const auto target = Database::parseConnectionString(ConnectionString());
        // The connection lives only in this inner block, so it is closed before commit renames the
        // temporary file.
        auto db = SqlCipher::open(file.tempPath(), target.key, true, error);
        if (!db)
            return Result::Failed;
        const bool ok = Database::transaction(db.get(), error, [&] {
            // The schema tables come first because the migration steps only add tables and indexes
            // next to them.
            for (const Schema::Table& t : Schema::tables()) {
                if (!SqlCipher::exec(db.get(), Schema::createStatement(t).toUtf8().constData(), error))
                    return false;
            }
            // A new file starts at the current version: no backup, nothing to migrate later.
            return Migrations::applySteps(db.get(), 0, error) && fillBase(db.get(), error) &&
                   (!extra || extra(db.get(), error));
        });
        if (!ok)
            return Result::Failed; // the connection closes first, then the temporary goes
    }
    // A file that appeared at `path` after open still counts as Exists when Keep was asked.
    if (!file.commit()) {
        *error = file.reason();
        return file.errorNumber() == EEXIST ? Result::Exists : Result::Failed;
    }
    return Result::Created;
}

bool putCompanionFiles(const QString& home, const QString& sourceFolder, QString* error) {
    // When the wave folder cannot be made, `error` holds only that folder's path.
    const QDir dir(home);
    if (!dir.mkpath(QStringLiteral("wave"))) {
        *error = dir.filePath(QStringLiteral("wave"));
        return false;
    }
    const QStringList files = {QStringLiteral("wave/Cuckoo.wav"), QStringLiteral("wave/Notify.wav"),
                               QStringLiteral("wave/Del.wav"), QStringLiteral("readme.txt")};
    for (const QString& name : files) {
        const QString target = dir.filePath(name);
        // A file already in `home` is kept untouched, even if it differs from the source.
        if (QFileInfo::exists(target))
            continue;
        QString from = sourceFolder.isEmpty() ? QString() : QDir(sourceFolder).filePath(name);
        // A missing or non-regular file in `sourceFolder` falls back to the copy under the ":/"
        // resource prefix.
        if (from.isEmpty() || !QFileInfo(from).isFile())
            from = QStringLiteral(":/") + name;
        QFile source(from);
        AtomicFile out(target, AtomicFile::Existing::Keep);
        if (!source.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("%1: %2").arg(from, source.errorString());
            return false;
        }
        const QByteArray bytes = source.readAll();
        // Each file is written whole through AtomicFile or not at all. Files copied before a
        // failure stay in place.
        if (!out.open() || out.write(bytes) != bytes.size() || !out.commit()) {
            *error = QStringLiteral("%1: %2").arg(target, out.reason());
            return false;
        }
    }
    return true;
}

bool createForFirstStart(const QString& path, const QString& sourceFolder, QString* error) {
    // Exists counts as success because a file at `path` is all a first start needs.
    if (create(path, false, {}, error) == Result::Failed)
        return false;
    // Cleared so that anything left in `error` afterwards comes only from the companion files,
    // which never change the result.
    error->clear();
    (void)putCompanionFiles(QFileInfo(path).absolutePath(), sourceFolder, error);
    return true;
}

} // namespace NewFile

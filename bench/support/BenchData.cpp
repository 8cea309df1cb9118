#include "bench/support/BenchData.h"

#include "core/Database.h"
#include "core/SqlCipher.h"
#include "core/modDBCommand.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QVariantList>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace BenchData {
namespace {
bool fill(const QString& db, int contacts, int remindEvery, QString* error) {
    const auto target = Database::parseConnectionString(ConnectionString());
    auto h = SqlCipher::open(db, target.key, false, error);
    if (!h)
        return false;
    return Database::transaction(h.get(), error, [&] {
        auto st = SqlCipher::prepare(
            h.get(),
            "INSERT INTO [联系人] "
            "([姓名],[姓名首拼],[性别],[家庭住址],[手机号码],[电子信箱],[城市],[生日],[生日提醒],"
            "[企业编号],[所属企业],[备注]) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)",
            error);
        if (!st)
            return false;
        for (int i = 0; i < contacts; ++i) {
            sqlite3_reset(st.get());
            const QVariantList v = {QStringLiteral("联系人%1").arg(i),
                                    QStringLiteral("LXR"),
                                    i % 2 ? "男性" : "女性",
                                    QStringLiteral("北京市海淀区中关村大街%1号").arg(i),
                                    QStringLiteral("1380000%1").arg(i),
                                    QStringLiteral("user%1@example.cn").arg(i),
                                    "北京",
                                    birthday(i, remindEvery),
                                    i % remindEvery == 0 ? "提醒" : "不提醒",
                                    i % 20 + 1,
                                    QStringLiteral("公司%1").arg(i % 20),
                                    "备注文字"};
            for (int c = 0; c < v.size(); ++c) {
                if (!SqlCipher::bind(st.get(), c + 1, v[c])) {
                    *error = SqlCipher::lastError(h.get());
                    return false;
                }
            }
            if (sqlite3_step(st.get()) != SQLITE_DONE) {
                *error = SqlCipher::lastError(h.get());
                return false;
            }
        }
        return true;
    });
}

} // namespace

QDate birthday(int i, int remindEvery) {
    const int nth = i / remindEvery;
    const int day = i % remindEvery == 0 ? nth % 366 : (nth * 7 + i % remindEvery * 53) % 366;
    const QDate inLeapYear = QDate(2000, 1, 1).addDays(day);
    return QDate(1960 + 4 * (nth % 10), inLeapYear.month(), inLeapYear.day());
}

Visit visit(int i, const QDate& around) {
    return {around.addDays(i % 60 - 30), i % 2 == 0};
}

bool addVisits(int visits, const QDate& around) {
    QString error;
    const auto target = Database::parseConnectionString(ConnectionString());
    auto h = SqlCipher::open(DbPath, target.key, false, &error);
    const bool ok =
        h && Database::transaction(h.get(), &error, [&] {
            auto st = SqlCipher::prepare(
                h.get(),
                "INSERT INTO [拜访] "
                "([受访单位],[受访人],[实施单位],[实施人员],[责任人],[登记时间],[完成标志],[重要程度],"
                "[工作开始时间],[工作结束时间],[需要提醒],[开始提醒时间],[结束提醒时间],[拜访事项],[工作方案]"
                ",[内容结果]) "
                "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                &error);
            if (!st)
                return false;
            for (int i = 0; i < visits; ++i) {
                sqlite3_reset(st.get());
                const auto [start, remind] = visit(i, around);
                const QVariantList v = {QStringLiteral("%1:公司%1").arg(i % 20 + 1),
                                        QStringLiteral("联系人%1").arg(i),
                                        QStringLiteral("1:本公司"),
                                        QStringLiteral("甲/乙"),
                                        QStringLiteral("甲"),
                                        start,
                                        "未完成",
                                        "普通",
                                        start,
                                        start.addDays(1),
                                        remind ? "需要提醒" : "不需提醒",
                                        remind ? QVariant(start.addDays(-3)) : QVariant(),
                                        remind ? QVariant(start) : QVariant(),
                                        QStringLiteral("拜访%1").arg(i),
                                        "方案",
                                        ""};
                for (int c = 0; c < v.size(); ++c) {
                    if (!SqlCipher::bind(st.get(), c + 1, v[c])) {
                        error = SqlCipher::lastError(h.get());
                        return false;
                    }
                }
                if (sqlite3_step(st.get()) != SQLITE_DONE) {
                    error = SqlCipher::lastError(h.get());
                    return false;
                }
            }
            return true;
        });
    if (!ok)
        std::fprintf(stderr, "visits failed: %s\n", qPrintable(error));
    return ok;
}

bool addCompanies(int companies) {
    QString error;
    const auto target = Database::parseConnectionString(ConnectionString());
    auto h = SqlCipher::open(DbPath, target.key, false, &error);
    const bool ok =
        h && Database::transaction(h.get(), &error, [&] {
            auto st = SqlCipher::prepare(
                h.get(),
                "INSERT INTO [企业] ([企业名称],[名称首拼],[企业性质],[企业行业],[企业地址],[企业电话],"
                "[企业网址],[法人代表],[经营范围]) VALUES (?,?,?,?,?,?,?,?,?)",
                &error);
            if (!st)
                return false;
            const QStringList cities = {"北京", "上海", "广州", "深圳", "杭州",
                                        "成都", "武汉", "南京", "天津", "重庆"};
            for (int i = 0; i < companies; ++i) {
                sqlite3_reset(st.get());
                const QVariantList v = {cities[i % 10] + QStringLiteral("第%1贸易有限公司").arg(i),
                                        QStringLiteral("MY"),
                                        "民营企业",
                                        "贸易",
                                        QStringLiteral("人民路%1号").arg(i),
                                        QStringLiteral("010-8%1").arg(i),
                                        QStringLiteral("www.c%1.cn").arg(i),
                                        QStringLiteral("法人%1").arg(i),
                                        "进出口"};
                for (int c = 0; c < v.size(); ++c) {
                    if (!SqlCipher::bind(st.get(), c + 1, v[c])) {
                        error = SqlCipher::lastError(h.get());
                        return false;
                    }
                }
                if (sqlite3_step(st.get()) != SQLITE_DONE) {
                    error = SqlCipher::lastError(h.get());
                    return false;
                }
            }
            return true;
        });
    if (!ok)
        std::fprintf(stderr, "companies failed: %s\n", qPrintable(error));
    return ok;
}

int rowsFromArgs(int argc, char** argv, int fallback) {
    if (argc < 2)
        return fallback;
    const QString a = QString::fromLocal8Bit(argv[1]).toLower();
    if (a == QLatin1String("1m") || a == QLatin1String("--million"))
        return 1000000;
    bool ok = false;
    const int n = a.toInt(&ok);
    return ok && n > 0 ? n : fallback;
}

namespace {
qint64 statusBytes(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}
} // namespace

qint64 residentBytes() {
    return statusBytes("VmRSS");
}

qint64 peakResidentBytes() {
    return statusBytes("VmHWM");
}

bool resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1 && f.flush();
}

double median(QVector<double> values) {
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    const int n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

CClient::CClient(const QString& cacheSize) {
    QString error;
    const auto target = Database::parseConnectionString(ConnectionString());
    auto h = SqlCipher::openOneThread(DbPath, target.key, &error);
    if (h && !SqlCipher::exec(h.get(),
                              QStringLiteral("PRAGMA cache_size = %1;").arg(cacheSize).toUtf8().constData(),
                              &error))
        h.reset();
    if (!h)
        std::fprintf(stderr, "C client: %s\n", qPrintable(error));
    m_db = h.release();
}

CClient::~CClient() {
    sqlite3_close_v2(m_db);
    if (m_sink == 42) // keeps the reads from being optimised away
        std::fprintf(stderr, " ");
}

double CClient::select(const QString& sql, int* rows, double* cpu) {
    const double cpuStart = threadCpuMs();
    QElapsedTimer t;
    t.start();
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, text.constData(), text.size(), &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return -1;
    }
    int n = 0, rc;
    const int cols = sqlite3_column_count(st);
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        ++n;
        for (int c = 0; c < cols; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_NULL:
                break;
            case SQLITE_INTEGER:
                m_sink += quint64(sqlite3_column_int64(st, c));
                break;
            case SQLITE_FLOAT:
                m_sink += quint64(sqlite3_column_double(st, c));
                break;
            default: {
                const unsigned char* p = sqlite3_column_text(st, c);
                const int bytes = sqlite3_column_bytes(st, c);
                m_sink += quint64(bytes) + (bytes ? p[bytes - 1] : 0);
            }
            }
        }
    }
    sqlite3_finalize(st);
    const double ms = t.nsecsElapsed() / 1e6;
    if (cpu)
        *cpu = threadCpuMs() - cpuStart;
    *rows = n;
    return rc == SQLITE_DONE ? ms : -1;
}

QString sharedCacheSize() {
    QString m;
    auto rs = ExecuteSql(QStringLiteral("PRAGMA cache_size"), m);
    return rs && rs->RecordCount() == 1 ? Recordset::Text(rs->Value(0)) : QString();
}

qint64 cacheUsed(sqlite3* db) {
    int current = 0, high = 0;
    return sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_USED, &current, &high, 0) == SQLITE_OK ? current : -1;
}

bool makeContacts(const QString& home, int contacts, int remindEvery) {
    QProcess init;
    init.start(QStringLiteral(TOBRIN_INITDB_PATH), {home});
    if (!init.waitForFinished() || init.exitCode() != 0) {
        std::fprintf(stderr, "init failed\n");
        return false;
    }
    DbPath = QDir(home).filePath(QStringLiteral("Tobrin.dat"));
    QString error;
    if (!fill(DbPath, contacts, remindEvery, &error)) {
        std::fprintf(stderr, "fill failed: %s\n", qPrintable(error));
        return false;
    }
    return true;
}

} // namespace BenchData

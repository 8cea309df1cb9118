// The import of 100 000 vCards, and of the same people as CSV (or the count given: "1m" for a
// million), through the real path
// (file read, cards parsed, plan against the database, one batch through the records stores)
// into an empty Tobrin.dat, against a plain C loop of prepared INSERTs through SQLCipher in one
// transaction writing the same companies and contacts (already parsed: it does no reading).
// Every run starts on a fresh file with its connection opened before the clock starts. The first
// (cold) run of each beside the median of five more; the peak resident memory (VmHWM) of the
// import measured alone in a child process.
//
//   bench_import [N | 1m] [--runs K]
#include "bench/support/BenchData.h"
#include "bench/support/Result.h"
#include "core/Database.h"
#include "core/SqlCipher.h"
#include "core/modDBCommand.h"
#include "interop/Import.h"
#include "interop/VCard.h"
#include "records/ContactRecord.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kCompanies = 500;

// Cards as phones write them: name parts, typed phones, mail, organisation, address, birthday.
QByteArray makeCards(int n) {
    QByteArray out;
    out.reserve(qsizetype(n) * 330);
    static const char* surnames[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴"};
    static const char* given[] = {"伟", "芳", "娜", "秀英", "敏", "静", "丽", "强", "磊", "军"};
    for (int i = 0; i < n; ++i) {
        const QByteArray s = surnames[i % 10], g = given[(i / 10) % 10], num = QByteArray::number(i);
        out += "BEGIN:VCARD\r\nVERSION:3.0\r\n";
        out += "N:" + s + ";" + g + num + ";;;\r\nFN:" + s + g + num + "\r\n";
        out += "TEL;TYPE=CELL:138" + QByteArray::number(10000000 + i) + "\r\n";
        out += "TEL;TYPE=WORK:010-" + QByteArray::number(60000000 + i) + "\r\n";
        out += "EMAIL;TYPE=INTERNET:user" + num + "@example.com\r\n";
        out += "ORG:第" + QByteArray::number(i % kCompanies) + "贸易有限公司;销售部\r\n";
        out += "TITLE:经理\r\n";
        out += "ADR;TYPE=HOME:;;幸福路" + num + "号;北京;;100080;中国\r\n";
        out += "BDAY:19" + QByteArray::number(50 + i % 50) + "-0" + QByteArray::number(1 + i % 9) + "-1" +
               QByteArray::number(i % 10) + "\r\n";
        out += "NOTE:第" + num + "位客户\\, 来自展会\r\nEND:VCARD\r\n";
    }
    return out;
}

// The same people as CSV, the columns named as a spreadsheet would name them.
QByteArray makeCsv(int n) {
    QByteArray out = "姓名,手机,办公电话,电子邮件,公司,部门,职务,家庭住址,城市,邮编,国家,生日,备注\r\n";
    out.reserve(qsizetype(n) * 200);
    static const char* surnames[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴"};
    static const char* given[] = {"伟", "芳", "娜", "秀英", "敏", "静", "丽", "强", "磊", "军"};
    for (int i = 0; i < n; ++i) {
        const QByteArray num = QByteArray::number(i);
        out += QByteArray(surnames[i % 10]) + given[(i / 10) % 10] + num + ",138" +
               QByteArray::number(10000000 + i) + ",010-" + QByteArray::number(60000000 + i) + ",user" + num +
               "@example.com,第" + QByteArray::number(i % kCompanies) + "贸易有限公司,销售部,经理,幸福路" +
               num + "号,北京,100080,中国,19" + QByteArray::number(50 + i % 50) + "-0" +
               QByteArray::number(1 + i % 9) + "-1" + QByteArray::number(i % 10) + ",\"第" + num +
               "位客户, 来自展会\"\r\n";
    }
    return out;
}

bool freshHome(QTemporaryDir& dir) {
    if (!dir.isValid() || !BenchData::makeContacts(dir.path(), 0))
        return false;
    Database::closeShared();
    QString error;
    if (!Database::shared(ConnectionString(), &error)) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(error));
        return false;
    }
    return true;
}

// The real path, from the file name to the report; the time of each step goes to `steps` (a vCard
// file's cards are parsed as they are planned, so their reading counts in the plan step).
double program(const QString& file, int expected, QString* steps = nullptr) {
    QElapsedTimer t;
    t.start();
    // As the command line does it: the cards read and the file let go of as its rows are planned.
    Interop::OpenOptions open;
    open.cardsWhenPlanned = true;
    Interop::Source s = Interop::openSource(file, open);
    const double read = t.nsecsElapsed() / 1e6;
    const Interop::Plan plan = Interop::makePlan(s, Interop::guessMapping(s.table.header));
    const double planned = t.nsecsElapsed() / 1e6;
    const Interop::Outcome o = Interop::applyPlan(plan, file, s.format);
    const double ms = t.nsecsElapsed() / 1e6;
    if (!o.ok || o.contacts != expected) {
        std::fprintf(stderr, "import failed: %s (%d contacts)\n", qPrintable(o.error), o.contacts);
        return -1;
    }
    if (steps)
        *steps = QStringLiteral("read %1 ms, plan %2 ms, write %3 ms")
                     .arg(read, 0, 'f', 0)
                     .arg(planned - read, 0, 'f', 0)
                     .arg(ms - planned, 0, 'f', 0);
    return ms;
}

// Prepared INSERTs of the same rows in one transaction on the open connection.
double plainLoop(const QVector<Records::ContactRecord>& rows) {
    sqlite3* db = Database::shared(ConnectionString(), nullptr);
    const Records::Table& t = Records::ContactRecord::definition();
    QStringList names, marks;
    for (const QString& c : t.columns) {
        names << QLatin1Char('[') + c + QLatin1Char(']');
        marks << QStringLiteral("?");
    }
    QElapsedTimer timer;
    timer.start();
    QString e;
    if (!SqlCipher::exec(db, "BEGIN IMMEDIATE;", &e))
        return -1;
    auto company = SqlCipher::prepare(
        db,
        QStringLiteral("INSERT INTO [企业] ([企业名称],[名称首拼],[企业性质],[企业行业]) VALUES (?,?,?,?)"),
        &e);
    QVector<qint64> companyKeys;
    for (int i = 0; i < kCompanies; ++i) {
        sqlite3_reset(company.get());
        const QByteArray name = QStringLiteral("第%1贸易有限公司").arg(i).toUtf8();
        sqlite3_bind_text(company.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(company.get(), 2, "DMYXGS", -1, SQLITE_STATIC);
        sqlite3_bind_text(company.get(), 3, "其他", -1, SQLITE_STATIC);
        sqlite3_bind_text(company.get(), 4, "其他", -1, SQLITE_STATIC);
        if (sqlite3_step(company.get()) != SQLITE_DONE)
            return -1;
        companyKeys << sqlite3_last_insert_rowid(db);
    }
    auto st = SqlCipher::prepare(
        db, QStringLiteral("INSERT INTO [联系人] (%1) VALUES (%2)").arg(names.join(u','), marks.join(u',')),
        &e);
    const int idColumn = t.column(QStringLiteral("企业编号"));
    for (int r = 0; r < rows.size(); ++r) {
        sqlite3_reset(st.get());
        for (int c = 0; c < t.columns.size(); ++c) {
            const Records::Text& v = rows[r].value(c);
            if (c == idColumn) {
                sqlite3_bind_int64(st.get(), c + 1, companyKeys[r % kCompanies]);
            } else if (!v) {
                sqlite3_bind_null(st.get(), c + 1);
            } else {
                const QByteArray u = v->toUtf8();
                sqlite3_bind_text(st.get(), c + 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
            }
        }
        if (sqlite3_step(st.get()) != SQLITE_DONE)
            return -1;
    }
    st.reset();
    company.reset();
    if (!SqlCipher::exec(db, "COMMIT;", &e))
        return -1;
    return timer.nsecsElapsed() / 1e6;
}

// Both paths over one file, `runs` + 1 times each, then the RESULT line.
bool measure(const QString& path, const QString& file, int n, int runs) {
    // The baseline writes what the plan would: the file read and checked, untimed.
    QVector<Records::ContactRecord> rows;
    {
        QTemporaryDir dir;
        if (!freshHome(dir))
            return false;
        const Interop::Source s = Interop::openSource(file);
        const Interop::Plan plan =
            Interop::makePlan(Interop::rowsOf(s, Interop::guessMapping(s.table.header)));
        for (const Interop::PlannedContact& c : plan.contacts)
            rows << c.contact();
        Database::closeShared();
    }
    QVector<double> mine, plain;
    for (int run = 0; run <= runs; ++run) {
        {
            QTemporaryDir dir;
            if (!freshHome(dir))
                return false;
            QString steps;
            mine << program(file, n, &steps);
            std::printf("  %s import: %s\n", qPrintable(path), qPrintable(steps));
            Database::closeShared();
        }
        {
            QTemporaryDir dir;
            if (!freshHome(dir))
                return false;
            plain << plainLoop(rows);
            Database::closeShared();
        }
        std::printf("run %d: import %.0f ms, plain loop %.0f ms\n", run, mine.last(), plain.last());
        if (mine.last() < 0 || plain.last() < 0)
            return false;
    }
    const double coldRatio = mine.first() / plain.first();
    const double m = BenchData::median(mine.mid(1)), p = BenchData::median(plain.mid(1));
    std::printf("%s cold: %.0f ms vs %.0f ms (%.2fx); median of %d: %.0f ms vs %.0f ms (%.2fx), goal <= 2x\n",
                qPrintable(path), mine.first(), plain.first(), coldRatio, runs, m, p, m / p);

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), file, QString::number(n)});
    qint64 peak = -1;
    if (child.waitForFinished(-1) && child.exitCode() == 0)
        peak = child.readAllStandardOutput().trimmed().toLongLong();
    std::printf("%s peak resident memory of the import alone: %.1f MB (goal <= 200 MB)\n", qPrintable(path),
                peak / 1048576.0);

    BenchResult::Line l = BenchResult::timed("import", path.toStdString(), m, p, coldRatio, m / p, 2);
    l.memory = peak < 0 ? "-" : BenchResult::mb(double(peak));
    if (peak > 200ll * 1024 * 1024)
        l.met = "no,memory";
    l.print();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) {
        // One import alone, for its peak memory.
        QCoreApplication app(argc, argv);
        QTemporaryDir dir;
        if (!freshHome(dir) || !BenchData::resetPeak())
            return 1;
        if (program(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3])) < 0)
            return 1;
        std::printf("%lld\n", BenchData::peakResidentBytes());
        return 0;
    }
    QCoreApplication app(argc, argv);
    int runs = 5;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i)
        if (args[i] == QLatin1String("--runs"))
            runs = args[i + 1].toInt();
    const int n = BenchData::rowsFromArgs(argc, argv, 100000);

    QTemporaryDir work;
    const QString cards = work.filePath(QStringLiteral("contacts.vcf")),
                  csv = work.filePath(QStringLiteral("contacts.csv"));
    for (const auto& [file, bytes] : {std::pair{cards, makeCards(n)}, std::pair{csv, makeCsv(n)}}) {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return 1;
        std::printf("%s: %d contacts, %.1f MB\n", qPrintable(file), n, bytes.size() / 1048576.0);
    }
    const QString count =
        n % 1000000 == 0 ? QStringLiteral("%1m").arg(n / 1000000) : QStringLiteral("%1k").arg(n / 1000);
    return measure(QStringLiteral("vcard-") + count, cards, n, runs) &&
                   measure(QStringLiteral("csv-") + count, csv, n, runs)
               ? 0
               : 1;
}

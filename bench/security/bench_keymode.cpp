// Start-up with the data file keyed with the login password against the fixed key: from nothing
// open to the settings read and a first query answered, as start-up and the login do it (marker
// looked at; with the mode on the typed password opens the shared connection). Both keys go
// through SQLCipher's own key derivation with its default iteration count, so the two should cost
// the same; the figure shows it. A cold first run of each, then the median of 5, taking turns.
// 10 000 contacts in each file.
#include "bench/support/BenchData.h"
#include "bench/support/Result.h"
#include "core/AppSettings.h"
#include "core/Database.h"
#include "core/DatabaseKey.h"
#include "core/ProgramFolder.h"
#include "core/SqlCipher.h"
#include "core/modDBCommand.h"
#include "security/KeyMode.h"
#include "security/PasswordCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace {

const QString Password = QStringLiteral("登陆密码2026");
constexpr int Runs = 5;

// One start: nothing open, then the settings and a first query. -1 on failure.
double start(const QString& home, bool keyed) {
    SetProgramFolder(home);
    DbPath = QDir(home).filePath(QStringLiteral("Tobrin.dat"));
    DatabaseKey::useFixedKey();
    QElapsedTimer t;
    t.start();
    if (DatabaseKey::markerPresent(DbPath) != keyed)
        return -1;
    QString why;
    if (keyed && DatabaseKey::unlock(DbPath, Password, &why) != DatabaseKey::Unlock::Opened)
        return -1;
    if (IsSqlError(LoadAppSettings()))
        return -1;
    QString message;
    RecordsetPtr rs = ExecuteSql(QStringLiteral("select count(*) from [联系人]"), message);
    if (!rs || IsSqlError(message))
        return -1;
    rs->Close();
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir plain, keyed;
    if (!BenchData::makeContacts(plain.path(), 10000))
        return 1;
    SetProgramFolder(plain.path());
    {
        QString e;
        auto db = SqlCipher::open(DbPath, DatabaseKey::fixedKey(), false, &e);
        const QByteArray sql =
            "UPDATE [参数设置] SET [密码]='" + PasswordCodec::EncodePassword(Password).text.toUtf8() + "'";
        if (!db || !SqlCipher::exec(db.get(), sql.constData(), &e)) {
            std::fprintf(stderr, "password not set: %s\n", qPrintable(e));
            return 1;
        }
    }
    const QString keyedDb = QDir(keyed.path()).filePath(QStringLiteral("Tobrin.dat"));
    if (!QFile::copy(DbPath, keyedDb))
        return 1;
    SetProgramFolder(keyed.path());
    DbPath = keyedDb;
    QElapsedTimer switching;
    switching.start();
    const KeyMode::Result r = KeyMode::turnOn(Password);
    const double switchMs = double(switching.nsecsElapsed()) / 1e6;
    if (!r.ok) {
        std::fprintf(stderr, "turning on failed: %s\n", qPrintable(r.error));
        return 1;
    }
    qint64 iterations = 0;
    {
        QString e;
        auto db = SqlCipher::openReadOnly(keyedDb, DatabaseKey::fromPassword(Password), &e);
        auto st = db ? SqlCipher::prepare(db.get(), QStringLiteral("PRAGMA kdf_iter"), &e) : nullptr;
        if (st && sqlite3_step(st.get()) == SQLITE_ROW)
            iterations = sqlite3_column_int64(st.get(), 0);
    }

    QVector<double> off, on;
    double coldOff = 0, coldOn = 0;
    for (int i = 0; i <= Runs; ++i) {
        const double a = start(plain.path(), false);
        const double b = start(keyed.path(), true);
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "a start failed\n");
            return 1;
        }
        if (i == 0) {
            coldOff = a;
            coldOn = b;
        } else {
            off << a;
            on << b;
        }
    }
    DatabaseKey::useFixedKey();
    const double medOff = BenchData::median(off), medOn = BenchData::median(on);
    std::printf("key derivation: PBKDF2, %lld iterations (SQLCipher's default)\n",
                static_cast<long long>(iterations));
    std::printf("turning the mode on (backup, keyed copy, checks, replace): %.1f ms, %.1f MB\n", switchMs,
                double(QFileInfo(keyedDb).size()) / (1024.0 * 1024.0));
    std::printf("start to first query, fixed key:      cold %.1f ms, median %.1f ms\n", coldOff, medOff);
    std::printf("start to first query, login password: cold %.1f ms, median %.1f ms\n", coldOn, medOn);
    BenchResult::timed("keymode", "start_first_query", medOn, medOff, coldOn / coldOff, medOn / medOff, 1.2)
        .print();
    return 0;
}

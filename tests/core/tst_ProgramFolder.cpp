// Where the program finds its folder: --home, TOBRIN_HOME, a portable copy beside the executable,
// else the user's data folder; and where the installed wave files are looked for.
#include "core/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {
// Makes any missing parent folders first, then writes one byte. It returns true only if both the
// open and that one-byte write succeed, so a QVERIFY on it catches a temporary folder that cannot
// be written.
bool touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
}

// Sets or clears an environment variable for one test and puts the old value back after.
class EnvScope {
public:
    // Captures the old bytes and whether the variable existed before changing it. A null QString
    // unsets the variable, while an empty QString sets it to an empty value; that difference is
    // what separates the "empty TOBRIN_HOME" row from the unset rows.
    EnvScope(const char* name, const QString& value)
        : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toUtf8());
    }
    // Restores the state captured at construction, so a variable that was unset before stays unset
    // rather than being left empty.
    ~EnvScope() {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    QByteArray m_old;
    // Kept apart from m_old because qgetenv returns an empty array both for an unset variable and
    // for an empty one.
    bool m_had;
};
} // namespace

class TestProgramFolder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void choice_data();
    void choice();
    void userDataFolder_data();
    void userDataFolder();
    void sharedDataFolder();
};

void TestProgramFolder::choice_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("env");       // TOBRIN_HOME, null: unset
    QTest::addColumn<QString>("exeFolder"); // "portable": a folder holding Tobrin.dat
    QTest::addColumn<QString>("expected");  // "portable", "data": the user's data folder
    QTest::addColumn<int>("source");
    using S = ProgramFolderChoice::Source;
    QTest::newRow("--home wins over all") << QStringList{"tobrin", "--home", "/tmp/x"} << "/tmp/env"
                                          << "portable"
                                          << "/tmp/x" << int(S::Option);
    QTest::newRow("--home=") << QStringList{"tobrin", "--home=/tmp/y"} << QString() << "/opt/t"
                             << "/tmp/y" << int(S::Option);
    // A relative --home is resolved against the current directory, so the expected value is
    // computed with QDir in the same way.
    QTest::newRow("relative --home made absolute")
        << QStringList{"tobrin", "--home", "rel"} << QString() << "/opt/t" << QDir("rel").absolutePath()
        << int(S::Option);
    QTest::newRow("TOBRIN_HOME over a portable copy") << QStringList{"tobrin"} << "/tmp/env"
                                                      << "portable"
                                                      << "/tmp/env" << int(S::Environment);
    QTest::newRow("portable copy") << QStringList{"tobrin"} << QString() << "portable"
                                   << "portable" << int(S::Portable);
    QTest::newRow("installed: no Tobrin.dat beside the program")
        << QStringList{"tobrin"} << QString() << "/usr/bin"
        << "data" << int(S::UserData);
    // A TOBRIN_HOME that is set but empty is passed over, and the choice falls through to the
    // user's data folder.
    QTest::newRow("empty TOBRIN_HOME counts not") << QStringList{"tobrin"} << ""
                                                  << "/opt/t"
                                                  << "data" << int(S::UserData);
}

void TestProgramFolder::choice() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, env);
    QFETCH(QString, exeFolder);
    QFETCH(QString, expected);
    QFETCH(int, source);
    // Each row gets a fresh folder holding Tobrin.dat. The words "portable" and "data" in the
    // table are turned into real paths here, because the table is built before any folder exists.
    QTemporaryDir portable;
    QVERIFY(touch(portable.filePath("Tobrin.dat")));
    if (exeFolder == "portable")
        exeFolder = portable.path();
    if (expected == "portable")
        expected = portable.path();
    else if (expected == "data")
        expected = QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath("tobrin");
    // Set only after the paths above are computed. It is restored when the function returns,
    // including when a failed QCOMPARE returns early.
    EnvScope home("TOBRIN_HOME", env);
    const ProgramFolderChoice c = ChooseProgramFolder(arguments, exeFolder);
    QCOMPARE(c.path, expected);
    QCOMPARE(int(c.source), source);
    // ResolveProgramFolder must give the same path as ChooseProgramFolder for the same arguments
    // and executable folder.
    QCOMPARE(ResolveProgramFolder(arguments, exeFolder), expected);
}

void TestProgramFolder::userDataFolder_data() {
    QTest::addColumn<QString>("xdg");
    QTest::addColumn<QString>("expected"); // ~ is HOME
    QTest::newRow("XDG_DATA_HOME") << "/srv/data/"
                                   << "/srv/data/tobrin";
    QTest::newRow("unset: ~/.local/share") << QString() << "~/.local/share/tobrin";
    // A relative XDG_DATA_HOME is treated like an unset one, and the HOME-based default is used.
    QTest::newRow("relative ignored") << "data"
                                      << "~/.local/share/tobrin";
}

void TestProgramFolder::userDataFolder() {
    QFETCH(QString, xdg);
    QFETCH(QString, expected);
    expected.replace("~", QDir::homePath());
    EnvScope data("XDG_DATA_HOME", xdg);
    QCOMPARE(UserDataFolder(), expected);
}

// Checks the search order in three steps. With no wave file anywhere, the result is an empty
// string. A wave file under XDG_DATA_DIRS/tobrin makes that folder the answer. A wave file under
// share/tobrin of the prefix (the parent of bin) then takes precedence. wave/Notify.wav is the
// only file created in each step.
void TestProgramFolder::sharedDataFolder() {
    QTemporaryDir prefix, other;
    const QString bin = prefix.filePath("bin");
    QVERIFY(QDir().mkpath(bin));
    // XDG_DATA_DIRS is narrowed to one empty temporary folder, so copies installed on the test
    // machine cannot be found.
    EnvScope dirs("XDG_DATA_DIRS", other.path());
    // Neither the prefix nor the data dirs hold the waves: the built-in copies serve.
    QCOMPARE(SharedDataFolder(bin), QString());
    QVERIFY(touch(other.filePath("tobrin/wave/Notify.wav")));
    QCOMPARE(SharedDataFolder(bin), other.filePath("tobrin"));
    // The program's own prefix comes first: an installed copy in /opt finds its own files.
    QVERIFY(touch(prefix.filePath("share/tobrin/wave/Notify.wav")));
    QCOMPARE(SharedDataFolder(bin), prefix.filePath("share/tobrin"));
}

QTEST_GUILESS_MAIN(TestProgramFolder)
#include "tst_ProgramFolder.moc"

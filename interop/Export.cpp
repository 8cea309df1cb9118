/*
 * Writes exports through Output, which wraps an AtomicFile. Rows are counted first so progress has
 * a total, then the file is opened and each serialized record is written. Progress is reported
 * every kStep rows and at the end. finish then commits or discards the file. Any write failure,
 * read failure or cancellation sets the one m_stopped flag. After that, record callbacks check
 * going() and do nothing, and finish discards the file. exportVCard streams contacts through
 * readColumns or looks up the given keys. exportICal writes the CalendarBuilder head, then visits,
 * birthdays and festivals, then the tail.
 */
#include "interop/Export.h"

#include "core/Clock.h"
#include "interop/ICalendar.h"
#include "interop/VCard.h"
#include "records/ContactRecord.h"
#include "records/VisitRecord.h"

#include <QDir>

#include <cerrno>
#include <numeric>

namespace Interop {

namespace {

using Records::Text;

// Progress is told every this many rows, and at the end.
constexpr qint64 kStep = 64;

// Built from the schema on the first call and kept for the rest of the process. Initialising a
// function-local static is thread-safe in C++11.
const Records::Table& festivalTable() {
    static const Records::Table t = Records::detail::fromSchema(QStringLiteral("节日"));
    return t;
}

// The indices of every column in order, e.g. three columns give {0, 1, 2}.
QVector<int> allColumns(const Records::Table& t) {
    QVector<int> c(t.columns.size());
    std::iota(c.begin(), c.end(), 0);
    return c;
}

// The file being written, the rows counted, and the first failure.
class Output {
public:
    // m_progress and m_result are references. Both exports pass their own argument and a local
    // declared before the Output, so both outlive it.
    Output(const QString& path, AtomicFile::Existing existing, const ExportProgress& progress,
           ExportResult& result)
        : m_path(path), m_file(path, existing), m_progress(progress), m_result(result) {}

    bool open() {
        if (m_file.open())
            return true;
        // EEXIST gets a message saying the existing file was left alone. Any other failure quotes
        // AtomicFile's reason.
        if (m_file.errorNumber() == EEXIST)
            return fail(QStringLiteral("文件“%1”已经存在，没有覆盖。").arg(QDir::toNativeSeparators(m_path)));
        return fail(
            QStringLiteral("无法创建文件“%1”：%2").arg(QDir::toNativeSeparators(m_path), m_file.reason()));
    }
    // False once writing failed or the user cancelled; the rest of the rows are then passed over.
    bool going() const { return !m_stopped; }
    void write(const QByteArray& bytes) {
        // After a stop, writes are dropped. Empty bytes (a record the builder skipped) write
        // nothing.
        if (m_stopped || bytes.isEmpty())
            return;
        if (m_file.write(bytes) != bytes.size())
            fail(QStringLiteral("写入文件“%1”失败：%2")
                     .arg(QDir::toNativeSeparators(m_path), m_file.errorString()));
    }
    void setTotal(qint64 total) { m_total = total; }
    // One row done.
    void step() {
        // Rows are counted even after a stop, but progress is only told while still going.
        // Example: with a total of 130, the callback gets 64, 128 and 130.
        ++m_done;
        if (!m_stopped && m_progress && (m_done % kStep == 0 || m_done == m_total) &&
            !m_progress(m_done, m_total)) {
            m_stopped = true;
            m_result.cancelled = true;
        }
    }
    // Only the first message is kept. A failure after a cancel leaves error empty, so the result
    // reads as cancelled. The false return lets open() return fail(...) directly.
    bool fail(const QString& message) {
        if (!m_stopped)
            m_result.error = message;
        m_stopped = true;
        return false;
    }
    ExportResult finish() {
        if (m_stopped) {
            m_file.discard();
            m_result.ok = false;
            return m_result;
        }
        // Progress is told the end once more before committing, so the caller can still cancel
        // here. This can repeat a call step already made at m_done == m_total.
        if (m_progress && !m_progress(m_total, m_total)) {
            m_file.discard();
            m_result.cancelled = true;
            return m_result;
        }
        if (!m_file.commit()) {
            m_result.error =
                QStringLiteral("保存文件“%1”失败：%2").arg(QDir::toNativeSeparators(m_path), m_file.reason());
            return m_result;
        }
        m_result.ok = true;
        return m_result;
    }

private:
    QString m_path;
    AtomicFile m_file;
    const ExportProgress& m_progress;
    ExportResult& m_result;
    qint64 m_done = 0, m_total = 0;
    bool m_stopped = false;
};

// Reads no columns, only to count the rows. *n is added to and never reset, which lets exportICal
// sum three tables into one total.
bool count(const Records::Table& t, qint64* n, QString* error, sqlite3* db) {
    return Records::readColumns(
        t, {}, [&](qint64, const QVector<Text>&) { ++*n; }, error, db);
}

} // namespace

ExportResult exportVCard(const QString& path, const QVector<qint64>& keys, AtomicFile::Existing existing,
                         const ExportProgress& progress, sqlite3* db) {
    ExportResult result;
    Output out(path, existing, progress, result);
    const Records::Table& table = Records::ContactRecord::definition();
    QString error;
    if (keys.isEmpty()) {
        qint64 total = 0;
        // Counting comes before open(), so a failure while counting leaves no file created.
        if (!count(table, &total, &error, db)) {
            out.fail(error);
            return result;
        }
        out.setTotal(total);
        if (!out.open())
            return result;
        // One record is reused for every row. Each row sets every column, since all columns are
        // read.
        Records::ContactRecord c;
        const bool read = Records::readColumns(
            table, allColumns(table),
            [&](qint64 key, const QVector<Text>& values) {
                // readColumns keeps calling back after a stop; this check turns the rest of the
                // rows into no-ops.
                if (!out.going())
                    return;
                c.setKey(key);
                for (int i = 0; i < values.size(); ++i)
                    c.setValue(i, values[i]);
                out.write(writeVCard(c));
                ++result.contacts;
                out.step();
            },
            &error, db);
        if (!read)
            out.fail(error);
        return out.finish();
    }
    // The total is the number of keys asked for, duplicates included.
    out.setTotal(keys.size());
    if (!out.open())
        return result;
    Records::ContactStore store(db);
    for (qint64 key : keys) {
        if (!out.going())
            break;
        // nullopt with an empty error means the contact is gone: a note is added and the loop goes
        // on. A non-empty error is a read failure and ends the export.
        const auto c = store.find(key, &error);
        if (c) {
            out.write(writeVCard(*c));
            ++result.contacts;
        } else if (!error.isEmpty()) {
            out.fail(error);
            break;
        } else {
            result.notes << Records::ContactRecord::deleteGoneMessage(key);
        }
        out.step();
    }
    // When no key is found at all, the export fails so no file is saved. After a cancel, fail
    // records no message.
    if (result.contacts == 0)
        out.fail(QStringLiteral("要导出的联系人都已不在数据库中（可能已被删除），没有写入文件。"));
    return out.finish();
}

ExportResult exportICal(const QString& path, int years, AtomicFile::Existing existing,
                        const ExportProgress& progress, sqlite3* db) {
    ExportResult result;
    // Checked before Output exists, so an out-of-range value touches no file.
    if (years < 1 || years > 100) {
        result.error = QStringLiteral("农历日期的年数应在 1 到 100 之间。");
        return result;
    }
    Output out(path, existing, progress, result);
    const Records::Table& visits = Records::VisitRecord::definition();
    const Records::Table& contacts = Records::ContactRecord::definition();
    QString error;
    qint64 total = 0;
    // The total is visits + contacts + festivals. Contacts without a birthday reminder are still
    // counted and stepped, because birthday() returns empty bytes for them.
    if (!count(visits, &total, &error, db) || !count(contacts, &total, &error, db) ||
        !count(festivalTable(), &total, &error, db)) {
        out.fail(error);
        return result;
    }
    out.setTotal(total);
    if (!out.open())
        return result;

    // One clock reading serves as the DTSTAMP of every event and as the day lunar dates are
    // counted from.
    const QDateTime now = Clock::get().now();
    CalendarBuilder cal(now, now.date(), years);
    out.write(cal.head());
    Records::VisitRecord v;
    bool read = Records::readColumns(
        visits, allColumns(visits),
        [&](qint64 key, const QVector<Text>& values) {
            if (!out.going())
                return;
            v.setKey(key);
            for (int i = 0; i < values.size(); ++i)
                v.setValue(i, values[i]);
            out.write(cal.visit(v));
            out.step();
        },
        &error, db);
    // Only the columns a birthday needs.
    const QVector<int> birthdayColumns{contacts.column(QStringLiteral("姓名")),
                                       contacts.column(QStringLiteral("生日")),
                                       contacts.column(QStringLiteral("生日提醒"))};
    Records::ContactRecord c;
    QHash<qint64, Records::LunarBirthday> lunar;
    // The && chain skips every later read once one has failed, leaving its error for out.fail.
    read = read && Records::ContactStore::readLunarBirthdays(&lunar, &error, db);
    read = read && Records::readColumns(
                       contacts, birthdayColumns,
                       [&](qint64 key, const QVector<Text>& values) {
                           if (!out.going())
                               return;
                           c.setKey(key);
                           const auto l = lunar.constFind(key);
                           // Set for every contact, so a previous contact's lunar birthday never
                           // carries over to the reused record.
                           c.setLunarBirthday(l == lunar.cend() ? std::nullopt
                                                                : std::optional<Records::LunarBirthday>(*l));
                           for (int i = 0; i < birthdayColumns.size(); ++i)
                               c.setValue(birthdayColumns[i], values[i]);
                           out.write(cal.birthday(c));
                           out.step();
                       },
                       &error, db);
    read = read &&
           Records::readColumns(
               festivalTable(), {0, 1},
               [&](qint64 key, const QVector<Text>& values) {
                   if (!out.going())
                       return;
                   // Columns 0 and 1 of the festival table become the code and name; a null cell
                   // becomes an empty string.
                   out.write(cal.festival(key, values[0].value_or(QString()), values[1].value_or(QString())));
                   out.step();
               },
               &error, db);
    if (!read)
        out.fail(error);
    // The tail is written even after a failure; write drops it then and finish discards the file.
    out.write(cal.tail());
    // Event count and notes are copied even on failure or cancel; finish returns the result
    // holding them.
    result.events = cal.events();
    result.notes << cal.notes();
    return out.finish();
}

} // namespace Interop

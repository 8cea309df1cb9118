/*
 * Defines the 联系人 row and keeps two side tables in step with it. check tests name, birthday,
 * company number, card image and lunar date in that order, returns the first problem and otherwise
 * normalizes. ContactStore's find and list run the base read first, then add the lunar birthday
 * from 农历生日, taking only side rows whose 公历生日 still equals the contact's 生日. writeAlongside puts
 * or drops the card image and the lunar row for each operation. A failed side read discards the
 * base result as well, so callers get the whole row or an error.
 */
#include "records/ContactRecord.h"

#include "core/DateText.h"
#include "core/NumberText.h"
#include "core/Pinyin.h"

namespace Records {

namespace {
const QString kQueryError = QStringLiteral("查询错误: ");

// The side rows whose 公历生日 is still the contact's 生日. CROSS JOIN keeps the few side rows
// outside: the planner would otherwise walk every contact.
const QString kSelectLunar = QStringLiteral(
    "SELECT s.[联系人编号],s.[农历年],s.[农历月],s.[闰月],s.[农历日],s.[公历生日] FROM [农历生日] s "
    "CROSS JOIN [联系人] c ON c.[联系人编号]=s.[联系人编号] AND c.[生日]=s.[公历生日]");

// Reads columns 1 to 5 of a kSelectLunar row; the callers read column 0, the key, themselves. The
// date text is taken with its byte length.
LunarBirthday lunarFrom(sqlite3_stmt* st) {
    LunarBirthday b;
    b.year = sqlite3_column_int(st, 1);
    b.month = sqlite3_column_int(st, 2);
    b.leap = sqlite3_column_int(st, 3) != 0;
    b.day = sqlite3_column_int(st, 4);
    b.gregorian = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 5)),
                                    sqlite3_column_bytes(st, 5));
    return b;
}

} // namespace

const Table& ContactRecord::definition() {
    static const Table t = detail::fromSchema(QStringLiteral("联系人"));
    return t;
}

const QString& ContactRecord::lunarTable() {
    static const QString name = QStringLiteral("农历生日");
    return name;
}

std::optional<Problem> ContactRecord::check(Record& r) {
    const QStringList& cols = r.table().columns;
    if (detail::isBlank(r.value(0)))
        return Problem{cols[0], QStringLiteral("请填写姓名后再保存！")};
    // Only a Null value is derived; the name is already known not to be blank here.
    if (!r.value(1))
        r.setValue(1, initialsOf(*r.value(0)));
    if (!detail::isBlank(r.value(10))) {
        const QString birthday = r.value(10)->trimmed();
        // The date is tested trimmed, so surrounding spaces alone do not fail it.
        if (!DateText::parse(birthday))
            return Problem{
                cols[10],
                QStringLiteral("生日“%1”不是一个有效的日期，请按 yyyy-MM-dd 填写（例如 1990-02-28），"
                               "或者清空它。")
                    .arg(birthday)};
    }
    if (!detail::isBlank(r.value(17))) {
        const QString id = r.value(17)->trimmed();
        // A value in the stored number form, or one NumberText reads as a number, passes; anything
        // else is rejected.
        if (!detail::isStoredNumber(id) && !NumberText::toLong(id))
            return Problem{cols[17],
                           QStringLiteral("所属单位的编号“%1”不是数字，请重新选择所属单位。").arg(id)};
    }
    // Only ContactRecords carry this table's definition to a check.
    auto* contact = &r.table() == &definition() ? static_cast<ContactRecord*>(&r) : nullptr;
    // A plain Record of this table carries no card or lunar date, so these two checks run only
    // when the table's address shows a ContactRecord.
    if (contact && contact->m_card)
        if (auto problem = CardImage::check(*contact->m_card))
            return problem;
    if (contact && contact->m_lunar) {
        const LunarBirthday& b = *contact->m_lunar;
        // Each field must lie in its range and a 生日 must be there to pair with; for example, month
        // 13 or an empty 生日 fails.
        if (b.year < 1 || b.month < 1 || b.month > 12 || b.day < 1 || b.day > 30 || b.gregorian.isEmpty() ||
            detail::isBlank(r.value(10)))
            return Problem{cols[10], QStringLiteral("农历生日不完整，请重新选择农历的年、月、日。")};
    }
    return detail::normalize(r);
}

QString ContactRecord::initialsOf(const QString& name) {
    return PersonNameInitials(name.trimmed());
}

QString ContactRecord::goneMessage(qint64) {
    return QStringLiteral("这个联系人已经不在数据库中（可能已被删除），修改没有保存。");
}
QString ContactRecord::deleteGoneMessage(qint64) {
    return QStringLiteral("这个联系人已经不在数据库中（可能已被删除）。");
}

} // namespace Records

namespace Records {

bool ContactStore::readLunarBirthdays(QHash<qint64, LunarBirthday>* out, QString* error, sqlite3* db) {
    // error is cleared first so callers can test it afterwards; out is only added to here, never
    // cleared.
    error->clear();
    db = detail::sharedOr(db, error);
    if (!db)
        return false;
    QString e;
    auto st = SqlCipher::prepare(db, kSelectLunar, &e);
    if (!st) {
        *error = kQueryError + e;
        return false;
    }
    int rc;
    // 联系人编号 is the side table's primary key, so there is at most one entry per contact.
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW)
        out->insert(sqlite3_column_int64(st.get(), 0), lunarFrom(st.get()));
    // Any end other than DONE means stepping stopped on an error; entries already inserted stay in
    // out.
    if (rc != SQLITE_DONE) {
        *error = kQueryError + SqlCipher::lastError(db);
        return false;
    }
    return true;
}

std::optional<ContactRecord> ContactStore::find(qint64 key, QString* error) {
    QString e;
    // The side row is read only when the contact was found; a missing contact returns nothing with
    // the base error.
    auto r = Store::find(key, &e);
    if (r) {
        sqlite3* db = detail::sharedOr(m_db, &e);
        auto st = db ? SqlCipher::prepare(db, kSelectLunar + QStringLiteral(" WHERE s.[联系人编号]=?"), &e)
                     : SqlCipher::Statement();
        // Any prepare or bind failure discards the found row. A bind failure takes the
        // connection's message; a prepare failure keeps its own text, prefixed only once.
        if (!st || sqlite3_bind_int64(st.get(), 1, key) != SQLITE_OK) {
            r.reset();
            if (st)
                e = kQueryError + SqlCipher::lastError(db);
            else if (!e.startsWith(kQueryError))
                e = kQueryError + e;
        } else {
            const int rc = sqlite3_step(st.get());
            // DONE with no row leaves the lunar birthday unset.
            if (rc == SQLITE_ROW) {
                r->setLunarBirthday(lunarFrom(st.get()));
            } else if (rc != SQLITE_DONE) {
                r.reset();
                e = kQueryError + SqlCipher::lastError(db);
            }
        }
    }
    if (error)
        *error = e;
    return r;
}

QVector<ContactRecord> ContactStore::list(const Filter& filter, QString* error) {
    QString e;
    QVector<ContactRecord> rows = Store::list(filter, &e);
    QHash<qint64, LunarBirthday> lunar;
    // The side table is read only after a clean, non-empty base read; if that read fails, rows are
    // cleared so rows and an error never come back together.
    if (e.isEmpty() && !rows.isEmpty() && !readLunarBirthdays(&lunar, &e, m_db))
        rows.clear();
    // Rows with no matching key keep the lunar value they were given by the base read.
    if (!lunar.isEmpty())
        for (ContactRecord& r : rows)
            if (const auto it = lunar.constFind(r.key()); it != lunar.cend())
                r.setLunarBirthday(*it);
    if (error)
        *error = e;
    return rows;
}

bool ContactStore::writeAlongside(sqlite3* db, Op op, Record& r, QString* message) {
    const auto& card = static_cast<ContactRecord&>(r).cardImage();
    // A remove drops the stored image. Other operations put an image only when one is set, so an
    // unset one leaves the stored image alone.
    if (op == Op::Remove ? !CardImageStore::drop(db, r.key(), message)
                         : card && !CardImageStore::put(db, r.key(), *card, message))
        return false;
    const auto& lunar = static_cast<ContactRecord&>(r).lunarBirthday();
    // A lunar date entered for another 生日 than the one written no longer holds.
    const bool keep = op != Op::Remove && lunar && r.value(10) && lunar->gregorian == *r.value(10);
    if (op == Op::Insert && !keep)
        return true; // a new key has no side row
    QString e;
    SqlCipher::Statement st;
    if (keep) {
        // INSERT OR REPLACE serves both a new side row and a changed one, keyed by 联系人编号.
        st = SqlCipher::prepare(
            db,
            QStringLiteral("INSERT OR REPLACE INTO [农历生日] ([联系人编号],[农历年],[农历月],"
                           "[闰月],[农历日],[公历生日]) VALUES (?,?,?,?,?,?)"),
            &e);
        if (st) {
            // The date is bound with SQLITE_TRANSIENT, so SQLite takes its own copy before this
            // local goes away.
            const QByteArray date = lunar->gregorian.toUtf8();
            if (sqlite3_bind_int64(st.get(), 1, r.key()) != SQLITE_OK ||
                sqlite3_bind_int(st.get(), 2, lunar->year) != SQLITE_OK ||
                sqlite3_bind_int(st.get(), 3, lunar->month) != SQLITE_OK ||
                sqlite3_bind_int(st.get(), 4, lunar->leap ? 1 : 0) != SQLITE_OK ||
                sqlite3_bind_int(st.get(), 5, lunar->day) != SQLITE_OK ||
                sqlite3_bind_text(st.get(), 6, date.constData(), int(date.size()), SQLITE_TRANSIENT) !=
                    SQLITE_OK)
                st.reset();
        }
    } else {
        // An update without a lunar date that still holds, and every remove, delete the side row;
        // deleting a row that does not exist still ends in DONE.
        st = SqlCipher::prepare(db, QStringLiteral("DELETE FROM [农历生日] WHERE [联系人编号]=?"), &e);
        if (st && sqlite3_bind_int64(st.get(), 1, r.key()) != SQLITE_OK)
            st.reset();
    }
    // A prepare error's own text is used when there is one; a bind failure has none, so the
    // connection's last error is used instead.
    if (!st || sqlite3_step(st.get()) != SQLITE_DONE) {
        *message = kQueryError + (e.isEmpty() ? SqlCipher::lastError(db) : e);
        return false;
    }
    return true;
}

} // namespace Records

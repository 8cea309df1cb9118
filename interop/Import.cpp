/*
 * Reads a contact file as vCard, CSV or Excel, turns its rows into a plan checked against the
 * database, then writes that plan in one batch. openSource and openBytes detect the format, turn
 * UTF-16 into UTF-8 and pick an encoding or a sheet; reread and rereadSheet parse the same bytes
 * again. makePlan feeds each row to a Planner, which shortens over-long values, checks the
 * contact, matches companies and finds stored duplicates; finish then marks repeats inside the
 * file. applyPlan makes the needed companies, inserts or overlays contacts and logs one 导入记录 row.
 * makePlan empties the Source's bytes and table, so rereading must come before it.
 */
#include "interop/Import.h"

#include "core/Clock.h"
#include "interop/VCard.h"
#include "interop/XlsxRead.h"
#include "records/ContactRecord.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <cstring>
#include <utility>
#include <vector>

namespace Interop {
namespace {

// One row of 导入记录 per import run.
class ImportLogRecord : public Records::Record {
public:
    ImportLogRecord() : Record(definition()) {}
    static const Records::Table& definition() {
        using K = Records::Kind;
        // Table 导入记录 with key 编号 and six columns; applyPlan fills them by index 0 to 5 in this
        // order: three texts, then three counts.
        static const Records::Table t{QStringLiteral("导入记录"),
                                      QStringLiteral("编号"),
                                      {QStringLiteral("导入时间"), QStringLiteral("来源文件"),
                                       QStringLiteral("格式"), QStringLiteral("新增"), QStringLiteral("更新"),
                                       QStringLiteral("跳过")},
                                      {K::Text, K::Text, K::Text, K::Long, K::Long, K::Long}};
        return t;
    }
    // Every log row passes the check: there is no rule to break.
    static std::optional<Records::Problem> check(Records::Record&) { return std::nullopt; }
    static QString goneMessage(qint64) { return QStringLiteral("导入记录已不存在。"); }
    // The key is ignored; deleting a missing log row gives the same message as finding one.
    static QString deleteGoneMessage(qint64) { return goneMessage(0); }
};

// What the contact form's boxes hold: 50 characters a line box, 255 the note; the lists (性别,
// 生日提醒, 性质) and the company take any length.
int formLimit(int column) {
    switch (column) {
    case 2:  // 性别
    case 10: // 生日: a date, checked as one
    case 11: // 生日提醒
    case 15: // 性质
    case 17: // 企业编号
    case 18: // 所属企业
        return 0;
    case 23: // 备注
        return 255;
    default:
        return 50;
    }
}

// Column indexes in ContactRecord, the same ones Planner::read loads as {0, 6, 7}.
constexpr int kMobile = 6;     // 手机号码
constexpr int kMail = 7;       // 电子信箱
// applyPlan passes this index to insert, so the company's key lands in column 17.
constexpr int kCompanyId = 17; // 企业编号

// Scans at most the first 64 KiB. A single NUL rejects the bytes; otherwise they pass while
// control characters are at most 1% of those scanned. With 1000 bytes, 10 stray controls pass
// (1000 ≤ 1000) and 11 fail.
bool looksLikeText(const QByteArray& bytes) {
    // NUL bytes and most control characters do not occur in CSV text.
    const qsizetype n = qMin<qsizetype>(bytes.size(), 65536);
    int control = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == 0)
            return false;
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f')
            ++control;
    }
    return control * 100 <= n;
}

// The U+001F separator keeps ("ab", "c") and ("a", "bc") as different keys.
QString key(const QString& a, const QString& b) {
    return a + QChar(0x1f) + b;
}

// A CSV is read in the detected encoding when `encoding` is Auto. For vCard or Unknown the table
// is left as it is.
void readTable(Source& s, Encoding encoding) {
    if (s.format == Format::Csv) {
        s.table = readCsv(s.bytes, encoding == Encoding::Auto ? s.encoding.encoding : encoding);
    } else if (s.format == Format::Xlsx) {
        s.table = readXlsx(s.bytes, s.sheet);
    }
}

} // namespace

// Also the value written to the log's 格式 column.
QString formatName(Format format) {
    switch (format) {
    case Format::VCard:
        return QStringLiteral("vCard");
    case Format::Csv:
        return QStringLiteral("CSV");
    case Format::Xlsx:
        return QStringLiteral("Excel");
    case Format::Unknown:
        break;
    }
    return QStringLiteral("未知");
}

// Excel's "Unicode text" and some address books write UTF-16 with a BOM: read as the UTF-8 text
// it holds, the BOM kept, so the rest finds a sure encoding.
static QByteArray fromUtf16(const QByteArray& bytes) {
    const bool le = bytes.startsWith("\xFF\xFE"), be = bytes.startsWith("\xFE\xFF");
    if (!le && !be)
        return bytes;
    QStringDecoder decode(le ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
    // The two BOM bytes are skipped, so only the text is decoded.
    const QString text = decode(QByteArrayView(bytes).sliced(2));
    // On a decoding error the original bytes go on unchanged.
    return decode.hasError() ? bytes : QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

// vCard and xlsx are tested before the general text test, since a vCard would also pass as text.
Format detectFormat(const QByteArray& raw) {
    // Only the first 131072 raw bytes are converted and sniffed, so a large file is not decoded
    // whole just for detection. Bytes openBytes already converted start with the UTF-8 BOM and
    // pass through fromUtf16 unchanged.
    const QByteArray bytes = fromUtf16(raw.left(65536 * 2));
    if (looksLikeVCard(bytes))
        return Format::VCard;
    if (looksLikeXlsx(bytes))
        return Format::Xlsx;
    if (!bytes.isEmpty() && looksLikeText(bytes))
        return Format::Csv;
    return Format::Unknown;
}

// A Source is always returned; on failure `error` is set and the later fields stay empty.
Source openBytes(const QByteArray& raw, const QString& name, const OpenOptions& options) {
    Source s;
    s.path = name;
    const QByteArray bytes = fromUtf16(raw);
    s.bytes = bytes;
    // A file of only whitespace counts as empty.
    if (bytes.trimmed().isEmpty()) {
        s.error = QStringLiteral("文件“%1”是空的，没有可以导入的联系人。").arg(name);
        return s;
    }
    s.format = detectFormat(bytes);
    switch (s.format) {
    case Format::Unknown:
        s.error =
            QStringLiteral("无法识别文件“%1”的格式。可以导入的是 vCard 名片文件（.vcf）、CSV 文本文件（.csv）"
                           "和 Excel 工作簿（.xlsx）。")
                .arg(name);
        return s;
    case Format::VCard:
        // A file that starts like a vCard has at least one card, read or reported as unreadable.
        if (options.cardsWhenPlanned) {
            s.cardsPending = true;
            return s;
        }
        s.cards = readVCard(bytes);
        s.error = s.cards.error;
        return s;
    case Format::Csv:
        s.encoding = detectEncoding(bytes);
        // A forced encoding replaces the detected one and is marked sure.
        if (options.encoding != Encoding::Auto) {
            s.encoding.encoding = options.encoding;
            s.encoding.sure = true;
        }
        break;
    case Format::Xlsx:
        s.sheets = xlsxSheetNames(bytes, &s.error);
        if (!s.error.isEmpty())
            return s;
        s.sheet = options.sheet;
        // With no sheet asked for: 联系人 if the workbook has it, else the first sheet, or an empty
        // name when there are none.
        if (s.sheet.isEmpty())
            s.sheet =
                s.sheets.contains(QStringLiteral("联系人")) ? QStringLiteral("联系人") : s.sheets.value(0);
        break;
    }
    // Auto here means s.encoding.encoding, which already holds any forced encoding.
    readTable(s, Encoding::Auto);
    s.error = s.table.error;
    return s;
}

// On success the whole file is read into memory and handed to openBytes.
Source openSource(const QString& path, const OpenOptions& options) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        Source s;
        s.path = path;
        s.error = QStringLiteral("无法打开文件“%1”：%2").arg(path, f.errorString());
        return s;
    }
    return openBytes(f.readAll(), path, options);
}

// Re-parses source.bytes, so it must be called before makePlan empties them. The chosen encoding
// counts as sure from then on.
void reread(Source& source, Encoding encoding) {
    source.encoding.encoding = encoding;
    source.encoding.sure = true;
    readTable(source, encoding);
    source.error = source.table.error;
}

// Re-parses the kept bytes with the given sheet; like reread, it is useful only before makePlan.
void rereadSheet(Source& source, const QString& sheet) {
    source.sheet = sheet;
    readTable(source, Encoding::Auto);
    source.error = source.table.error;
}

// For vCard the mapping is ignored. Put-off cards are parsed again on each call.
ReadResult rowsOf(const Source& source, const ColumnMapping& mapping) {
    if (source.format == Format::VCard)
        return source.cardsPending ? readVCard(source.bytes) : source.cards;
    return applyMapping(source.table, mapping);
}

QString choiceName(DuplicateChoice choice) {
    switch (choice) {
    case DuplicateChoice::Import:
        return QStringLiteral("仍然导入");
    case DuplicateChoice::Update:
        return QStringLiteral("更新已有");
    case DuplicateChoice::Skip:
        break;
    }
    return QStringLiteral("跳过");
}

// Takes the Chinese display names or the exact lowercase words skip, import and update; anything
// else gives nullopt.
std::optional<DuplicateChoice> choiceFromName(const QString& name) {
    for (DuplicateChoice c : {DuplicateChoice::Skip, DuplicateChoice::Import, DuplicateChoice::Update})
        if (name == choiceName(c))
            return c;
    if (name == u"skip")
        return DuplicateChoice::Skip;
    if (name == u"import")
        return DuplicateChoice::Import;
    if (name == u"update")
        return DuplicateChoice::Update;
    return std::nullopt;
}

int Plan::duplicates() const {
    int n = 0;
    for (const PlannedContact& c : contacts)
        n += c.isDuplicate();
    return n;
}

// Each row that applyPlan will write: every non-duplicate, and each duplicate whose choice is not
// Skip.
int Plan::toWrite() const {
    int n = 0;
    for (const PlannedContact& c : contacts)
        n += !c.isDuplicate() || c.choice != DuplicateChoice::Skip;
    return n;
}

namespace {

// Plans rows one at a time against what the database holds.
class Planner {
public:
    // Loads companies and stored contacts once. If that fails, ok() is false and plan.error holds
    // the message.
    Planner(Plan& plan, sqlite3* db) : m_plan(plan) { m_ok = read(db); }
    bool ok() const { return m_ok; }

    void add(ImportRow&& in) {
        PlannedContact pc;
        pc.line = in.line;
        Records::ContactRecord& c = in.contact;
        for (const QString& n : in.notes)
            m_plan.notes << QStringLiteral("第 %1 行：%2").arg(in.line).arg(n);
        // The file's company key is dropped; the company is found again by its name.
        c.setCompanyId(std::nullopt);
        for (int i = 0; i < m_columns.size(); ++i) {
            const int limit = formLimit(i);
            const Records::Text& v = c.value(i);
            // A value is cut only when it is still too long after trimming. With a limit of 50, 50
            // characters plus two trailing spaces stay as they are; 55 trimmed characters are cut
            // to the first 50, and the note quotes the first 10.
            if (limit > 0 && v && v->size() > limit && v->trimmed().size() > limit) {
                const QString t = v->trimmed();
                m_plan.cuts << QStringLiteral("第 %1 行 %2：有 %3 个字，只保留前 %4 个字（“%5…”）")
                                   .arg(in.line)
                                   .arg(m_columns[i])
                                   .arg(t.size())
                                   .arg(limit)
                                   .arg(t.left(10));
                c.setValue(i, t.left(limit));
            }
        }
        // A row that fails the store check becomes a problem and never enters plan.contacts.
        if (const auto problem = pc.setContact(c)) {
            m_plan.problems.append({in.line, problem->message});
            return;
        }
        // Each company name is looked up once per file. It is new when the database had no company
        // of that name, and it lands in exactly one of matchedCompanies or newCompanies.
        if (const auto& org = c.companyName(); org && !org->isEmpty()) {
            // One lookup a row: whether this file named the company before, and how it went.
            auto seen = m_seen.find(*org);
            if (seen == m_seen.end()) {
                const bool known = m_plan.companyKeys.contains(*org);
                seen = m_seen.insert(*org, !known);
                (known ? m_plan.matchedCompanies : m_plan.newCompanies) << *org;
            }
            pc.company = seen.key();
            pc.newCompany = seen.value();
        }
        // No keys to make where the file has no contacts to match (an import into a new file).
        const QString name = c.name().value_or(QString());
        // A stored duplicate is sought by name and mobile first; only if that finds none, by name
        // and lowercased mail.
        std::pair<qint64, QString> dup{0, {}};
        if (!m_byMobile.isEmpty() && c.mobile() && !c.mobile()->isEmpty())
            dup = m_byMobile.value(key(name, *c.mobile()));
        if (!dup.first && !m_byMail.isEmpty() && c.email() && !c.email()->isEmpty())
            dup = m_byMail.value(key(name, c.email()->toLower()));
        pc.duplicateOf = dup.first;
        pc.duplicateName = dup.second;
        // The same person twice in the file is found once every row is read (finish), by a hash
        // of name and number, and of name and mail.
        const int index = int(m_plan.contacts.size());
        if (const Records::Text& mobile = c.mobile(); mobile && !mobile->isEmpty())
            m_mobileKeys.push_back({qHashMulti(1, name, *mobile), index});
        if (const Records::Text& mail = c.email(); mail && !mail->isEmpty())
            m_mailKeys.push_back({qHashMulti(2, name, mail->toLower()), index});
        m_plan.contacts.append(std::move(pc));
    }

    // Problems from the reader and from add() are merged into line order.
    void finish() {
        std::sort(m_plan.problems.begin(), m_plan.problems.end(),
                  [](const ImportProblem& a, const ImportProblem& b) { return a.line < b.line; });
        markRepeats();
    }

private:
    // A later row of the same person (same 姓名 and 手机号码, else same 姓名 and 电子信箱) is the
    // duplicate of the first such row, unless it is one of a stored contact already.
    void markRepeats() {
        // Sorting the (hash, index) pairs groups equal hashes, with the lowest index first in each
        // group. Rows for which isDuplicate already holds are left as they are.
        QList<PlannedContact>& rows = m_plan.contacts;
        const auto mark = [&](std::vector<std::pair<std::size_t, int>>& keys, int column, bool anyCase) {
            std::sort(keys.begin(), keys.end());
            for (std::size_t a = 0; a < keys.size();) {
                std::size_t b = a + 1;
                while (b < keys.size() && keys[b].first == keys[a].first)
                    ++b;
                const Records::CheckedRow& first = rows[keys[a].second].row();
                for (std::size_t n = a + 1; n < b; ++n) {
                    PlannedContact& later = rows[keys[n].second];
                    if (later.isDuplicate())
                        continue;
                    const Records::Text v = later.row().value(column), w = first.value(column);
                    // The hash found it; the texts decide.
                    if (later.row().value(0) == first.value(0) && v && w &&
                        (anyCase ? v->compare(*w, Qt::CaseInsensitive) == 0 : *v == *w))
                        later.duplicateRow = keys[a].second;
                }
                a = b;
            }
        };
        // The mail pass runs second, so a row already marked by mobile is not marked again.
        mark(m_mobileKeys, kMobile, false);
        mark(m_mailKeys, kMail, true);
        // Every repeat points at the first row of its person, which is no repeat itself.
        for (PlannedContact& pc : rows) {
            if (pc.duplicateRow < 0)
                continue;
            if (rows[pc.duplicateRow].duplicateRow >= 0)
                pc.duplicateRow = rows[pc.duplicateRow].duplicateRow;
            const PlannedContact& first = rows[pc.duplicateRow];
            pc.duplicateName = QStringLiteral("文件第 %1 行 %2")
                                   .arg(first.line)
                                   .arg(first.row().value(0).value_or(QString()));
        }
    }

    // When two companies share a name, the first one read keeps its key. For contacts, names,
    // numbers and mails are trimmed and mails lowercased; a later contact with the same key
    // replaces an earlier one.
    bool read(sqlite3* db) {
        QString error;
        if (!Records::readColumns(
                Records::CompanyRecord::definition(), {0},
                [&](qint64 k, const QVector<Records::Text>& v) {
                    if (v[0] && !m_plan.companyKeys.contains(*v[0]))
                        m_plan.companyKeys.insert(*v[0], k);
                },
                &error, db)) {
            m_plan.error = error;
            return false;
        }
        // Existing contacts by 姓名 + 手机号码 and by 姓名 + 电子信箱.
        if (!Records::readColumns(
                Records::ContactRecord::definition(), {0, 6, 7},
                [&](qint64 k, const QVector<Records::Text>& v) {
                    if (!v[0])
                        return;
                    const QString name = v[0]->trimmed();
                    if (v[1] && !v[1]->trimmed().isEmpty())
                        m_byMobile.insert(key(name, v[1]->trimmed()), {k, name + u' ' + v[1]->trimmed()});
                    if (v[2] && !v[2]->trimmed().isEmpty())
                        m_byMail.insert(key(name, v[2]->trimmed().toLower()),
                                        {k, name + u' ' + v[2]->trimmed()});
                },
                &error, db)) {
            m_plan.error = error;
            return false;
        }
        return true;
    }

    Plan& m_plan;
    // The column names: they bound the cut loop and appear in the cut notes.
    const QStringList& m_columns = Records::ContactRecord::definition().columns;
    bool m_ok = false;
    QHash<QString, std::pair<qint64, QString>> m_byMobile, m_byMail;
    // This file's rows by a hash of name and number, and of name and mail.
    std::vector<std::pair<std::size_t, int>> m_mobileKeys, m_mailKeys;
    QHash<QString, bool> m_seen; // the companies named so far: true for one the import makes
};

} // namespace

// Rebuilds a record from the row that was stored when the contact was checked.
Records::ContactRecord PlannedContact::contact() const {
    Records::ContactRecord c;
    m_row.fill(c);
    return c;
}

// Runs the store's check; on success m_row holds the checked values that applyPlan later inserts.
std::optional<Records::Problem> PlannedContact::setContact(Records::ContactRecord& contact) {
    return Records::Store<Records::ContactRecord>::check(contact, &m_row);
}

// Reader problems come first. If the database cannot be read, the plan carries only those problems
// and the error.
Plan makePlan(ReadResult rows, sqlite3* db) {
    Plan plan;
    plan.problems = rows.problems;
    Planner planner(plan, db);
    if (!planner.ok())
        return plan;
    plan.contacts.reserve(rows.rows.size());
    for (ImportRow& in : rows.rows)
        planner.add(std::exchange(in, {}));
    planner.finish();
    return plan;
}

Plan makePlan(Source& source, const ColumnMapping& mapping, sqlite3* db) {
    // Let go of the file now, unless its cards are still to be read from it.
    QByteArray bytes = std::exchange(source.bytes, {});
    if (!source.cardsPending)
        bytes.clear();
    if (source.format == Format::VCard && !source.cardsPending)
        return makePlan(std::exchange(source.cards, {}), db);
    Plan plan;
    Planner planner(plan, db);
    if (!planner.ok())
        return plan;
    // Put-off cards are read one at a time straight into the planner; cardsPending is cleared
    // since the bytes are gone.
    if (source.format == Format::VCard) {
        source.cardsPending = false;
        ReadResult rest;
        readVCard(
            bytes, [&](ImportRow&& row) { planner.add(std::move(row)); }, rest);
        plan.problems += rest.problems;
        planner.finish();
        return plan;
    }
    plan.contacts.reserve(source.table.rows.size());
    // The table is moved out and each mapped row goes straight into the planner.
    applyMapping(std::exchange(source.table, {}), mapping,
                 [&](ImportRow&& row) { planner.add(std::move(row)); });
    planner.finish();
    return plan;
}

// A row with neither duplicateOf nor duplicateRow is inserted in applyPlan whatever its choice.
void chooseAll(Plan& plan, DuplicateChoice choice) {
    for (PlannedContact& c : plan.contacts)
        c.choice = choice;
}

// Updated and merged counts appear only when nonzero, e.g. "导入 3 位联系人，1 家企业，跳过 2 条".
QString Outcome::report() const {
    QString text =
        QStringLiteral("导入 %1 位联系人，%2 家企业，跳过 %3 条").arg(contacts).arg(companies).arg(skipped);
    if (updated)
        text += QStringLiteral("，更新 %1 位已有联系人").arg(updated);
    if (merged)
        text += QStringLiteral("，%1 条重复的行并入同一人").arg(merged);
    return text;
}

// Progress counts each company, each row written and the log row. A progress call that returns
// false stops the batch and sets `cancelled`.
Outcome applyPlan(const Plan& plan, const QString& sourceName, Format format,
                  const std::function<bool(int, int)>& progress, sqlite3* db) {
    Outcome out;
    // Companies that a skipped duplicate alone would need are not made.
    QStringList needed;
    QSet<QString> seen;
    for (const PlannedContact& c : plan.contacts) {
        if (c.newCompany && (!c.isDuplicate() || c.choice != DuplicateChoice::Skip) &&
            !seen.contains(c.company)) {
            seen.insert(c.company);
            needed << c.company;
        }
    }
    const int total = int(needed.size()) + plan.toWrite() + 1;
    int done = 0;
    // Without a progress callback a step never stops the batch.
    auto step = [&] { return !progress || progress(++done, total); };

    int contacts = 0, updated = 0, merged = 0;
    const Records::BatchResult res = Records::writeBatch(
        [&](Records::Batch& batch) {
            Records::CompanyStore companies(batch.db());
            Records::ContactStore people(batch.db());
            // A copy, so the new companies' keys can be added.
            QHash<QString, qint64> keys = plan.companyKeys;
            for (const QString& name : needed) {
                Records::CompanyRecord r;
                r.setName(name);
                // A company needs a kind and an industry; the user sorts the new ones later.
                r.setKind(QStringLiteral("其他"));
                r.setIndustry(QStringLiteral("其他"));
                if (!companies.insert(r, batch))
                    return false;
                keys.insert(name, r.key());
                if (!step())
                    return false;
            }
            // The key each row went to, so a later row of the same person can be laid over it.
            QVector<qint64> keyOf(plan.contacts.size(), 0);
            // The row's values over the stored row with `key`; what the row leaves out stays.
            const auto overlay = [&](const PlannedContact& pc, qint64 key) {
                Records::ContactRecord r = pc.contact();
                if (!pc.company.isEmpty())
                    r.setCompanyId(QString::number(keys.value(pc.company)));
                QString e;
                auto existing = people.find(key, &e);
                if (!existing) {
                    out.error = e.isEmpty() ? Records::ContactRecord::goneMessage(key) : e;
                    return false;
                }
                for (int i = 0; i < r.values().size(); ++i)
                    if (r.value(i))
                        existing->setValue(i, r.value(i));
                return people.update(*existing, batch);
            };
            for (qsizetype n = 0; n < plan.contacts.size(); ++n) {
                const PlannedContact& pc = plan.contacts[n];
                if (pc.isDuplicate() && pc.choice == DuplicateChoice::Skip)
                    continue;
                // An earlier row of the file: where it went, or the contact it stood for.
                qint64 target = pc.duplicateOf;
                bool stored = target != 0; // a contact the file held before this import
                if (pc.duplicateRow >= 0) {
                    target = keyOf.value(pc.duplicateRow);
                    stored = !target;
                    if (!target)
                        target = plan.contacts[pc.duplicateRow].duplicateOf;
                }
                // Import, or Update with no target, inserts a new contact even for a duplicate.
                if (target && pc.choice == DuplicateChoice::Update) {
                    if (!overlay(pc, target))
                        return false;
                    keyOf[n] = target;
                    ++(stored ? updated : merged);
                } else {
                    // Checked when planned: written as it was checked, with its company's key.
                    if (!people.insert(pc.row(), batch, &keyOf[n], pc.company.isEmpty() ? -1 : kCompanyId,
                                       keys.value(pc.company)))
                        return false;
                    ++contacts;
                }
                if (!step())
                    return false;
            }
            // Time comes from Clock in the form "yyyy-MM-dd HH:mm:ss", and only the file name is
            // kept, without its directory.
            ImportLogRecord log;
            log.setValue(0, Clock::get().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            log.setValue(1, QFileInfo(sourceName).fileName());
            log.setValue(2, formatName(format));
            log.setValue(3, QString::number(contacts));
            log.setValue(4, QString::number(updated));
            // Skipped counts planned rows not inserted, updated or merged, plus problem rows. With
            // 10 planned rows, 6 inserted, 1 updated, 1 merged and 2 problems, that gives
            // 10-6-1-1+2 = 4.
            log.setValue(5, QString::number(plan.contacts.size() - contacts - updated - merged +
                                            plan.problems.size()));
            Records::Store<ImportLogRecord> history(batch.db());
            return history.insert(log, batch) && step();
        },
        db);
    if (!res.ok) {
        // Counted as cancelled only when neither the batch nor the overlay gave a message. A batch
        // message is prefixed with the failed record's number when one is given.
        out.cancelled = res.message.isEmpty() && out.error.isEmpty();
        if (out.error.isEmpty() && !res.message.isEmpty())
            out.error = res.failedRecord ? QStringLiteral("第 %1 项写入失败，没有导入任何内容：%2")
                                               .arg(res.failedRecord)
                                               .arg(res.message)
                                         : res.message;
        return out;
    }
    out.ok = true;
    out.contacts = contacts;
    out.updated = updated;
    out.merged = merged;
    out.companies = int(needed.size());
    // The same count as the log's 跳过 column.
    out.skipped = int(plan.contacts.size()) - contacts - updated - merged + int(plan.problems.size());
    return out;
}

} // namespace Interop

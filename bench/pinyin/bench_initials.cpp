// Pinyin initials for 100 000 names (half people, half companies) by phrase, against ICU's
// Han-Latin transliteration of each character alone (how initials were read before), in the
// same run; then recomputing the initials of 100 000 companies and 100 000 contacts whose
// initials are all wrong, against one plain UPDATE of the same columns.
#include "bench/support/BenchData.h"
#include "bench/support/Result.h"
#include "core/Database.h"
#include "core/Pinyin.h"
#include "core/modDBCommand.h"
#include "records/Initials.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace {
// Compares the speed of pinyin initials for generated names against an ICU baseline that keeps one
// letter per character. The names alternate people and companies, and each gets its matching
// routine. Each side has one cold run, then kRuns warm runs taken in turns, and the medians are
// compared. The program then fills a temporary database with contacts and companies. kRuns times,
// it overwrites both initials columns with 'X', timing that plain UPDATE, then times planning and
// applying the recomputed initials. The results print both as text and as BenchResult lines.
constexpr int kNames = 100000;
constexpr int kRows = 100000;
constexpr int kRuns = 5;

// The baseline: each character transliterated alone.
QString icuPerCharacter(const QString& name) {
    // Built on the first call and reused for every later name, so only the cold run pays for
    // creating it.
    static std::unique_ptr<icu::Transliterator> t = [] {
        UErrorCode status = U_ZERO_ERROR;
        return std::unique_ptr<icu::Transliterator>(icu::Transliterator::createInstance(
            icu::UnicodeString::fromUTF8("Han-Latin; Latin-ASCII"), UTRANS_FORWARD, status));
    }();
    QString out;
    for (char32_t cp : name.toUcs4()) {
        // ASCII letters and digits are kept and upper-cased, and other ASCII is dropped; for
        // example, "IBM" stays "IBM".
        if (cp < 128) {
            const QChar c(static_cast<char16_t>(cp));
            if (c.isLetterOrNumber())
                out += c.toUpper();
            continue;
        }
        // Non-ASCII characters that are neither letters nor digits are skipped without being
        // transliterated.
        if (!u_isalpha(static_cast<UChar32>(cp)) && !u_isdigit(static_cast<UChar32>(cp)))
            continue;
        icu::UnicodeString s(static_cast<UChar32>(cp));
        t->transliterate(s);
        // Only the first ASCII letter or digit of the transliteration is kept, so each character
        // adds at most one letter; a result starting "zh" adds "Z".
        for (int i = 0; i < s.length(); ++i) {
            const QChar c(static_cast<char16_t>(s.charAt(i)));
            if (c.unicode() < 128 && c.isLetterOrNumber()) {
                out += c.toUpper();
                break;
            }
        }
    }
    return out;
}

// Builds kNames names, two per pass: a person at even indexes and a company at odd ones. The
// divisors 3, 7, 5 and 11 change the parts at different rates. For example, i = 10 gives
// surnames[10] + given[3] + given[1], and cities[2] + middles[2] + tails[0] + "10".
QStringList names() {
    const QStringList surnames = {"张", "王", "李", "赵", "刘", "陈", "曾", "单", "欧阳", "司马", "解", "乐"};
    const QStringList given = {"伟", "长春", "乐", "行", "芳", "重阳", "会", "明华", "小平", "朝晖", "国强"};
    const QStringList cities = {"长沙", "厦门", "重庆", "北京", "上海", "长春", "乐山", "蚌埠"};
    const QStringList middles = {"银行", "会计师事务所", "音乐", "华信科技", "长江实业", "行知教育", "IBM"};
    const QStringList tails = {"有限公司", "分行", "集团", "股份有限公司", "研究所"};
    QStringList out;
    out.reserve(kNames);
    for (int i = 0; i < kNames / 2; ++i) {
        out << surnames[i % surnames.size()] + given[(i / 3) % given.size()] + given[(i / 7) % given.size()];
        out << cities[i % cities.size()] + middles[(i / 5) % middles.size()] +
                   tails[(i / 11) % tails.size()] + QString::number(i % 100);
    }
    return out;
}

// Calls f with each name and its index and adds each result's length into *sink, so the results
// are used; returns the elapsed milliseconds.
template <class F> double run(const QStringList& list, F&& f, qsizetype* sink) {
    QElapsedTimer t;
    t.start();
    for (qsizetype i = 0; i < list.size(); ++i)
        *sink += f(list[i], i).size();
    return t.nsecsElapsed() / 1e6;
}

// Sorts a copy of v; with an even count it returns the upper of the two middle values. v must not
// be empty.
double median(QVector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs the SQL on the shared connection; on failure it prints the statement and the error to
// stderr.
bool exec(const char* sql) {
    QString e;
    sqlite3* db = Database::shared(ConnectionString(), &e);
    if (db && SqlCipher::exec(db, sql, &e))
        return true;
    std::fprintf(stderr, "%s: %s\n", sql, qPrintable(e));
    return false;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList list = names();
    qsizetype sink = 0;
    // Odd indexes hold companies (see names()), so they go to PinyinInitials, and even ones,
    // people, go to PersonNameInitials.
    auto byPhrase = [](const QString& n, qsizetype i) {
        return i % 2 ? PinyinInitials(n) : PersonNameInitials(n);
    };
    auto byIcu = [](const QString& n, qsizetype) { return icuPerCharacter(n); };
    // Cold: the first run of each loads its tables.
    const double coldNew = run(list, byPhrase, &sink);
    const double coldIcu = run(list, byIcu, &sink);
    QVector<double> warmNew, warmIcu;
    for (int i = 0; i < kRuns; ++i) {
        warmNew << run(list, byPhrase, &sink);
        warmIcu << run(list, byIcu, &sink);
    }
    const double mNew = median(warmNew), mIcu = median(warmIcu);
    // sink adds both sides over 1 + kRuns runs each, so this division gives the two sides' average
    // letters per run.
    std::printf("initials of %d names (%lld letters)\n", kNames,
                static_cast<long long>(sink / (2 * (kRuns + 1))));
    std::printf("  by phrase:            cold %.1f ms, median of %d %.1f ms\n", coldNew, kRuns, mNew);
    std::printf("  ICU per character:    cold %.1f ms, median of %d %.1f ms\n", coldIcu, kRuns, mIcu);
    std::printf("  ratio: cold %.2fx, median %.2fx (goal <= 3x)\n", coldNew / coldIcu, mNew / mIcu);

    QTemporaryDir dir;
    if (!BenchData::makeContacts(dir.path(), kRows) || !BenchData::addCompanies(kRows))
        return 1;
    QVector<double> plain, plan, apply;
    int changed = 0;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        // Setting every initial to 'X' first means the plan finds every row in both tables out of
        // date.
        if (!exec("BEGIN; UPDATE [企业] SET [名称首拼]='X'; UPDATE [联系人] SET [姓名首拼]='X'; COMMIT;"))
            return 1;
        plain << t.nsecsElapsed() / 1e6;
        t.restart();
        QString error;
        const auto p = Records::planInitials(&error);
        plan << t.nsecsElapsed() / 1e6;
        if (!p) {
            std::fprintf(stderr, "plan failed: %s\n", qPrintable(error));
            return 1;
        }
        // Keeps the count from the last run only.
        changed = p->size();
        t.restart();
        const Records::BatchResult r = Records::applyInitials(*p);
        apply << t.nsecsElapsed() / 1e6;
        if (!r.ok) {
            std::fprintf(stderr, "apply failed: %s\n", qPrintable(r.message));
            return 1;
        }
    }
    std::printf("rebuilding initials of %d companies and %d contacts, %d rows changed\n", kRows, kRows,
                changed);
    std::printf("  plan (read and compute): cold %.0f ms, median of %d %.0f ms\n", plan[0], kRuns,
                median(plan));
    std::printf("  apply (one transaction): cold %.0f ms, median of %d %.0f ms\n", apply[0], kRuns,
                median(apply));
    std::printf("  plain UPDATE of both columns: median %.0f ms; rebuild / plain %.2fx\n", median(plain),
                (median(plan) + median(apply)) / median(plain));
    BenchResult::timed("initials", "initials-by-phrase", mNew, mIcu, coldNew / coldIcu, mNew / mIcu, 3)
        .print();
    const double rebuild = median(plan) + median(apply);
    // The cold ratio adds the first plan and the first apply, and divides by the first plain
    // UPDATE.
    BenchResult::timed("initials", "rebuild-initials", rebuild, median(plain),
                       (plan[0] + apply[0]) / plain[0], rebuild / median(plain), 0)
        .print();
    return 0;
}

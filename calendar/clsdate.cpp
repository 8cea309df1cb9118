/*
 * Converts between Gregorian days and lunar dates of the lunar years 1900 … 2100 and names their
 * festivals, terms and cycles. The packed per-year table is expanded once, on first use, into a
 * layout of months in calendar order with cumulative day counts; a Gregorian day becomes a day
 * offset from 1900-01-30 looked up in that layout, and a lunar date becomes an offset summed over
 * its months. Both 用公历对类进行初始化 and lInitDate end in setFromJulianDay, and each input they reject
 * resets the object through clear(); the text getters then read the stored Gregorian and lunar
 * fields. The static helpers give names independent of any instance.
 */
#include "calendar/clsdate.h"

#include "core/Clock.h"

#include "calendar/cSolarTerm.h"

#include <algorithm>
#include <array>

namespace {

// LunarYears counts 1900 … 2100 inclusive; an array index is the lunar year minus FirstLunarYear.
constexpr int FirstLunarYear = 1900;
constexpr int LunarYears = 201;

// Bits 3..0: leap month (0 none); bit 16: the leap month has 30 days; bit 16 - m: month m has 30 days.
// 1933, 1954, 1956, 1978, 1996 and 2033 carry the values of the published calendar; the entries
// usually circulated for them give wrong month sizes (and, in 2033, the leap month after the 7th
// instead of the 11th month). 2050 ... 2100 come from tools/tobrin-lunar-table, which works the
// months out by the rules of GB/T 33661-2017 (it gives 1921 ... 2049 exactly as above); the new
// moon of 2057-09-28 23:59:57, too close to midnight to tell, starts the 9th month the next day.
constexpr int LunarYearInfo[LunarYears] = {
    0x04BD8, 0x04AE0, 0x0A570, 0x054D5, 0x0D260, 0x0D950, 0x16554, 0x056A0, 0x09AD0, 0x055D2, // 1900
    0x04AE0, 0x0A5B6, 0x0A4D0, 0x0D250, 0x1D255, 0x0B540, 0x0D6A0, 0x0ADA2, 0x095B0, 0x14977, // 1910
    0x04970, 0x0A4B0, 0x0B4B5, 0x06A50, 0x06D40, 0x1AB54, 0x02B60, 0x09570, 0x052F2, 0x04970, // 1920
    0x06566, 0x0D4A0, 0x0EA50, 0x16A95, 0x05AD0, 0x02B60, 0x186E3, 0x092E0, 0x1C8D7, 0x0C950, // 1930
    0x0D4A0, 0x1D8A6, 0x0B550, 0x056A0, 0x1A5B4, 0x025D0, 0x092D0, 0x0D2B2, 0x0A950, 0x0B557, // 1940
    0x06CA0, 0x0B550, 0x15355, 0x04DA0, 0x0A5B0, 0x14573, 0x052B0, 0x0A9A8, 0x0E950, 0x06AA0, // 1950
    0x0AEA6, 0x0AB50, 0x04B60, 0x0AAE4, 0x0A570, 0x05260, 0x0F263, 0x0D950, 0x05B57, 0x056A0, // 1960
    0x096D0, 0x04DD5, 0x04AD0, 0x0A4D0, 0x0D4D4, 0x0D250, 0x0D558, 0x0B540, 0x0B6A0, 0x195A6, // 1970
    0x095B0, 0x049B0, 0x0A974, 0x0A4B0, 0x0B27A, 0x06A50, 0x06D40, 0x0AF46, 0x0AB60, 0x09570, // 1980
    0x04AF5, 0x04970, 0x064B0, 0x074A3, 0x0EA50, 0x06B58, 0x05AC0, 0x0AB60, 0x096D5, 0x092E0, // 1990
    0x0C960, 0x0D954, 0x0D4A0, 0x0DA50, 0x07552, 0x056A0, 0x0ABB7, 0x025D0, 0x092D0, 0x0CAB5, // 2000
    0x0A950, 0x0B4A0, 0x0BAA4, 0x0AD50, 0x055D9, 0x04BA0, 0x0A5B0, 0x15176, 0x052B0, 0x0A930, // 2010
    0x07954, 0x06AA0, 0x0AD50, 0x05B52, 0x04B60, 0x0A6E6, 0x0A4E0, 0x0D260, 0x0EA65, 0x0D530, // 2020
    0x05AA0, 0x076A3, 0x096D0, 0x04AFB, 0x04AD0, 0x0A4D0, 0x1D0B6, 0x0D250, 0x0D520, 0x0DD45, // 2030
    0x0B5A0, 0x056D0, 0x055B2, 0x049B0, 0x0A577, 0x0A4B0, 0x0AA50, 0x1B255, 0x06D20, 0x0ADA0, // 2040
    0x14B63, 0x09370, 0x049F8, 0x04970, 0x064B0, 0x168A6, 0x0EA50, 0x06B20, 0x1A6C4, 0x0AAE0, // 2050
    0x092E0, 0x0D2E3, 0x0C960, 0x0D557, 0x0D4A0, 0x0DA50, 0x05D55, 0x056A0, 0x0A6D0, 0x055D4, // 2060
    0x052D0, 0x0A9B8, 0x0A950, 0x0B4A0, 0x0B6A6, 0x0AD50, 0x055A0, 0x0ABA4, 0x0A5B0, 0x052B0, // 2070
    0x0B273, 0x06930, 0x07337, 0x06AA0, 0x0AD50, 0x14B55, 0x04B60, 0x0A570, 0x054E4, 0x0D160, // 2080
    0x0E968, 0x0D520, 0x0DAA0, 0x16AA6, 0x056D0, 0x04AE0, 0x0A9D4, 0x0A2D0, 0x0D150, 0x0F252, // 2090
    0x0D520,                                                                                  // 2100
};

int leapMonth(int info) {
    return info & 0xF;
}
int leapMonthDays(int info) {
    return leapMonth(info) ? ((info & 0x10000) ? 30 : 29) : 0;
}
int monthDays(int info, int month) {
    // 0x10000 >> month tests bit 15 for month 1 down to bit 4 for month 12; a clear bit means 29
    // days.
    return (info & (0x10000 >> month)) ? 30 : 29;
}

// Months of every lunar year in calendar order, and the days before each year, worked out once so
// that a conversion is a lookup rather than a walk over the years.
struct Month {
    int number;
    bool leap;
    int days;
};

struct Layout {
    std::array<int, LunarYears + 1> daysBefore{}; // days from 1900-01-31 to the first day of each year
    // Up to 13 slots a year, twelve ordinary months plus one leap month; only the first
    // monthCount[y] are filled.
    std::array<std::array<Month, 13>, LunarYears> months{};
    std::array<int, LunarYears> monthCount{};
};

const Layout& layout() {
    static const Layout t = [] {
        Layout r;
        for (int y = 0; y < LunarYears; ++y) {
            const int info = LunarYearInfo[y];
            int n = 0, total = 0;
            for (int m = 1; m <= 12; ++m) {
                r.months[y][n++] = {m, false, monthDays(info, m)};
                total += monthDays(info, m);
                // The leap month goes directly after its ordinary month, so the slots run in the
                // order the days do.
                if (m == leapMonth(info)) {
                    r.months[y][n++] = {m, true, leapMonthDays(info)};
                    total += leapMonthDays(info);
                }
            }
            r.monthCount[y] = n;
            // daysBefore[0] stays 0, and daysBefore[LunarYears] ends up as the total days of the
            // table, used by lastDate and the range checks.
            r.daysBefore[y + 1] = r.daysBefore[y] + total;
        }
        return r;
    }();
    return t;
}

// The day before lunar 1900-01-01.
const qint64 BaseJulianDay = QDate(1900, 1, 30).toJulianDay();

const QString Stems[10] = {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙"),
                           QStringLiteral("丁"), QStringLiteral("戊"), QStringLiteral("己"),
                           QStringLiteral("庚"), QStringLiteral("辛"), QStringLiteral("壬"),
                           QStringLiteral("癸")};
const QString Branches[12] = {QStringLiteral("子"), QStringLiteral("丑"), QStringLiteral("寅"),
                              QStringLiteral("卯"), QStringLiteral("辰"), QStringLiteral("巳"),
                              QStringLiteral("午"), QStringLiteral("未"), QStringLiteral("申"),
                              QStringLiteral("酉"), QStringLiteral("戌"), QStringLiteral("亥")};
const QString Animals[12] = {QStringLiteral("鼠"), QStringLiteral("牛"), QStringLiteral("虎"),
                             QStringLiteral("兔"), QStringLiteral("龙"), QStringLiteral("蛇"),
                             QStringLiteral("马"), QStringLiteral("羊"), QStringLiteral("猴"),
                             QStringLiteral("鸡"), QStringLiteral("狗"), QStringLiteral("猪")};
// Index 0 is a placeholder; weekdayNumber gives 1 … 7.
const QString WeekdayNames[8] = {QStringLiteral(" * "),    QStringLiteral("星期日"), QStringLiteral("星期一"),
                                 QStringLiteral("星期二"), QStringLiteral("星期三"), QStringLiteral("星期四"),
                                 QStringLiteral("星期五"), QStringLiteral("星期六")};
// Index 4, an ideographic space, is reached only for days 40 … 49 in 返回中文日期.
const QString DayTens[5] = {QStringLiteral("初"), QStringLiteral("十"), QStringLiteral("廿"),
                            QStringLiteral("卅"), QStringLiteral("\u3000")};
const QString DayUnits[11] = {QStringLiteral("日"), QStringLiteral("一"), QStringLiteral("二"),
                              QStringLiteral("三"), QStringLiteral("四"), QStringLiteral("五"),
                              QStringLiteral("六"), QStringLiteral("七"), QStringLiteral("八"),
                              QStringLiteral("九"), QStringLiteral("十")};
// Index 0 is empty so a month number indexes the names directly.
const QString LunarMonthNames[13] = {QString(),
                                     QStringLiteral("正月"),
                                     QStringLiteral("二月"),
                                     QStringLiteral("三月"),
                                     QStringLiteral("四月"),
                                     QStringLiteral("五月"),
                                     QStringLiteral("六月"),
                                     QStringLiteral("七月"),
                                     QStringLiteral("八月"),
                                     QStringLiteral("九月"),
                                     QStringLiteral("十月"),
                                     QStringLiteral("十一月"),
                                     QStringLiteral("腊月")};

struct DayName {
    int month, day;
    QString name;
};

// 返回公历节日 returns the first entry matching month and day, so several names for one day share an
// entry, separated by a space.
const DayName GregorianFestivals[] = {
    {1, 1, QStringLiteral("元旦")},
    {2, 14, QStringLiteral("情人节")},
    {2, 10, QStringLiteral("国际气象节")},
    {3, 8, QStringLiteral("妇女节")},
    {3, 12, QStringLiteral("植树节")},
    {3, 15, QStringLiteral("消费者权益日")},
    {4, 1, QStringLiteral("愚人节")},
    {5, 1, QStringLiteral("劳动节")},
    {5, 4, QStringLiteral("青年节")},
    {5, 12, QStringLiteral("护士节")},
    {5, 31, QStringLiteral("世界无烟日")},
    {6, 1, QStringLiteral("儿童节")},
    {7, 1, QStringLiteral("建党节 香港回归纪念")},
    {8, 1, QStringLiteral("建军节")},
    {8, 8, QStringLiteral("中国男子节 父亲节")},
    {9, 9, QStringLiteral("毛泽东逝世纪念")},
    {9, 10, QStringLiteral("教师节")},
    {9, 18, QStringLiteral("九·一八事变纪念日")},
    {9, 28, QStringLiteral("孔子诞辰")},
    {10, 1, QStringLiteral("国庆节 国际音乐日")},
    {10, 6, QStringLiteral("老人节")},
    {10, 24, QStringLiteral("联合国日")},
    {11, 12, QStringLiteral("孙中山诞辰纪念")},
    {12, 1, QStringLiteral("世界艾滋病日")},
    {12, 3, QStringLiteral("世界残疾人日")},
    {12, 20, QStringLiteral("澳门回归纪念")},
    {12, 24, QStringLiteral("平安夜")},
    {12, 25, QStringLiteral("圣诞节")},
    {12, 26, QStringLiteral("毛泽东诞辰纪念")},
};

const DayName LunarFestivals[] = {
    {1, 1, QStringLiteral("春节")},
    {1, 15, QStringLiteral("元宵节")},
    {5, 5, QStringLiteral("端午节")},
    {7, 7, QStringLiteral("七夕情人节")},
    {7, 15, QStringLiteral("中元节 盂兰盆节")},
    {8, 15, QStringLiteral("中秋节")},
    {9, 9, QStringLiteral("重阳节")},
    {12, 8, QStringLiteral("腊八节")},
    {12, 24, QStringLiteral("小年")},
};

// sundays is matched against the count 返回按星期计算的节日 works out, and weekday uses 1 = Sunday … 7 =
// Saturday; {5, 2, 1} is May, count 2, Sunday.
struct WeekdayRule {
    int month, sundays, weekday;
    QString name;
};

const WeekdayRule WeekdayFestivals[] = {
    {5, 2, 1, QStringLiteral("国际母亲节")},
    {5, 3, 1, QStringLiteral("全国助残日")},
    {6, 3, 1, QStringLiteral("父亲节")},
    {9, 3, 3, QStringLiteral("国际和平日")},
    {9, 4, 1, QStringLiteral("国际聋人节")},
    {10, 1, 2, QStringLiteral("国际住房日")},
    {10, 1, 4, QStringLiteral("国际减轻自然灾害日")},
    {11, 4, 5, QStringLiteral("感恩节")},
};

struct StarSign {
    int month, day; // first day of the sign
    QString name;
};

// In calendar order from 1-20; a day before 1-20 belongs to the last sign.
const StarSign StarSigns[] = {
    {1, 20, QStringLiteral("水瓶")},  {2, 19, QStringLiteral("双鱼")},  {3, 21, QStringLiteral("白羊")},
    {4, 20, QStringLiteral("金牛")},  {5, 21, QStringLiteral("双子")},  {6, 22, QStringLiteral("巨蟹")},
    {7, 23, QStringLiteral("狮子")},  {8, 23, QStringLiteral("处女")},  {9, 23, QStringLiteral("天秤")},
    {10, 24, QStringLiteral("天蝎")}, {11, 22, QStringLiteral("射手")}, {12, 22, QStringLiteral("摩蝎")},
};

int positiveMod(int a, int n) {
    // Keeps the result in 0 … n - 1 for negative a: positiveMod(-1, 12) is 11, so years before the
    // base years still index the name tables.
    return ((a % n) + n) % n;
}

// 1 = Sunday ... 7 = Saturday.
int weekdayNumber(const QDate& d) {
    // dayOfWeek gives 1 = Monday … 7 = Sunday; % 7 turns Sunday into 0 and + 1 shifts all, so
    // Monday is 2 and Sunday 1.
    return d.dayOfWeek() % 7 + 1;
}

} // namespace

QDate clsdate::firstDate() {
    return QDate::fromJulianDay(BaseJulianDay + 1);
}
QDate clsdate::lastDate() {
    // The last day of lunar 2100: the base plus the table's total day count.
    return QDate::fromJulianDay(BaseJulianDay + layout().daysBefore[LunarYears]);
}

// Resetting to a default object is the state each rejected input leaves behind.
void clsdate::clear() {
    *this = clsdate();
}

void clsdate::setFromJulianDay(qint64 jd) {
    const Layout& t = layout();
    const qint64 offset = jd - BaseJulianDay; // 1 on 1900-01-31
    // Offsets outside 1 … total days lie before 1900-01-31 or after the last day of lunar 2100.
    if (offset < 1 || offset > t.daysBefore[LunarYears]) {
        clear();
        return;
    }
    // The first year starting after the day, minus one.
    const auto next = std::lower_bound(t.daysBefore.begin() + 1, t.daysBefore.end(), offset);
    // Example: offset equal to daysBefore[1], the last day of lunar 1900, puts next at index 1, so
    // y = 0 and day equals that year's length.
    const int y = int(next - t.daysBefore.begin()) - 1;
    int day = int(offset) - t.daysBefore[y];
    int i = 0;
    // Subtracts whole months until day fits the month at i; the remainder is the 1-based day of
    // that month.
    while (day > t.months[y][i].days)
        day -= t.months[y][i++].days;

    m_date = QDate::fromJulianDay(jd);
    // The Gregorian fields come from the same Julian day, so both sets of fields describe one day.
    m_date.getDate(&m_year, &m_month, &m_day);
    m_lunarYear = FirstLunarYear + y;
    m_lunarMonth = t.months[y][i].number;
    m_lunarDay = day;
    m_leap = t.months[y][i].leap;
}

void clsdate::用公历对类进行初始化(const QDate& date) {
    if (!date.isValid()) {
        clear();
        return;
    }
    setFromJulianDay(date.toJulianDay());
}

void clsdate::lInitDate(int lunarYear, int lunarMonth, int lunarDay, bool leap) {
    const int y = lunarYear - FirstLunarYear;
    if (y < 0 || y >= LunarYears || lunarMonth < 1 || lunarMonth > 12) {
        clear();
        return;
    }
    const Layout& t = layout();
    qint64 offset = t.daysBefore[y];
    // Walks the months in calendar order, adding the days of each one passed; a leap month matches
    // only when leap is true, and the ordinary month only when it is false.
    for (int i = 0; i < t.monthCount[y]; ++i) {
        const Month& m = t.months[y][i];
        if (m.number == lunarMonth && m.leap == leap) {
            if (lunarDay < 1 || lunarDay > m.days)
                break;
            // lunarDay is 1-based, so day 1 of the year's first month lands on base +
            // daysBefore[y] + 1, the year's first day.
            setFromJulianDay(BaseJulianDay + offset + lunarDay);
            return;
        }
        offset += m.days;
    }
    clear(); // no such month in that year, or no such day in that month
}

QString clsdate::返回农历节气() const {
    if (!isValid())
        return {};
    // indexOn gives 0 on a day without a term and name(0) is empty, so such days return the empty
    // text.
    return cSolarTerm::name(cSolarTerm::indexOn(m_date));
}

QString clsdate::返回按星期计算的节日() const {
    if (!isValid())
        return {};
    const int weekday = 返回星期编号();
    // Sundays after the 1st, up to and including today.
    const int firstWeekday = weekdayNumber(QDate(m_year, m_month, 1));
    // firstSunday is the first Sunday after the 1st: with the 1st on a Monday (2) it is 7, with
    // the 1st on a Sunday (1) it is 8.
    const int firstSunday = 9 - firstWeekday; // 8 when the 1st is itself a Sunday
    // Example: with the 1st on a Monday, day 14 gives (14 - 7) / 7 + 1 = 2; days before
    // firstSunday give 0.
    const int sundays = m_day >= firstSunday ? (m_day - firstSunday) / 7 + 1 : 0;
    QString answer;
    // The last matching entry wins.
    for (const WeekdayRule& r : WeekdayFestivals)
        if (r.month == m_month && r.weekday == weekday && r.sundays == sundays)
            answer = r.name;
    return answer;
}

QString clsdate::返回农历节日() const {
    if (!isValid())
        return {};
    // Day 29 or 30 of the 12th month is 除夕 only when it is the year's last day, and is never
    // looked up in LunarFestivals; in a 30-day 12th month the 29th gives nothing.
    if (m_lunarMonth == 12 && (m_lunarDay == 29 || m_lunarDay == 30)) {
        // New Year's Eve is the day the next lunar year starts after.
        const qint64 offset = m_date.toJulianDay() - BaseJulianDay;
        // daysBefore[y + 1] is the offset of the year's last day; for lunar 2100 it is the extra
        // final entry of daysBefore.
        return offset == layout().daysBefore[m_lunarYear - FirstLunarYear + 1] ? QStringLiteral("除夕")
                                                                               : QString();
    }
    // The leap flag is not checked here, so a leap month's day matches like the ordinary month's.
    for (const DayName& f : LunarFestivals)
        if (f.month == m_lunarMonth && f.day == m_lunarDay)
            return f.name;
    return {};
}

QString clsdate::返回公历节日() const {
    if (!isValid())
        return {};
    for (const DayName& f : GregorianFestivals)
        if (f.month == m_month && f.day == m_day)
            return f.name;
    return {};
}

int clsdate::返回星期编号() const {
    return isValid() ? weekdayNumber(m_date) : 0;
}

QString clsdate::返回中文星期名() const {
    return weekdayName(m_date);
}

QString clsdate::weekdayName(const QDate& date) {
    return date.isValid() ? WeekdayNames[weekdayNumber(date)] : QString();
}

bool clsdate::是否今天的日期(int year, int month, int day) {
    const QDate today = Clock::get().today();
    return today.year() == year && today.month() == month && today.day() == day;
}

QString clsdate::返回年代(int year) {
    auto numeral = [](int n) { return 返回中文数字(QString::number(n)); };
    // The thresholds rise, so each branch covers the years above the previous one: 1875 … 1908
    // count from 光绪元年 (1875 gives 二), 1910 and 1911 from 宣统元年, 1913 … 1948 from 中华民国元年.
    if (year <= 1873)
        return QStringLiteral("未知");
    if (year == 1874)
        return QStringLiteral("清朝光绪元年");
    if (year <= 1908)
        return QStringLiteral("清朝光绪") + numeral(year - 1874 + 1) + QStringLiteral("年");
    if (year == 1909)
        return QStringLiteral("清朝宣统元年");
    if (year <= 1911) // the last Qing year, 1911, is the third of Xuantong
        return QStringLiteral("清朝宣统") + numeral(year - 1909 + 1) + QStringLiteral("年");
    if (year == 1912)
        return QStringLiteral("中华民国元年");
    if (year <= 1948)
        return QStringLiteral("中华民国") + numeral(year - 1912 + 1) + QStringLiteral("年");
    if (year == 1949)
        return QStringLiteral("中华人民共和国成立了");
    if (year == 2000)
        return QStringLiteral("千禧年");
    // Years after 1949 other than 2000 give their distance from 1949, e.g. 2024 gives 七十五.
    return QStringLiteral("中华人民共和国成立") + numeral(year - 1949) + QStringLiteral("周年");
}

QString clsdate::返回干支(int year) {
    // 1864 starts the sixty-year cycle at index 0 (甲子); 2024 gives 160 mod 60 = 40, stem 40 % 10 =
    // 0 (甲) and branch 40 % 12 = 4 (辰).
    const int i = positiveMod(year - 1864, 60);
    return Stems[i % 10] + Branches[i % 12];
}

QString clsdate::返回属相(int year) {
    // 1900 is index 0 (鼠); 2024 gives 124 mod 12 = 4, that is 龙.
    return Animals[positiveMod(year - 1900, 12)];
}

QString clsdate::返回中文数字(const QString& digits) {
    static const QString DigitChars[10] = {QStringLiteral("零"), QStringLiteral("一"), QStringLiteral("二"),
                                           QStringLiteral("三"), QStringLiteral("四"), QStringLiteral("五"),
                                           QStringLiteral("六"), QStringLiteral("七"), QStringLiteral("八"),
                                           QStringLiteral("九")};
    static const QString Units[10] = {QString(),
                                      QString(),
                                      QStringLiteral("十"),
                                      QStringLiteral("百"),
                                      QStringLiteral("千"),
                                      QStringLiteral("万"),
                                      QStringLiteral("十"),
                                      QStringLiteral("百"),
                                      QStringLiteral("千"),
                                      QStringLiteral("亿")};
    const QString s = digits.trimmed();
    // Any non-digit left after trimming yields the empty text, as does an empty input.
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return {};
    QString text;
    // Builds from the lowest digit up: i is the 1-based position from the right and Units[i] its
    // place word, with 万 at 5 and 亿 at 9; positions of 10 and more get no place word.
    for (int i = 1; i <= s.size(); ++i) {
        const int digit = s.at(s.size() - i).unicode() - u'0';
        QString piece;
        // A zero in the ones place adds nothing, and a zero at position 5 or 9 still adds its
        // place word so 万 or 亿 appears.
        if (digit != 0)
            piece = DigitChars[digit] + (i < 10 ? Units[i] : QString());
        else if (i == 1)
            piece = QString();
        else if (i == 5)
            piece = QStringLiteral("万");
        else if (i == 9)
            piece = QStringLiteral("亿");
        else
            piece = DigitChars[0];
        const QString built = text.trimmed();
        // A 零 is dropped when the text built so far starts with 零, 万 or 亿. Example: "105" builds
        // 五, then 零五, then 一百零五.
        if (piece == DigitChars[0] &&
            (built.startsWith(DigitChars[0]) || built.startsWith(u'万') || built.startsWith(u'亿')))
            continue;
        text.prepend(piece);
    }
    return text;
}

QString clsdate::返回中文日期(int day) {
    // Day 0 and days outside 0 … 49 give the empty text; 10, 20 and 30 have fixed names, and other
    // days join a tens word and a unit: 25 gives 廿五, 31 gives 卅一.
    if (day < 0 || day > 49)
        return {};
    switch (day) {
    case 0:
        return {};
    case 10:
        return QStringLiteral("初十");
    case 20:
        return QStringLiteral("二十");
    case 30:
        return QStringLiteral("三十");
    default:
        return DayTens[day / 10] + DayUnits[day % 10];
    }
}

QString clsdate::Constellation(int month, int day) {
    // Validated against the leap year 2000, so 2-29 is accepted. The loop keeps the last sign
    // whose first day is not after the date: 3-20 gives 双鱼, since 2-19 ≤ 3-20 < 3-21.
    if (!QDate::isValid(2000, month, day))
        return {};
    const StarSign* sign = &StarSigns[11]; // 1-1 ... 1-19
    for (const StarSign& s : StarSigns)
        if (month > s.month || (month == s.month && day >= s.day))
            sign = &s;
    return sign->name;
}

QString clsdate::返回中文农历月() const {
    return lunarMonthName(m_lunarMonth);
}

QString clsdate::返回中文农历日() const {
    return lunarDayName(m_lunarDay);
}

QString clsdate::lunarMonthName(int month) {
    // Months outside 1 … 12 give the empty text.
    return (month >= 1 && month <= 12) ? LunarMonthNames[month] : QString();
}

QString clsdate::lunarDayName(int day) {
    if (day < 1 || day > 30)
        return {};
    // Unlike 返回中文日期, 21 … 29 use 廿 and 30 takes the default branch, 三 plus 十.
    const int tens = day / 10, units = day % 10;
    const QString& unit = units == 0 ? DayUnits[10] : DayUnits[units];
    switch (tens) {
    case 0:
        return QStringLiteral("初") + unit;
    case 1:
        return units == 0 ? QStringLiteral("初十") : QStringLiteral("十") + unit;
    case 2:
        return units == 0 ? QStringLiteral("二十") : QStringLiteral("廿") + unit;
    default:
        return QStringLiteral("三") + unit;
    }
}

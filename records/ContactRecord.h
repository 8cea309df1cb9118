#pragma once
// A row of 联系人.
#include "records/CardImage.h"
#include "records/Store.h"

#include <QHash>

namespace Records {

// A birthday kept by the lunar calendar (table 农历生日). 生日 then holds its Gregorian date in the
// birth year, `gregorian`; the lunar date counts only while 生日 still says that date.
struct LunarBirthday {
    int year = 0;
    int month = 0; // 1 … 12
    bool leap = false;
    int day = 0;       // 1 … 30
    QString gregorian; // yyyy-MM-dd
    bool operator==(const LunarBirthday&) const = default;
};

class ContactRecord : public Record {
public:
    ContactRecord() : Record(definition()) {}
    static const Table& definition();
    static const QString& lunarTable();

    // Not a column of 联系人: written and read with the row by ContactStore.
    const std::optional<LunarBirthday>& lunarBirthday() const { return m_lunar; }
    void setLunarBirthday(const std::optional<LunarBirthday>& b) { m_lunar = b; }
    // Not a column either: a scanned card's image, written with the row when set (an unset one
    // leaves a stored image as it is); never read by find or list (CardImageStore reads it).
    const std::optional<CardImage>& cardImage() const { return m_card; }
    void setCardImage(const std::optional<CardImage>& image) { m_card = image; }
    bool operator==(const ContactRecord& o) const {
        return Record::operator==(o) && m_lunar == o.m_lunar && m_card == o.m_card;
    }

    TOBRIN_COLUMN(name, setName, 0)                      // 姓名
    TOBRIN_COLUMN(nameInitials, setNameInitials, 1)      // 姓名首拼
    TOBRIN_COLUMN(sex, setSex, 2)                        // 性别
    TOBRIN_COLUMN(homeAddress, setHomeAddress, 3)        // 家庭住址
    TOBRIN_COLUMN(postCode, setPostCode, 4)              // 邮政编码
    TOBRIN_COLUMN(homePhone, setHomePhone, 5)            // 家庭电话
    TOBRIN_COLUMN(mobile, setMobile, 6)                  // 手机号码
    TOBRIN_COLUMN(email, setEmail, 7)                    // 电子信箱
    TOBRIN_COLUMN(city, setCity, 8)                      // 城市
    TOBRIN_COLUMN(country, setCountry, 9)                // 国家
    TOBRIN_COLUMN(birthday, setBirthday, 10)             // 生日, yyyy-MM-dd
    TOBRIN_COLUMN(birthdayRemind, setBirthdayRemind, 11) // 生日提醒: 提醒 / 不提醒
    TOBRIN_COLUMN(im, setIm, 12)                         // ＩＭ通讯
    TOBRIN_COLUMN(hobby, setHobby, 13)                   // 爱好
    TOBRIN_COLUMN(strength, setStrength, 14)             // 特长
    TOBRIN_COLUMN(kind, setKind, 15)                     // 性质
    TOBRIN_COLUMN(area, setArea, 16)                     // 地区
    TOBRIN_COLUMN(companyId, setCompanyId, 17)           // 企业编号, digits
    TOBRIN_COLUMN(companyName, setCompanyName, 18)       // 所属企业
    TOBRIN_COLUMN(department, setDepartment, 19)         // 部门
    TOBRIN_COLUMN(duty, setDuty, 20)                     // 职务
    TOBRIN_COLUMN(officePhone, setOfficePhone, 21)       // 办公电话
    TOBRIN_COLUMN(companyFax, setCompanyFax, 22)         // 公司传真
    TOBRIN_COLUMN(note, setNote, 23)                     // 备注

    // The name is required; missing initials come from it. The birthday is a date, the company
    // number a number. Texts are trimmed; any kind is kept, listed or not.
    static std::optional<Problem> check(Record& r);
    // 姓名首拼 for a name: the surname in its surname reading, the given name by its phrases.
    static QString initialsOf(const QString& name);
    static QString goneMessage(qint64 key);
    static QString deleteGoneMessage(qint64 key);

private:
    std::optional<LunarBirthday> m_lunar;
    std::optional<CardImage> m_card;
};

// Writes a contact's lunar birthday with its row, in the same transaction: set, it is stored (when
// 生日 is its Gregorian date); unset or stale, an update drops it; a delete drops it. A card image
// set is stored the same way; a delete drops it too.
class ContactStore : public Store<ContactRecord> {
public:
    explicit ContactStore(sqlite3* db = nullptr) : Store(db), m_db(db) {}

    std::optional<ContactRecord> find(qint64 key, QString* error = nullptr);
    QVector<ContactRecord> list(const Filter& filter = {}, QString* error = nullptr);

    // The lunar birthdays whose 生日 still agrees, by contact key; false and `error` set when the
    // read failed.
    static bool readLunarBirthdays(QHash<qint64, LunarBirthday>* out, QString* error, sqlite3* db = nullptr);

protected:
    bool writeAlongside(sqlite3* db, Op op, Record& r, QString* message) override;

private:
    sqlite3* m_db;
};

} // namespace Records

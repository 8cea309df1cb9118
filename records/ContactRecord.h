#pragma once
// A row of 联系人.
#include "records/Store.h"

namespace Records {

class ContactRecord : public Record {
public:
    ContactRecord() : Record(definition()) {}
    static const Table& definition();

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
};

class ContactStore : public Store<ContactRecord> {
public:
    using Store::Store;
};

} // namespace Records

#pragma once
// A row of 企业.
#include "records/Store.h"

namespace Records {

class CompanyRecord : public Record {
public:
    CompanyRecord() : Record(definition()) {}
    static const Table& definition();

    TOBRIN_COLUMN(name, setName, 0)                 // 企业名称
    TOBRIN_COLUMN(nameInitials, setNameInitials, 1) // 名称首拼
    TOBRIN_COLUMN(kind, setKind, 2)                 // 企业性质
    TOBRIN_COLUMN(industry, setIndustry, 3)         // 企业行业
    TOBRIN_COLUMN(address, setAddress, 4)           // 企业地址
    TOBRIN_COLUMN(telephone, setTelephone, 5)       // 企业电话
    TOBRIN_COLUMN(fax, setFax, 6)                   // 企业传真
    TOBRIN_COLUMN(homePage, setHomePage, 7)         // 企业网址
    TOBRIN_COLUMN(corporation, setCorporation, 8)   // 法人代表
    TOBRIN_COLUMN(scope, setScope, 9)               // 经营范围

    // Name, initials, kind and industry are required; missing initials come from the name.
    // Texts are trimmed. Any kind or industry is kept, listed or not.
    static std::optional<Problem> check(Record& r);
    // 名称首拼 for a name: a company's name reads by its phrases.
    static QString initialsOf(const QString& name);
    static QString goneMessage(qint64 key);
    static QString deleteGoneMessage(qint64 key);
};

class CompanyStore : public Store<CompanyRecord> {
public:
    using Store::Store;
};

} // namespace Records

#pragma once
// Rows that pass every check, to vary one column at a time, and a column shown for comparisons.
#include "records/CompanyRecord.h"
#include "records/ContactRecord.h"
#include "records/VisitRecord.h"

inline Records::CompanyRecord validCompany(const QString& name = QStringLiteral("北京华信")) {
    Records::CompanyRecord r;
    r.setName(name);
    r.setNameInitials(QStringLiteral("BJHX"));
    r.setKind(QStringLiteral("国有企业"));
    r.setIndustry(QStringLiteral("软件"));
    return r;
}

inline Records::ContactRecord validContact(const QString& name = QStringLiteral("张三")) {
    Records::ContactRecord r;
    r.setName(name);
    r.setNameInitials(QStringLiteral("ZS"));
    r.setBirthdayRemind(QStringLiteral("不提醒"));
    return r;
}

inline Records::VisitRecord validVisit() {
    Records::VisitRecord r;
    r.setVisitedPerson(QStringLiteral("张三"));
    r.setResponsible(QStringLiteral("李四"));
    r.setImplementers(QStringLiteral("王五/赵六"));
    r.setWorkStart(QStringLiteral("2026-03-01"));
    r.setWorkEnd(QStringLiteral("2026-03-02"));
    r.setRemind(QStringLiteral("不需提醒"));
    return r;
}

// A column's text, Null as "<null>", so a failed comparison shows which one it was.
inline QString show(const Records::Text& t) {
    return t ? *t : QStringLiteral("<null>");
}

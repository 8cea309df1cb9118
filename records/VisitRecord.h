#pragma once
// A row of 拜访.
#include "records/Store.h"

namespace Records {

class VisitRecord : public Record {
public:
    VisitRecord() : Record(definition()) {}
    static const Table& definition();

    TOBRIN_COLUMN(visitedCompany, setVisitedCompany, 0) // 受访单位, "<number>:<name>"
    TOBRIN_COLUMN(visitedPerson, setVisitedPerson, 1)   // 受访人
    TOBRIN_COLUMN(company, setCompany, 2)               // 实施单位
    TOBRIN_COLUMN(implementers, setImplementers, 3)     // 实施人员, names joined by "/"
    TOBRIN_COLUMN(responsible, setResponsible, 4)       // 责任人
    TOBRIN_COLUMN(recorded, setRecorded, 5)             // 登记时间
    TOBRIN_COLUMN(done, setDone, 6)                     // 完成标志
    TOBRIN_COLUMN(importance, setImportance, 7)         // 重要程度
    TOBRIN_COLUMN(workStart, setWorkStart, 8)           // 工作开始时间
    TOBRIN_COLUMN(workEnd, setWorkEnd, 9)               // 工作结束时间
    TOBRIN_COLUMN(remind, setRemind, 10)                // 需要提醒: 需要提醒 / 不需提醒
    TOBRIN_COLUMN(remindStart, setRemindStart, 11)      // 开始提醒时间
    TOBRIN_COLUMN(remindEnd, setRemindEnd, 12)          // 结束提醒时间
    TOBRIN_COLUMN(intent, setIntent, 13)                // 拜访事项
    TOBRIN_COLUMN(plan, setPlan, 14)                    // 工作方案
    TOBRIN_COLUMN(result, setResult, 15)                // 内容结果

    // The visited, responsible and implementing persons and the work dates are required, the
    // reminder dates when a reminder is wanted; every date must be one. Texts are trimmed; the
    // three lists keep any text.
    static std::optional<Problem> check(Record& r);
    static QString goneMessage(qint64 key);
    static QString deleteGoneMessage(qint64 key);

    // True when `name` is one of the "/"-joined implementers, as a whole name.
    bool hasImplementer(const QString& name) const;
};

// The visits of a contact: visited or responsible person, or one of the implementers.
Filter visitsOfContact(const QString& name);

class VisitStore : public Store<VisitRecord> {
public:
    using Store::Store;
};

} // namespace Records

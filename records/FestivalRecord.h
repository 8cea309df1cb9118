#pragma once
// A row of 节日: a date code (calendar/FestivalRule) and a name.
#include "records/Store.h"

namespace Records {

class FestivalRecord : public Record {
public:
    FestivalRecord() : Record(definition()) {}
    static const Table& definition();

    TOBRIN_COLUMN(code, setCode, 0) // 日期, "A-03-08", "B-08-15", "C-05-02-00", "D-…"
    TOBRIN_COLUMN(name, setName, 1) // 节日名称

    // The name's length in characters (an emoji is one), as older readers of the file take it.
    static constexpr int kNameLength = 50;
    // The name cut to kNameLength characters, never inside a character; `cut` says whether it was.
    static QString fitName(const QString& name, bool* cut = nullptr);

    // The name is required and fits kNameLength; the code must be one the reminders understand.
    // Texts are trimmed.
    static std::optional<Problem> check(Record& r);
    static QString goneMessage(qint64 key);
    static QString deleteGoneMessage(qint64 key);
};

class FestivalStore : public Store<FestivalRecord> {
public:
    using Store::Store;
    // The key of another row with this code and name (trimmed), 0 when there is none; -1 and
    // `error` set when the read failed.
    qint64 duplicateOf(const QString& code, const QString& name, qint64 exceptKey = 0,
                       QString* error = nullptr);
};

} // namespace Records

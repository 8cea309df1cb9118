#pragma once
// One two-way sync of an address book and a calendar with the rows of Tobrin.dat: what changed on
// the server since the collection's token comes down, what changed here (its written form's digest
// differs from the one last agreed on, a new row, a row gone) goes up with If-Match /
// If-None-Match: *, so a change made meanwhile on the server is never overwritten. A change on
// both sides is a conflict handed to the caller; rows deleted on the server are deleted here only
// after the caller confirms the list.
//
// Every row comes down in one short transaction with its state row, so a sync ended anywhere
// (cancel, the server gone, a crash) leaves both consistent and the next one completes it. The
// collection's token is kept only once all its changes were applied and nothing is left open.
#include "records/Record.h"
#include "sync/DavClient.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>

struct sqlite3;

namespace Sync {

enum class RowKind { Contact, Visit };

// A row changed both here and on the server, field by field.
struct Conflict {
    enum Choice { Open, Local, Server };
    RowKind kind = RowKind::Contact;
    qint64 localKey = 0;
    QString href;
    QString title;      // 姓名, or the visit's 受访人 and date
    QStringList fields; // column names, in the table's order
    QVector<Records::Text> local, server;
    QVector<bool> differs;
    QVector<Choice> choices; // per field; only differing fields need one

    bool resolved() const;
    void chooseAll(Choice choice);
    int differing() const;
};

// A row the server no longer has, unchanged here since the last sync.
struct Deletion {
    RowKind kind = RowKind::Contact;
    qint64 localKey = 0;
    QString title;
};

// What a sync asks its caller. Called on the sync's own thread.
class Questions {
public:
    virtual ~Questions() = default;
    enum class Deletions {
        Delete, // deleted here too
        Keep,   // kept here and sent up again as new cards (the row stays on both sides)
        Later,  // nothing done; asked again at the next sync
    };
    virtual Deletions confirmDeletions(const QList<Deletion>& rows) = 0;
    // Sets the choices of the conflicts the user decided; a conflict left open stays, unchanged
    // on both sides, for the next sync.
    virtual void resolveConflicts(QList<Conflict>& conflicts) = 0;
};

struct Report {
    bool ok = false; // every step done (conflicts may be left open)
    bool cancelled = false;
    DavError error;               // why it stopped, when !ok
    int uploaded = 0;             // rows sent to the server (new or changed)
    int downloaded = 0;           // rows written here from the server
    int deletedHere = 0;          // rows deleted here because the server deleted them
    int deletedThere = 0;         // rows deleted on the server because they were deleted here
    int conflicts = 0;            // found this time
    QStringList openConflicts;    // titles of the conflicts left for the next sync
    QStringList keptDeletions;    // rows the server deleted, kept here and sent up again
    QStringList pendingDeletions; // deleted on the server, not answered: asked again next time
    QStringList notes;            // rows that could not be taken, and why

    int deleted() const { return deletedHere + deletedThere; }
    // "上传 3，下载 2，删除 1，冲突 0" and what is left, in plain words.
    QString summary() const;
};

class Engine {
public:
    // `db` is the sync's own connection, used on the calling thread only.
    Engine(DavClient& client, sqlite3* db);

    // Without questions, deletions from the server wait (asked again next time) and conflicts
    // stay open.
    void setQuestions(Questions* questions) { m_questions = questions; }
    // `step` in plain words ("上传联系人"), `done` of `total` rows.
    void setProgress(std::function<void(const QString& step, int done, int total)> progress) {
        m_progress = std::move(progress);
    }
    // Called after each portion of uploads with the number sent so far in this sync.
    void setAfterUploads(std::function<void(int sent)> hook) { m_afterUploads = std::move(hook); }
    // Rows sent in one PUT call (and written back in one transaction); 50 by default.
    void setPortion(int rows) { m_portion = qMax(1, rows); }

    // One sync; an empty href leaves that collection out.
    Report run(const QString& addressBook, const QString& calendar);

    // From any thread: the sync stops after the step in progress.
    void cancel();

private:
    template <class Kind> bool syncCollection(Kind& kind, const QString& collection, Report& report);
    bool cancelled(Report& report) const;

    DavClient& m_client;
    sqlite3* m_db;
    Questions* m_questions = nullptr;
    std::function<void(const QString&, int, int)> m_progress;
    std::function<void(int)> m_afterUploads;
    int m_portion = 50;
    int m_sent = 0;
    std::atomic<bool> m_cancel{false};
};

} // namespace Sync

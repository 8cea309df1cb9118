#pragma once
// The contact list: a grid of 联系人, a one-field search, and the commands on the selected contact.
#include <QImage>
#include <QWidget>
#include <functional>

class Grid;
namespace Records {
class WriteWatch;
}
class QComboBox;
class QLineEdit;
class QPushButton;

class mdiLinkMan : public QWidget {
    Q_OBJECT
public:
    explicit mdiLinkMan(QWidget* parent = nullptr);

    // Lists the contacts of a condition (" where …"), for windows that show their results here.
    void LoadCondition(const QString& condition);
    Grid* grid() const { return m_grid; }

    // Set by the visits library: lists the visits of a contact. "约会记录" is disabled while empty.
    // What the list selects from: the contacts with their lunar birthday's text.
    static QString ListSource();
    static inline std::function<void(const QString& contactName)> ShowVisits;
    // Set by the visits library: a new visit with the contact as visited person. "添加约会" is
    // disabled while empty.
    static inline std::function<void(const QString& contactName)> AddVisit;
    // Set by the card scan library: reads a business card and opens the add form filled in from
    // it — from the file `path`, from `image` when the path is empty, or, with neither, from a
    // file the user chooses. "扫描名片" is disabled while empty.
    static inline std::function<void(QWidget* parent, const QString& path, const QImage& image)> ScanCard;
    // Scans a card as above; the new contact is listed and current afterwards.
    void scan(const QString& path = QString(), const QImage& image = QImage());

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    // An image file or image data dropped on the list is scanned as a card.
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    QString orderClause() const;
    // Every contact (the search is dropped).
    void reload();
    void load(const QString& condition, bool quiet = false);
    // Lists the rows of the user's search again (quietly), with the row of `key` current: the
    // row is listed even when the search would not find it if `include`; with no such row, the
    // row at `place` is current.
    void reloadKeeping(qint64 key, bool include, int place);
    // After a write by another window: the same search, the same row current.
    void refresh();
    bool numberItem() const;
    void normaliseKeyword();
    void query();
    void add();
    void edit();
    void remove();
    void showCompany();
    // Trimmed name of the selected contact; empty when none.
    QString selectedName() const;
    void updateHookButtons();
    // A pasted image (or an image file copied), scanned as a card.
    void paste();

    Grid* m_grid;
    QComboBox* m_item;
    QLineEdit* m_keyword;
    QPushButton* m_visitList;
    QPushButton* m_visitAdd;
    QPushButton* m_scan;
    // The search shown (" where …", empty for all rows), kept across reloads.
    QString m_condition;
    // While the window's own dialog writes, it reloads afterwards itself; the key written.
    Records::WriteWatch* m_writes = nullptr;
};

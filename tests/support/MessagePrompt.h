#pragma once
// A scripted prompt service for tests without windows: records every message and input box and
// answers them from queues. Window tests use FakePrompt (tests/support/gui), which adds modal
// dialogs.
#include "core/Prompt.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>

class MessagePrompt : public Prompt::Service {
public:
    struct Record {
        enum Kind { Message, Input, Dialog } kind;
        QString text;
        QString caption;
        Prompt::Icon icon = Prompt::Icon::None;
        Prompt::Buttons buttons = Prompt::Buttons::Ok;
        QString dialogName;    // objectName of an exec'd dialog
        bool password = false; // an input box that masks what is typed
    };

    MessagePrompt();           // installs itself
    ~MessagePrompt() override; // uninstalls itself

    void answer(Prompt::Answer a) { m_answers.push_back(a); }
    void input(std::optional<QString> text) { m_inputs.push_back(std::move(text)); }

    QList<Record> records;
    // Messages only, for simple checks.
    QStringList texts() const;
    QList<Record> messages() const;
    const Record* last() const { return records.isEmpty() ? nullptr : &records.last(); }
    void clear() { records.clear(); }
    // Unused scripted answers left at the end point to a test that went another way than it thinks.
    virtual bool allUsed() const { return m_answers.empty() && m_inputs.empty(); }

    Prompt::Answer message(const QString& text, const QString& caption, Prompt::Icon icon,
                           Prompt::Buttons buttons) override;
    std::optional<QString> input(const QString& text, const QString& caption, const QString& initial,
                                 bool password) override;
    // Code without windows opens no dialog: one that does fails the test.
    int exec(QDialog& dialog) override;

private:
    std::deque<Prompt::Answer> m_answers;
    std::deque<std::optional<QString>> m_inputs;
};

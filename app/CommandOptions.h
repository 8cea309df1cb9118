#pragma once
// The options after a command's name, each as `--name value` or `--name=value`, or a flag alone.
#include <QStringList>
#include <optional>

class CommandOptions {
public:
    explicit CommandOptions(const QStringList& args) : m_args(args) {}
    // Moves to the next option; false after the last.
    bool next();
    // The option's name, without any "=value".
    const QString& name() const { return m_name; }
    // The option as written, for messages.
    const QString& written() const { return m_args[m_index]; }
    // Whether it was written as name=value (a flag never is).
    bool hasInlineValue() const { return m_inline.has_value(); }
    // Its value: after the '=', else the next argument; nullopt and `error` set when there is none.
    std::optional<QString> value(QString* error);

private:
    const QStringList& m_args;
    qsizetype m_index = -1;
    qsizetype m_next = 0;
    QString m_name;
    std::optional<QString> m_inline;
};

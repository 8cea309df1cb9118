/*
 * Steps through a command's arguments one at a time, splitting `--name=value` at its first '=' so
 * that value() returns the inline part or else takes the following argument.
 */
#include "app/CommandOptions.h"

bool CommandOptions::next() {
    if (m_next >= m_args.size())
        return false;
    m_index = m_next++;
    m_name = m_args[m_index];
    m_inline.reset();
    if (m_name.startsWith(QLatin1String("--")) && m_name.contains(u'=')) {
        m_inline = m_name.section(u'=', 1);
        m_name = m_name.section(u'=', 0, 0);
    }
    return true;
}

std::optional<QString> CommandOptions::value(QString* error) {
    if (m_inline)
        return m_inline;
    if (m_next < m_args.size())
        return m_args[m_next++];
    *error = QStringLiteral("%1 后面缺少内容。").arg(m_name);
    return std::nullopt;
}

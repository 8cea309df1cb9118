/*
 * Builds the visit list's where clauses and reads the company number back from a company box whose
 * text has the form "id:name".
 */
#include "ui/visit/VisitQuery.h"

#include "core/JetSql.h"

namespace VisitQuery {

// Examples: "12:Acme" gives 12; text without a colon, "abc:x", "0:x" and "-3:x" all give 0.
long companyNumber(const QString& companyBox) {
    const int colon = companyBox.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return 0;
    bool ok = false;
    const long id = companyBox.left(colon).trimmed().toLong(&ok);
    return ok && id > 0 ? id : 0;
}

QString companyVisits(long companyId, const QString& name) {
    return QStringLiteral(" where [受访单位]=") +
           SqlQuote::text(QString::number(companyId) + QLatin1Char(':') + name);
}

// The name must equal the visited person or the responsible person. Failing that, the implementers
// column and the name are both wrapped in slashes, so the name matches only a whole slash-bounded
// entry and not part of a longer name.
QString contactVisits(const QString& contactName) {
    const QString q = SqlQuote::text(contactName);
    return QStringLiteral(" where [受访人]=") + q + QStringLiteral(" or [责任人]=") + q +
           QStringLiteral(" or ('/' || [实施人员] || '/')") +
           SqlQuote::like(QLatin1Char('/') + contactName + QLatin1Char('/'));
}

} // namespace VisitQuery

#include "liketerms.h"

#include <QRegularExpression>

namespace {

// Written out rather than "\w": Qt's "\w" is ASCII without the Unicode
// option, and with it PCRE still leaves out the combining marks of
// decomposed accents.
const QRegularExpression &termExpression()
{
    static const QRegularExpression expression(
        QStringLiteral(R"(\s*([\p{L}\p{M}\p{N}_]?[\s\p{L}\p{M}\p{N}_]*[\p{L}\p{M}\p{N}_]+)\s*([+|]?))"),
        QRegularExpression::UseUnicodePropertiesOption);
    return expression;
}

} // namespace

void buildLikeTerms(QString &text, QString &out, const char *column)
{
    text = text.toLower();
    const QString columnName = QString::fromLatin1(column);
    QString conditions;
    QString pendingOperator;
    QRegularExpressionMatchIterator matches = termExpression().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        conditions += pendingOperator + QStringLiteral("LOWER(") + columnName + QStringLiteral(") LIKE \"%")
                      + match.captured(1).trimmed() + QStringLiteral("%\"");
        const QString op = match.captured(2);
        if (op.isEmpty())
            break;
        pendingOperator = op == QLatin1String("+") ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
    }
    out = conditions.isEmpty() ? QString() : QLatin1Char('(') + conditions + QLatin1Char(')');
}

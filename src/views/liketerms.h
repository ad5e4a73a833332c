#pragma once

#include <QString>

// Turns what a user typed into a search field into one parenthesised group
// of LOWER(column) LIKE conditions. Terms are runs of words joined by "+"
// (both must occur) or "|" (either may occur); every other character ends a
// term or is passed over, so only letters, marks, digits, underscores and the
// blanks inside a term reach the group. The statements built around it are
// kept and handed on as text (saved searches store their SQL), which is why
// the terms are not bound values.
//
// `text` comes back in lower case. `out` is empty when the text holds no
// term: callers take that as an empty field. An operator with no term after
// it is dropped. An underscore stays LIKE's wildcard for any one character.
void buildLikeTerms(QString &text, QString &out, const char *column);

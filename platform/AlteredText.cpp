/*
 * Builds the operator's message for a text that was cut or had characters replaced, listing each
 * replaced character once, in the order first met.
 */
#include "AlteredText.h"

#include "Win1252.h"

#include <QStringList>

QString TAlteredText::Situation() const {
    return kind == Kind::Cut ? QStringLiteral("texto cortado") : QStringLiteral("caractere trocado");
}

QString TAlteredText::Reason() const {
    if (kind == Kind::Cut)
        return QString("%1.%2 (%3 caracteres): '%4' gravado como '%5'")
            .arg(table, column)
            .arg(held.size())
            .arg(given, held);
    QStringList characters;
    for (qsizetype i = 0; i < given.size(); ++i) {
        // A surrogate pair is taken as one character so its whole code point is named; a high
        // surrogate at the very end is taken alone.
        const qsizetype length = given[i].isHighSurrogate() && i + 1 < given.size() ? 2 : 1;
        const QString character = given.mid(i, length);
        i += length - 1;
        if (FitsWin1252(character)) continue;
        const QString named = QString("'%1' (U+%2)")
                                  .arg(character)
                                  .arg(QString::number(character.toUcs4().value(0), 16).toUpper(), 4, '0');
        if (!characters.contains(named)) characters << named;
    }
    return QString("%1.%2: %3 fora do conjunto de caracteres da conexão (WIN1252), trocado por '?': '%4' "
                   "gravado como '%5'")
        .arg(table, column, characters.join(", "), given, held);
}

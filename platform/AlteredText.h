#pragma once
// A text a component holds or stores otherwise than it was given: cut to the size of its field, or
// read from a legacy file with characters the connection's character set (WIN1252) cannot carry
// replaced by '?'. The row goes on; the operator is told what changed.

#include <QString>

struct TAlteredText {
    enum class Kind { Cut, Replaced };
    Kind kind;
    QString table, column; // where it is stored (cut) or where it was read (replaced)
    QString given, held;   // the whole text, and what is held and stored of it

    // "texto cortado" or "caractere trocado".
    QString Situation() const;
    // What changed, naming the column, the characters replaced and both texts.
    QString Reason() const;
};

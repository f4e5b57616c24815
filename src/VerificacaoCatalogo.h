#pragma once
// What a database file declares of its tables, columns, generators and triggers, read from its
// system tables by a few set reads, and the column types as the check compares them with fields.

#include "FieldDef.h"
#include "Firebird.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <vector>

namespace verificacao {

// The types of RDB$FIELDS.RDB$FIELD_TYPE.
enum TipoRdb : int {
    kSmallint = 7,
    kInteger = 8,
    kFloat = 10,
    kDFloat = 11,
    kDate = 12,
    kTime = 13,
    kChar = 14,
    kBigint = 16,
    kBoolean = 23,
    kDecFloat16 = 24,
    kDecFloat34 = 25,
    kInt128 = 26,
    kDouble = 27,
    kTimeTz = 28,
    kTimestampTz = 29,
    kTimestamp = 35,
    kVarchar = 37,
    kCString = 40,
    kBlob = 261,
};

// A column as the file's catalogue declares it.
struct ColunaCatalogo {
    int tipo = 0, subtipo = 0, escala = 0, precisao = 0;
    int tamanho = 0; // characters of a text
    bool calculada = false, notNull = false, padrao = false, identidade = false;
    QString conjunto; // the character set of a text
};

// Whether a text of the character set holds whatever a Windows-1252 text holds.
bool GuardaWin1252(const QString& conjunto);

struct Catalogo {
    QHash<QString, QHash<QString, ColunaCatalogo>> tabelas;
    QSet<QString> geradores;
    // By table, the columns of its row its own triggers name: one may fill a column left unset.
    QHash<QString, QSet<QString>> nomeadasPorGatilhos;
};

// Every row of a statement, outside the connection's statement cache and observer.
std::vector<std::vector<TValue>> Linhas(FbAttachment& db, FbTransaction& tr, const QString& sql);
Catalogo LerCatalogo(FbAttachment& db, FbTransaction& tr);
// Whether the database is marked read-only (gfix -mode read_only).
bool SomenteLeitura(FbAttachment& db);

enum class Classe { Texto, Numero, Data, Hora, Booleano, Binario, Outra };
Classe ClasseDe(const ColunaCatalogo& c);
// Whether a field reads what a column of that class holds.
bool Legivel(TFieldType campo, Classe c);
bool EhTexto(TFieldType t);
// The bits of an integer field or column; 0 for any other.
int BitsDoCampo(TFieldType t);
int BitsDaColuna(const ColunaCatalogo& c);
// The column's type as a statement declares it ("VARCHAR(10)").
QString NomeDoTipo(const ColunaCatalogo& c);
// The type a column needs to hold what the field holds, for the statement a finding suggests.
QString TipoDoCampo(const TFieldDef& f);
// How a step reads the field: "texto", "número", "data", "hora".
QString ComoLe(TFieldType t);

} // namespace verificacao

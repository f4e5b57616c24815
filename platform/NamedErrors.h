#pragma once
// Errors completed with what the operator can find. The engine says "string right truncation",
// "Cannot transliterate character between character sets", "attempted update of read-only column"
// or "attempted update on read-only database" without naming the column or the file; a statement
// that reads a column the legacy file lacks names a position in the statement. The components know
// the table, the columns and the file: they add a line that names them, in the program's language.

#include "IBDatabase.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <span>

// The file of a connection as the operator knows it (KELMOR.FDB, LOJA.GDB).
QString FileOf(const TIBDatabase& db);

// The tables a statement names after FROM, JOIN, INTO and UPDATE, each once, in order.
QStringList TablesOf(const QString& sql);

// A write of one row of `table` failed: `columns` are the statement's columns in the order of its
// parameters, `params` their values. A text too long for its column, a character its column's
// character set cannot hold or a computed column written comes back with a line naming the table
// and the column (found by asking the destination for each text alone); any other error as it is.
EIBError NamedForWrite(const EIBError& e, TIBDatabase& db, TIBTransaction& tr, const QString& table,
                       const QStringList& columns, std::span<const TValue> params);

// A statement on a read-only database: the line names the file and what to do.
EIBError NamedForFile(const EIBError& e, const QString& file);

// A statement a set opens with could not be prepared: a column or a table the file lacks is named
// with the table and the file; any other failure with the tables the statement reads.
EIBError NamedForRead(const EIBError& e, TIBDatabase& db, const QString& sql);
// The statement a set opens with, prepared; raises NamedForRead's error when it cannot be.
FbStatement& PrepareForRead(TIBDatabase& db, const QString& sql, TIBTransaction& tr);

// Reading the rows of `tables` failed: a text the connection's character set cannot carry is named
// with the tables and the file.
EIBError NamedForFetch(const EIBError& e, const QString& tables, const QString& file);

// A column a set declares is not among the result columns of its statement `sql`: the table whose
// columns share the missing column's prefix (CLI_ of LJ_CLIEN) is named, or, unknown, every table
// read.
QString MissingColumnMessage(const QString& column, const std::vector<FbColumn>& result, const QString& sql,
                             const QString& file);

// The file's on-disk structure as its header page says (major, minor), when it is a database file.
struct TOnDiskStructure {
    int major = 0, minor = 0;
    bool firebird = true; // the header marks it a Firebird file (InterBase's do not)
};
std::optional<TOnDiskStructure> OnDiskStructure(const QString& path);

// Attaching to the file failed: when its on-disk structure is one the engine here does not read
// (only Firebird 3's, ODS 12), the line names the file, the structure found and what to do.
EIBError NamedForAttach(const EIBError& e, const QString& path);

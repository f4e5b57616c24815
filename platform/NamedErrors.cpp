/*
 * Completes engine errors with a line, in the program's language, naming the table, the column or
 * the file they concern. Errors that lost the connection, and errors these functions do not
 * recognise, come back as they are. For a failed write, the table's computed columns are read from
 * the system tables, or the culprit text is found: first by the length the message quotes, then by
 * casting each text alone to its column's type in a separate statement. For a failed read, the
 * name the engine quotes after "Column unknown" or "Table unknown" is matched to the statement's
 * tables, which regular expressions find in the SQL. For a failed attach, the file's header page
 * is read to tell which server wrote it.
 */
#include "NamedErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <optional>

namespace {
// A name as a statement writes it: quoted unless it is a plain upper-case identifier.
QString Identifier(const QString& name) {
    // A name like LJ_CLIEN stays bare, while lj_clien becomes "lj_clien"; any quote inside a name
    // is doubled.
    static const QRegularExpression plain("^[A-Z][A-Z0-9_$]*$");
    if (plain.match(name).hasMatch()) return name;
    return '"' + QString(name).replace('"', "\"\"") + '"';
}

// What the engine raises when the value alone goes into the column: the failure the write met, or
// none. Run apart from the statement cache and the observer: it is no part of the work.
std::optional<EIBError> Probe(TIBDatabase& db, TIBTransaction& tr, const QString& table,
                              const QString& column, const QString& value) {
    // Every EIBError is caught and returned, a lost connection included, so callers must check
    // IsConnectionLost themselves.
    try {
        FbStatement st(db.Attachment(), tr.Handle(),
                       QString("SELECT CAST(? AS TYPE OF COLUMN %1.%2) FROM RDB$DATABASE")
                           .arg(Identifier(table), Identifier(column)));
        const TValue v{value};
        st.Execute(tr.Handle(), std::span(&v, 1));
        std::vector<TValue> row;
        // The rows are fetched to the end so that a failure met while fetching is caught here, as
        // well as one met at execute.
        while (st.Fetch(row)) {
        }
    } catch (const EIBError& e) {
        return e;
    }
    return std::nullopt;
}

QString CharacterName(QChar c) {
    // The code point is padded to four hex digits and the whole string is upper-cased, e.g. '€'
    // gives "'€' (U+20AC)".
    return QString("'%1' (U+%2)").arg(c).arg(c.unicode(), 4, 16, QChar('0')).toUpper();
}

// The line for the text of the column whose character set cannot hold one of its characters.
QString UntransliterableLine(TIBDatabase& db, TIBTransaction& tr, const QString& table, const QString& column,
                             const QString& text) {
    // Characters below 0x80 are never probed, and each other distinct character is probed once;
    // the first one whose cast alone fails with a transliteration error is named.
    QSet<QChar> tried;
    for (QChar c : text) {
        if (c.unicode() < 0x80 || tried.contains(c)) continue;
        tried.insert(c);
        const std::optional<EIBError> failure = Probe(db, tr, table, column, QString(c));
        if (failure && failure->Has(isc_transliteration_failed))
            return QString("Tabela %1, coluna %2: o caractere %3 do texto '%4' não existe no conjunto de "
                           "caracteres da coluna.")
                .arg(table, column, CharacterName(c), text);
    }
    // No single character failed on its own, so the text is named without a character.
    return QString("Tabela %1, coluna %2: o texto '%3' tem um caractere que o conjunto de caracteres da "
                   "coluna não tem.")
        .arg(table, column, text);
}

QString TooLongLine(const QString& table, const QString& column, const QString& text) {
    // The count is QString::size, in UTF-16 units, the same measure NamedForWrite compares against
    // the engine's "actual" length.
    return QString("Tabela %1, coluna %2: o texto '%3' (%4 caracteres) não cabe na coluna.")
        .arg(table, column, text)
        .arg(text.size());
}

// The computed columns among these, as the destination declares them.
QStringList ComputedAmong(TIBDatabase& db, TIBTransaction& tr, const QString& table,
                          const QStringList& columns) {
    QStringList computed;
    try {
        FbStatement st(db.Attachment(), tr.Handle(),
                       "SELECT TRIM(RF.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS RF "
                       "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                       "WHERE RF.RDB$RELATION_NAME = ? AND F.RDB$COMPUTED_BLR IS NOT NULL");
        const TValue name{table};
        st.Execute(tr.Handle(), std::span(&name, 1));
        std::vector<TValue> row;
        while (st.Fetch(row))
            if (auto text = std::get_if<QString>(&row[0]); text && columns.contains(*text)) computed << *text;
    } catch (const EIBError&) {
        // Not told: the error stays as the engine gave it, with its table.
    }
    return computed;
}

// The first line after `heading` among the message's lines (the name the engine quotes).
QString LineAfter(const QString& message, const QString& heading) {
    // The heading must fill a whole line. In "...\nColumn unknown\nC.CLI_NOME\n..." the result is
    // "C.CLI_NOME"; it is empty when the heading is missing or is the last line.
    const QStringList lines = message.split('\n');
    const qsizetype at = lines.indexOf(heading);
    return at >= 0 && at + 1 < lines.size() ? lines[at + 1].trimmed() : QString();
}

// The table a qualified column names through its alias or its table, among the statement's.
QString TableOfQualifier(const QString& sql, const QString& qualifier) {
    // Captures a table after FROM or JOIN and an optional alias. With "FROM LJ_CLIEN C" and
    // qualifier "c", the alias matches case-insensitively and "LJ_CLIEN" is returned.
    static const QRegularExpression named(
        R"(\b(?:FROM|JOIN)\s+("?[A-Za-z0-9_$]+"?)(?:\s+(?:AS\s+)?([A-Za-z0-9_$]+))?)",
        QRegularExpression::CaseInsensitiveOption);
    for (auto it = named.globalMatch(sql); it.hasNext();) {
        const auto m = it.next();
        const QString table = m.captured(1).remove('"');
        if (table.compare(qualifier, Qt::CaseInsensitive) == 0 ||
            m.captured(2).compare(qualifier, Qt::CaseInsensitive) == 0)
            return table.toUpper();
    }
    return {};
}

QString Listed(const QStringList& tables) {
    // Callers pass a non-empty list: one table gives "na tabela X", several give "em nenhuma das
    // tabelas X, Y".
    return tables.size() == 1 ? "na tabela " + tables[0] : "em nenhuma das tabelas " + tables.join(", ");
}
} // namespace

QString FileOf(const TIBDatabase& db) {
    return QFileInfo(db.DatabaseName).fileName();
}

QStringList TablesOf(const QString& sql) {
    static const QRegularExpression named(R"(\b(?:FROM|JOIN|INTO|UPDATE)\s+("?[A-Za-z0-9_$]+"?))",
                                          QRegularExpression::CaseInsensitiveOption);
    QStringList tables;
    for (auto it = named.globalMatch(sql); it.hasNext();) {
        QString table = it.next().captured(1);
        // Quoted names keep their case, unquoted ones are upper-cased. RDB$DATABASE is dropped, so
        // the FROM of a probe or a one-row select never counts as a table read.
        table = table.startsWith('"') ? table.remove('"') : table.toUpper();
        if (table != "RDB$DATABASE" && !tables.contains(table)) tables << table;
    }
    return tables;
}

EIBError NamedForWrite(const EIBError& e, TIBDatabase& db, TIBTransaction& tr, const QString& table,
                       const QStringList& columns, std::span<const TValue> params) {
    // A lost connection keeps its own error, and nothing is asked of the destination.
    if (e.IsConnectionLost()) return e;
    if (e.Has(isc_read_only_field)) {
        QStringList lines;
        for (const QString& column : ComputedAmong(db, tr, table, columns))
            lines << QString(
                         "Tabela %1, coluna %2: a coluna é calculada (COMPUTED BY) e não pode ser gravada.")
                         .arg(table, column);
        // When the system tables name no computed column, or could not be read, only the table is
        // named.
        return e.Completed(lines.isEmpty() ? "Ao gravar na tabela " + table + '.' : lines.join('\n'));
    }
    const bool tooLong = e.Has(isc_string_truncation);
    const bool untransliterable = e.Has(isc_transliteration_failed);
    if (!tooLong && !untransliterable) return e;
    // The texts, each with its column; one text of the length the engine quotes is the one.
    std::vector<std::pair<QString, QString>> texts;
    // Parameters pair with columns by position, up to the shorter list. Empty texts are skipped,
    // since they can be neither too long nor hold a foreign character.
    for (size_t i = 0; i < params.size() && i < static_cast<size_t>(columns.size()); ++i)
        if (auto text = std::get_if<QString>(&params[i]); text && !text->isEmpty())
            texts.emplace_back(columns[static_cast<qsizetype>(i)], *text);
    if (tooLong) {
        // With texts of 12 and 40 characters and a message quoting "actual 40", the 40-character
        // text is named at once. When no text, or more than one, has that length, each text is
        // probed instead.
        static const QRegularExpression quoted("actual (\\d+)");
        const auto m = quoted.match(e.Message());
        if (m.hasMatch()) {
            const qsizetype actual = m.captured(1).toLongLong();
            std::vector<std::pair<QString, QString>> ofLength;
            for (const auto& t : texts)
                if (t.second.size() == actual) ofLength.push_back(t);
            if (ofLength.size() == 1)
                return e.Completed(TooLongLine(table, ofLength[0].first, ofLength[0].second));
        }
    }
    // Texts are probed in parameter order, and the first whose probe fails with one of the error
    // codes raised is named. A lost connection stops the probing and falls through to the
    // table-only line.
    for (const auto& [column, text] : texts) {
        const std::optional<EIBError> failure = Probe(db, tr, table, column, text);
        if (!failure) continue;
        if (failure->IsConnectionLost()) break;
        if (tooLong && failure->Has(isc_string_truncation))
            return e.Completed(TooLongLine(table, column, text));
        if (untransliterable && failure->Has(isc_transliteration_failed))
            return e.Completed(UntransliterableLine(db, tr, table, column, text));
    }
    // Not a column of the row: one of the destination's triggers wrote it elsewhere.
    return e.Completed("Ao gravar na tabela " + table + '.');
}

EIBError NamedForFile(const EIBError& e, const QString& file) {
    // Any other error passes through unchanged; only a read-only database gets the file and the
    // gfix advice.
    if (!e.Has(isc_read_only_database)) return e;
    return e.Completed(QString("O arquivo %1 está marcado como somente leitura: nada pode ser gravado nele. "
                               "Torne-o gravável (gfix -mode read_write %1) e execute de novo.")
                           .arg(file));
}

FbStatement& PrepareForRead(TIBDatabase& db, const QString& sql, TIBTransaction& tr) {
    try {
        return db.Prepare(sql, tr);
    } catch (const EIBError& e) {
        throw NamedForRead(e, db, sql); // a column or table the file lacks is named
    }
}

EIBError NamedForRead(const EIBError& e, TIBDatabase& db, const QString& sql) {
    if (e.IsConnectionLost()) return e;
    const QString file = FileOf(db);
    // A qualified name splits at its last dot: "C.CLI_NOME" gives CLI_NOME with qualifier C. An
    // unqualified name (dot -1, or a leading dot) is searched among all the statement's tables.
    if (const QString column = LineAfter(e.Message(), "Column unknown"); !column.isEmpty()) {
        const qsizetype dot = column.lastIndexOf('.');
        const QString name = column.mid(dot + 1).remove('"');
        QString table = dot > 0 ? TableOfQualifier(sql, column.left(dot).remove('"')) : QString();
        // A qualifier that matches no table or alias falls back to every table the statement
        // names.
        const QStringList tables = table.isEmpty() ? TablesOf(sql) : QStringList{table};
        if (!tables.isEmpty())
            return e.Completed(
                QString("A coluna %1 não existe %2 do arquivo %3.").arg(name, Listed(tables), file));
    }
    if (const QString table = LineAfter(e.Message(), "Table unknown"); !table.isEmpty())
        return e.Completed(
            QString("A tabela %1 não existe no arquivo %2.").arg(QString(table).remove('"'), file));
    // Neither heading was found, so the error is named by the tables the statement reads, or by
    // the file alone.
    const QStringList tables = TablesOf(sql);
    if (tables.isEmpty()) return e.Completed("Ao ler o arquivo " + file + '.');
    return e.Completed(QString("Ao ler %1 do arquivo %2.").arg(tables.join(", "), file));
}

EIBError NamedForFetch(const EIBError& e, const QString& tables, const QString& file) {
    // Only transliteration failures are completed; other fetch errors come back as they are.
    if (!e.Has(isc_transliteration_failed)) return e;
    return e.Completed(
        QString("Ao ler %1 do arquivo %2: um texto guardado tem um caractere fora do conjunto de "
                "caracteres da conexão (WIN1252).")
            .arg(tables, file));
}

QString MissingColumnMessage(const QString& column, const std::vector<FbColumn>& result, const QString& sql,
                             const QString& file) {
    // The result's columns by their tables (an expression's, by the statement's first table).
    QStringList relations;
    std::vector<QStringList> columnsOf;
    for (const FbColumn& c : result) {
        // A result column without a relation (an expression) is filed under the statement's first
        // table, or under an empty name when none is found.
        const QString relation = c.relation.isEmpty() ? TablesOf(sql).value(0) : c.relation;
        qsizetype r = relations.indexOf(relation);
        if (r < 0) {
            relations << relation;
            columnsOf.emplace_back();
            r = relations.size() - 1;
        }
        columnsOf[static_cast<size_t>(r)] << c.name;
    }
    // The prefix runs up to and including the first underscore: CLI_NOME gives "CLI_". A name with
    // no underscore gives an empty prefix, which matches nothing, so every table is listed.
    auto prefix = [](const QString& name) { return name.left(name.indexOf('_') + 1); };
    const QString wanted = prefix(column);
    QStringList sharing;
    for (qsizetype r = 0; r < relations.size(); ++r)
        if (!wanted.isEmpty() &&
            std::any_of(columnsOf[static_cast<size_t>(r)].begin(), columnsOf[static_cast<size_t>(r)].end(),
                        [&](const QString& c) { return prefix(c) == wanted; }))
            sharing << relations[r];
    // Only a single sharing table is named; none, or several, list every table of the result.
    const QStringList tables = sharing.size() == 1 ? sharing : relations;
    if (tables.isEmpty()) return QString("A coluna %1 não existe no arquivo %2.").arg(column, file);
    return QString("A coluna %1 não existe %2 do arquivo %3.").arg(column, Listed(tables), file);
}

std::optional<TOnDiskStructure> OnDiskStructure(const QString& path) {
    // The header page starts every database file: after the 16 bytes every page starts with come
    // the page size and the structure's major version (its high bit marks a Firebird file), and at
    // byte 64 its minor version, in the byte order of the machine that wrote it (little-endian on
    // the machines these files come from).
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray header = file.read(68);
    // The 68 bytes reach the minor version word at bytes 64 and 65.
    if (header.size() < 68 || header[0] != 1) return std::nullopt; // page type 1: the header page
    auto word = [&](int at) {
        // The low byte comes first: bytes 00 10 at offset 16 give 0x1000, a page size of 4096.
        return static_cast<int>(static_cast<unsigned char>(header[at]) |
                                (static_cast<unsigned char>(header[at + 1]) << 8));
    };
    const int pageSize = word(16);
    // The page size must be a power of two from 1024 to 32768; anything else is not taken as a
    // database file.
    if (pageSize < 1024 || pageSize > 32768 || (pageSize & (pageSize - 1)) != 0) return std::nullopt;
    const int version = word(18);
    // A version word of 0x800C gives major 12 with the Firebird mark; the low 15 bits are the
    // major version.
    return TOnDiskStructure{version & 0x7FFF, word(64), (version & 0x8000) != 0};
}

namespace {
// The servers that write each structure, as an operator knows them.
QString WrittenBy(const TOnDiskStructure& s) {
    if (!s.firebird) return "InterBase";
    // The minor version tells apart the servers that share a major version.
    switch (s.major) {
    case 10:
        return s.minor == 0 ? "Firebird 1.0" : "Firebird 1.5";
    case 11:
        return s.minor == 0 ? "Firebird 2.0" : s.minor == 1 ? "Firebird 2.1" : "Firebird 2.5";
    case 12:
        return "Firebird 3";
    case 13:
        return s.minor == 0 ? "Firebird 4" : "Firebird 5";
    default:
        return s.major > 13 ? "uma versão do Firebird posterior à 5" : "um servidor antigo";
    }
}
} // namespace

EIBError NamedForAttach(const EIBError& e, const QString& path) {
    if (!e.Has(isc_wrong_ods) && !e.Has(isc_bad_db_format)) return e;
    const std::optional<TOnDiskStructure> found = OnDiskStructure(path);
    // An unreadable header, or a file already in Firebird 3's ODS 12, leaves the error as the
    // engine gave it.
    if (!found || (found->firebird && found->major == 12)) return e;
    const QString file = QDir::toNativeSeparators(path);
    const QString structure =
        QString("ODS %1.%2, de %3").arg(found->major).arg(found->minor).arg(WrittenBy(*found));
    // Newer Firebird structures get a line saying gbak cannot bring them back. Older Firebird
    // files and every InterBase file get the backup-and-restore line instead.
    if (found->firebird && found->major > 12)
        return e.Completed(
            QString("O arquivo %1 tem a estrutura em disco %2. Este programa abre somente a estrutura do "
                    "Firebird 3 (ODS 12), e um arquivo gravado por um servidor Firebird 4 ou posterior não "
                    "pode ser aberto aqui nem convertido de volta pelo gbak. Use uma cópia do banco na "
                    "estrutura do Firebird 3 (peça-a ao fornecedor do sistema) e execute de novo.")
                .arg(file, structure));
    return e.Completed(
        QString("O arquivo %1 tem a estrutura em disco %2. Este programa abre somente a estrutura "
                "do Firebird 3 (ODS 12): faça o backup do arquivo com o gbak do servidor que o "
                "gravou, restaure-o com o gbak do Firebird 3 e execute de novo.")
            .arg(file, structure));
}

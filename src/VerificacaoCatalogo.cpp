// The catalogue of a database file and the column types as the check compares them.
#include "VerificacaoCatalogo.h"

namespace verificacao {
namespace {

using enum TFieldType;

// Gives a catalogue text trimmed of its padding blanks, so a name compares equal to the names the
// steps use; a NULL or a non-text value gives an empty string.
QString Texto(const TValue& v) {
    if (auto p = std::get_if<QString>(&v)) return p->trimmed();
    return {};
}

// Any value that is not an integer, such as a NULL, gives 0, so the COALESCE calls in the
// catalogue read keep the numbers from falling silently to 0.
int Inteiro(const TValue& v) {
    if (auto p = std::get_if<int64_t>(&v)) return static_cast<int>(*p);
    return 0;
}

} // namespace

// Runs with no parameters and copies each fetched row, as `linha` is refilled by the next fetch; a
// statement with no rows gives an empty vector.
std::vector<std::vector<TValue>> Linhas(FbAttachment& db, FbTransaction& tr, const QString& sql) {
    FbStatement st(db, tr, sql);
    st.Execute(tr, {});
    std::vector<std::vector<TValue>> linhas;
    std::vector<TValue> linha;
    while (st.Fetch(linha))
        linhas.push_back(linha);
    return linhas;
}

// Reads the whole catalogue with three set reads in one transaction: the user tables' columns, the
// user generators, and the columns that active triggers name.
Catalogo LerCatalogo(FbAttachment& db, FbTransaction& tr) {
    Catalogo c;
    // The selected values line up, in order, with the members of ColunaCatalogo. A column counts
    // as NOT NULL, or as having a default, when either the column or its domain declares it. The
    // length is in characters, and falls back to bytes when there is no character length. The
    // character set is kept only for CHAR, VARCHAR and text blobs, which are the kChar, kVarchar
    // and kBlob sub-type 1 codes.
    for (const auto& l :
         Linhas(db, tr,
                "SELECT RF.RDB$RELATION_NAME, RF.RDB$FIELD_NAME, F.RDB$FIELD_TYPE, "
                "COALESCE(F.RDB$FIELD_SUB_TYPE, 0), COALESCE(F.RDB$FIELD_SCALE, 0), "
                "COALESCE(F.RDB$FIELD_PRECISION, 0), COALESCE(F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_LENGTH), "
                "IIF(F.RDB$COMPUTED_BLR IS NULL, 0, 1), "
                "IIF(COALESCE(RF.RDB$NULL_FLAG, 0) = 1 OR COALESCE(F.RDB$NULL_FLAG, 0) = 1, 1, 0), "
                "IIF(RF.RDB$DEFAULT_SOURCE IS NULL AND F.RDB$DEFAULT_SOURCE IS NULL, 0, 1), "
                "IIF(RF.RDB$IDENTITY_TYPE IS NULL, 0, 1), "
                "IIF(F.RDB$FIELD_TYPE IN (14, 37) OR (F.RDB$FIELD_TYPE = 261 AND F.RDB$FIELD_SUB_TYPE = 1), "
                "CS.RDB$CHARACTER_SET_NAME, NULL) "
                "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                "LEFT JOIN RDB$CHARACTER_SETS CS ON CS.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID "
                "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
                "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0"))
        c.tabelas[Texto(l[0])][Texto(l[1])] = {
            Inteiro(l[2]),      Inteiro(l[3]),      Inteiro(l[4]),      Inteiro(l[5]),       Inteiro(l[6]),
            Inteiro(l[7]) != 0, Inteiro(l[8]) != 0, Inteiro(l[9]) != 0, Inteiro(l[10]) != 0, Texto(l[11])};
    for (const auto& l : Linhas(db, tr,
                                "SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS "
                                "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"))
        c.geradores.insert(Texto(l[0]));
    for (const auto& l : Linhas(db, tr,
                                "SELECT T.RDB$RELATION_NAME, D.RDB$FIELD_NAME FROM RDB$TRIGGERS T "
                                "JOIN RDB$DEPENDENCIES D ON D.RDB$DEPENDENT_NAME = T.RDB$TRIGGER_NAME "
                                "AND D.RDB$DEPENDENT_TYPE = 2 AND D.RDB$DEPENDED_ON_TYPE = 0 "
                                "AND D.RDB$DEPENDED_ON_NAME = T.RDB$RELATION_NAME "
                                "AND D.RDB$FIELD_NAME IS NOT NULL "
                                "WHERE COALESCE(T.RDB$SYSTEM_FLAG, 0) = 0 "
                                "AND COALESCE(T.RDB$TRIGGER_INACTIVE, 0) = 0"))
        c.nomeadasPorGatilhos[Texto(l[0])].insert(Texto(l[1]));
    return c;
}

// The empty entry covers columns whose set reads as NULL, which Texto turns into an empty string.
bool GuardaWin1252(const QString& conjunto) {
    // NONE and OCTETS keep the bytes as the connection sends them; the Unicode sets hold every
    // character.
    static const QSet<QString> kGuardam = {"", "NONE", "OCTETS", "WIN1252", "UTF8", "UNICODE_FSS"};
    return kGuardam.contains(conjunto);
}

// The reply holds the item tag, a two-byte little-endian length, then a value of that length. For
// example, the bytes tag, 1, 0, 1 give a length of 1 and a value of 1, so the result is true.
bool SomenteLeitura(FbAttachment& db) {
    const char itens[] = {isc_info_db_read_only, isc_info_end};
    char resposta[16] = {};
    ISC_STATUS_ARRAY st;
    if (isc_database_info(st, db.Handle(), sizeof itens, itens, sizeof resposta, resposta)) RaiseStatus(st);
    // A reply that does not start with the asked item counts as not read-only rather than as an
    // error.
    if (resposta[0] != isc_info_db_read_only) return false;
    const short tamanho = static_cast<short>(isc_vax_integer(resposta + 1, 2));
    return isc_vax_integer(resposta + 3, tamanho) != 0;
}

// Types outside the listed codes fall to Outra, which no field reads.
Classe ClasseDe(const ColunaCatalogo& c) {
    switch (c.tipo) {
    case kChar:
    case kVarchar:
    case kCString:
        return Classe::Texto;
    case kSmallint:
    case kInteger:
    case kBigint:
    case kFloat:
    case kDouble:
    case kDFloat:
    case kDecFloat16:
    case kDecFloat34:
    case kInt128:
        return Classe::Numero;
    case kDate:
    case kTimestamp:
    case kTimestampTz:
        return Classe::Data;
    case kTime:
    case kTimeTz:
        return Classe::Hora;
    case kBoolean:
        return Classe::Booleano;
    case kBlob:
        // Only blob sub-type 1 holds text; every other blob is binary.
        return c.subtipo == 1 ? Classe::Texto : Classe::Binario;
    default:
        return Classe::Outra;
    }
}

// Whether a field reads what the column holds. Any column but a binary one reads as text; a text
// column read as a number or a date would convert row by row, and its first value that is not one
// would end the step after the earlier steps committed.
bool Legivel(TFieldType campo, Classe c) {
    switch (campo) {
    case ftString:
    case ftFixedChar:
        return c != Classe::Binario && c != Classe::Outra;
    case ftDateTime:
    case ftDate:
        return c == Classe::Data;
    case ftTime:
        // A TIME field also reads a date or timestamp column.
        return c == Classe::Hora || c == Classe::Data;
    default:
        // Every other field type, whether integer, float or BCD, needs a numeric or boolean
        // column.
        return c == Classe::Numero || c == Classe::Booleano;
    }
}

bool EhTexto(TFieldType t) {
    return t == ftString || t == ftFixedChar;
}

int BitsDoCampo(TFieldType t) {
    return t == ftSmallint ? 16 : t == ftInteger ? 32 : t == ftLargeint ? 64 : 0;
}

int BitsDaColuna(const ColunaCatalogo& c) {
    // A scaled column is not an integer. For example, NUMERIC(9,2) stored as INTEGER holds
    // hundredths, so it gives 0 bits here.
    if (c.escala != 0) return 0;
    return c.tipo == kSmallint ? 16 : c.tipo == kInteger ? 32 : c.tipo == kBigint ? 64 : 0;
}

QString NomeDoTipo(const ColunaCatalogo& c) {
    // The catalogue stores the scale as a negative number. Type INTEGER with sub-type 1, precision
    // 9 and scale -2 reads as "NUMERIC(9,2)", and sub-type 2 reads as DECIMAL.
    const auto numerico = [&](const char* inteiro) {
        if (c.escala == 0 && c.subtipo == 0) return QString::fromLatin1(inteiro);
        return QString("%1(%2,%3)")
            .arg(c.subtipo == 2 ? "DECIMAL" : "NUMERIC")
            .arg(c.precisao)
            .arg(-c.escala);
    };
    switch (c.tipo) {
    case kSmallint:
        return numerico("SMALLINT");
    case kInteger:
        return numerico("INTEGER");
    case kBigint:
        return numerico("BIGINT");
    case kFloat:
        return "FLOAT";
    case kDouble:
        return "DOUBLE PRECISION";
    case kDate:
        return "DATE";
    case kTime:
        return "TIME";
    case kTimestamp:
        return "TIMESTAMP";
    case kChar:
        return QString("CHAR(%1)").arg(c.tamanho);
    case kVarchar:
        return QString("VARCHAR(%1)").arg(c.tamanho);
    case kBoolean:
        return "BOOLEAN";
    case kBlob:
        return QString("BLOB SUB_TYPE %1").arg(c.subtipo);
    default:
        return QString("de tipo %1").arg(c.tipo);
    }
}

// A size of 0 falls back to VARCHAR(60), CHAR(1) or a precision of 18. A BCD field of size 15 and
// scale 2 suggests NUMERIC(15,2).
QString TipoDoCampo(const TFieldDef& f) {
    switch (f.type) {
    case ftString:
        return f.size ? QString("VARCHAR(%1)").arg(f.size) : "VARCHAR(60)";
    case ftFixedChar:
        return QString("CHAR(%1)").arg(f.size ? f.size : 1);
    case ftSmallint:
        return "SMALLINT";
    case ftInteger:
        return "INTEGER";
    case ftLargeint:
        return "BIGINT";
    case ftFloat:
        return "DOUBLE PRECISION";
    case ftBCD:
        return QString("NUMERIC(%1,%2)").arg(f.size ? f.size : 18).arg(f.scale);
    case ftDateTime:
        return "TIMESTAMP";
    case ftDate:
        return "DATE";
    case ftTime:
        return "TIME";
    }
    // Any other field type gives an empty type.
    return {};
}

// Any type that is not text, date or time reads as a number, in line with the default case of
// Legivel.
QString ComoLe(TFieldType t) {
    if (EhTexto(t)) return "texto";
    if (t == ftDateTime || t == ftDate) return "data";
    if (t == ftTime) return "hora";
    return "número";
}

} // namespace verificacao

// A second run after a first that ended anywhere (killed, stopped by a signal, ended by an error, or
// complete), with every box ticked, on the same files: the destination then holds what one complete
// run holds, row by row by what the legacy rows give (ProgramaReal.h runs the real program).
#include "ProgramaReal.h"

#ifdef IMPORTACAO_EXE

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <csignal>
#include <map>
#include <set>
#include <unordered_map>

namespace {

// A table's rows, each with how often it occurs; the columns of a row are joined by kSep.
using Rows = std::map<QString, int>;
using Content = std::map<QString, Rows>; // by table
const QChar kSep(0x1F);

// The destination's rows as the legacy rows give them, without the keys its generators drew.
//
// A surrogate key is a primary key column named <T>_PK_<NAME> (its value comes from a generator);
// every column with _PK_ in its name holds such a drawn key and is left out. The destination
// declares no foreign keys, so references are told by name: a column <T>_CODIGO_<X> or <T>_NR_<X>
// (CRE_NR_SAIDA holds the sale's key) refers to the table SCA_<X> (underscores aside), or else to
// the one table whose name spells X's letters in order from its own first letter (END_CORREIO:
// SCA_ENDERECOCORREIO, ITEMLOCAL: SCA_ITEMLOCALEMPRESA, GRUPO: SCA_GRUPOPRODUTOS). A reference to
// a table keyed by a surrogate is written as the row it names: by the columns its legacy row is
// known by (kNames; the row's own columns for the others) and a digest of that row's whole
// content, so an item is compared by its sale's number, establishment and day, an address link by
// its customer's code and its address. A reference to a table keyed by a legacy code (a customer,
// a supplier, a state) is a value like any other.
//
// A date-time the program takes from the clock (the day of an inclusion, the time of day of a
// write) is read as "(relógio)": a day on which the test ran, or a time of day alone that falls
// within the test's run. A legacy value there reads the same in every destination of one test.
const std::map<QString, QStringList> kNames = {
    {"SCA_SAIDA", {"SAI_NUMERO", "SAI_CODIGO_EMPRESA", "SAI_DT_EMISSAO"}},
    {"SCA_ITEM", {"ITE_CODIGO_ALTERNATIVO"}},
    {"SCA_ITEMEMPRESA", {"IEM_CODIGO_EMPRESA", "IEM_CODIGO_ITEM"}},
    {"SCA_ITEMLOCALEMPRESA", {"ILE_CODIGO_ITEMEMPRESA", "ILE_CODIGO_LOCALARMAZENAMENTO"}},
    {"SCA_CONTAARECEBER",
     {"CRE_CODIGO_CLIENTE", "CRE_CODIGO_EMPRESA", "CRE_DT_EMISSAO", "CRE_VLR_TOTAL_PARCELAS"}},
};

// Whether `abbreviation` spells letters of `name` in order, from its first.
bool Abbreviates(const QString& abbreviation, const QString& name) {
    if (abbreviation.isEmpty() || name.isEmpty() || abbreviation[0] != name[0]) return false;
    qsizetype at = 0;
    for (const QChar c : abbreviation) {
        at = name.indexOf(c, at);
        if (at < 0) return false;
        ++at;
    }
    return true;
}

// When the test's programs ran: what the clock gave them lies within.
struct Ran {
    TDateTime since, until;
};

class Reading {
public:
    Reading(const QString& path, const Ran& ran) : db_(path), ran_(ran) {
        for (const QString& name :
             db_.Lines("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                       "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL"))
            tables_[name].name = name;
        for (const QString& line : db_.Lines(
                 "SELECT TRIM(c.RDB$RELATION_NAME), TRIM(s.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS c "
                 "JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = c.RDB$INDEX_NAME "
                 "WHERE c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"))
            if (line.section('|', 1).contains("_PK_"))
                tables_[line.section('|', 0, 0)].key = line.section('|', 1);
        for (auto& [name, table] : tables_) {
            table.columns = db_.Lines("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS "
                                      "WHERE RDB$RELATION_NAME = ? ORDER BY RDB$FIELD_POSITION",
                                      {TValue{name}});
            table.rows = db_.Rows("SELECT " + table.columns.join(", ") + " FROM " + name);
            const qsizetype key = table.columns.indexOf(table.key);
            if (key >= 0)
                for (size_t r = 0; r < table.rows.size(); ++r)
                    table.byKey[Int(table.rows[r][key])] = r;
            table.done.assign(table.rows.size(), false);
            table.labels.resize(table.rows.size());
        }
        for (auto& [name, table] : tables_)
            for (const QString& column : table.columns)
                if (const QString target = Referenced(name, column); !target.isEmpty())
                    table.references[column] = target;
    }

    // Every table's rows as the legacy rows give them.
    Content Natural() {
        Content content;
        for (auto& [name, table] : tables_) {
            Rows& rows = content[name];
            for (size_t r = 0; r < table.rows.size(); ++r)
                ++rows[Columns(table, r).join(kSep)];
        }
        return content;
    }

    // Every table's rows as stored, keys and all.
    Content Stored() {
        Content content;
        for (auto& [name, table] : tables_) {
            Rows& rows = content[name];
            for (const TRow& row : table.rows) {
                QStringList columns;
                for (qsizetype c = 0; c < table.columns.size(); ++c)
                    columns << table.columns[c] + '=' +
                                   (IsNull(row[c]) ? QString("NULL") : ValueText(row[c]));
                ++rows[columns.join(kSep)];
            }
        }
        return content;
    }

private:
    struct Table {
        QString name, key; // the surrogate key column, if any
        QStringList columns;
        std::vector<TRow> rows;
        std::unordered_map<int64_t, size_t> byKey;
        std::map<QString, QString> references; // column: the surrogate-keyed table it names
        std::vector<bool> done;
        std::vector<QString> labels; // how a reference names the row
    };

    // The surrogate-keyed table a column refers to, or none.
    QString Referenced(const QString& owner, const QString& column) const {
        static const QRegularExpression kReference("^[A-Z0-9]+_(?:CODIGO|NR)_([A-Z0-9_]+)$");
        const auto match = kReference.match(column);
        if (!match.hasMatch()) return {};
        const QString x = match.captured(1).remove('_');
        QString found;
        int candidates = 0;
        for (const auto& [name, table] : tables_) {
            const QString suffix = name.section('_', 1).remove('_');
            if (name == owner) continue;
            if (suffix == x) {
                found = name;
                candidates = 1;
                break;
            }
            if (Abbreviates(x, suffix)) {
                found = name;
                ++candidates;
            }
        }
        return candidates == 1 && !tables_.at(found).key.isEmpty() ? found : QString();
    }

    QString Text(const TValue& v) const {
        const auto* dt = std::get_if<TDateTime>(&v);
        if (!dt) return ValueText(v);
        const int64_t day = DatePart(*dt);
        const int64_t time = TimeOfDayUnits(*dt);
        const int64_t from = TimeOfDayUnits(ran_.since), to = TimeOfDayUnits(ran_.until);
        const bool oneDay = DatePart(ran_.since) == DatePart(ran_.until);
        if (day >= DatePart(ran_.since) && day <= DatePart(ran_.until)) return "(relógio)";
        if (day == 0 && (oneDay ? time >= from && time <= to : time >= from || time <= to))
            return "(relógio)";
        const TDateParts d = DecodeDate(*dt);
        const TTimeParts t = DecodeTime(*dt);
        return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%04d", d.year, d.month, d.day, t.hour,
                                 t.minute, t.second, t.tenThousandths);
    }

    // A row's columns as "COLUMN=value", without the drawn keys, NULLs left out.
    QStringList Columns(Table& table, size_t r) {
        QStringList out;
        const TRow& row = table.rows[r];
        for (qsizetype c = 0; c < table.columns.size(); ++c) {
            const QString& column = table.columns[c];
            if (column.contains("_PK_") || IsNull(row[c])) continue;
            const auto reference = table.references.find(column);
            if (reference == table.references.end()) {
                out << column + '=' + Text(row[c]);
                continue;
            }
            Table& target = tables_.at(reference->second);
            const auto at = target.byKey.find(Int(row[c]));
            out << column + "->" +
                       (at == target.byKey.end() ? QString("(nenhuma)") : Label(target, at->second));
        }
        return out;
    }

    // The row as a reference names it: TABLE(its naming columns)#digest of all its columns.
    QString Label(Table& table, size_t r) {
        if (table.done[r]) return table.labels[r].isEmpty() ? "(ciclo)" : table.labels[r];
        table.done[r] = true; // a reference back to the row while it is named is a cycle
        const QStringList all = Columns(table, r);
        static const QRegularExpression kNameEnd("=|->");
        QStringList named = all;
        if (const auto names = kNames.find(table.name); names != kNames.end()) {
            named.clear();
            for (const QString& column : all)
                if (names->second.contains(column.section(kNameEnd, 0, 0))) named << column;
        }
        const QByteArray digest =
            QCryptographicHash::hash(all.join(kSep).toUtf8(), QCryptographicHash::Md5).toHex().left(8);
        table.labels[r] = table.name + '(' + named.join(", ") + ")#" + QString::fromLatin1(digest);
        return table.labels[r];
    }

    Db db_;
    Ran ran_;
    std::map<QString, Table> tables_;
};

int64_t Total(const Rows& rows) {
    int64_t n = 0;
    for (const auto& [row, count] : rows)
        n += count;
    return n;
}

QString Shown(const QString& row) {
    return QString(row).replace(kSep, "; ");
}

// Per table that differs: its counts and a few rows on either side, each beside the row of the
// other side that shares most of its columns, with the columns where they differ.
std::map<QString, QString> Differences(const Content& want, const Content& got) {
    std::map<QString, QString> out;
    std::set<QString> tables;
    for (const auto& [table, rows] : want)
        tables.insert(table);
    for (const auto& [table, rows] : got)
        tables.insert(table);
    static const Rows kNone;
    for (const QString& table : tables) {
        const Rows& w = want.count(table) ? want.at(table) : kNone;
        const Rows& g = got.count(table) ? got.at(table) : kNone;
        if (w == g) continue;
        auto excess = [](const Rows& a, const Rows& b) {
            std::vector<QString> rows;
            for (const auto& [row, n] : a) {
                const auto it = b.find(row);
                for (int i = it == b.end() ? 0 : it->second; i < n; ++i)
                    rows.push_back(row);
            }
            return rows;
        };
        const std::vector<QString> missing = excess(w, g), extra = excess(g, w);
        QString text = QString("%1: %2 rows where one complete run has %3; %4 missing, %5 more")
                           .arg(table)
                           .arg(Total(g))
                           .arg(Total(w))
                           .arg(missing.size())
                           .arg(extra.size());
        auto show = [&text](const char* what, const std::vector<QString>& rows,
                            const std::vector<QString>& other) {
            for (size_t i = 0; i < std::min<size_t>(rows.size(), 3); ++i) {
                const QStringList mine = rows[i].split(kSep);
                const QSet<QString> own(mine.begin(), mine.end());
                QStringList nearest;
                qsizetype shared = -1;
                for (const QString& candidate : other) {
                    const QStringList theirs = candidate.split(kSep);
                    const qsizetype n = std::count_if(theirs.begin(), theirs.end(),
                                                      [&own](const QString& c) { return own.contains(c); });
                    if (n > shared) {
                        shared = n;
                        nearest = theirs;
                    }
                }
                text += QString("\n  %1: %2").arg(what, Shown(rows[i]));
                if (nearest.isEmpty()) continue;
                const QSet<QString> near(nearest.begin(), nearest.end());
                QStringList here, there;
                for (const QString& c : mine)
                    if (!near.contains(c)) here << c;
                for (const QString& c : nearest)
                    if (!own.contains(c)) there << c;
                text += QString("\n    nearest on the other side differs: %1  instead of  %2")
                            .arg(here.join("; "), there.join("; "));
            }
        };
        show("missing", missing, extra);
        show("more", extra, missing);
        out[table] = text;
    }
    return out;
}

std::map<QString, int64_t> Counts(const Content& content) {
    std::map<QString, int64_t> counts;
    for (const auto& [table, rows] : content)
        counts[table] = Total(rows);
    return counts;
}

// How a first run ends: a signal at a row of a grid (SIGKILL as a power loss, SIGTERM as a
// logout), an error (a key generator left a few keys short of the 32 bits a key is read in), or
// the run ending on its own.
struct FirstRun {
    const char* name;
    const char* script; // the operator's
    int exitCode;       // -1: killed
    const char* said;   // the line that shows the run ended as meant
    const char* generator = nullptr;
    int keysLeft = 0;
};

const FirstRun kFirstRuns[] = {
    {"customers-kill", "steps=all;then=close;at=dbg_Cliente:400;signal=SIGKILL;after=1500", -1,
     "operator: SIGKILL sent"},
    {"customers-term", "steps=all;then=close;at=dbg_Cliente:750;signal=SIGTERM", 128 + SIGTERM,
     "operator: SIGTERM sent"},
    {"customers-error", "steps=all;then=close", 0, "operator: box: Falha ao Registrar Endereço do Cliente",
     "GEN_ECL_PK_ENDERECOCLIENTE", 120},
    {"suppliers-kill", "steps=all;then=close;at=DBGrid1:120;signal=SIGKILL;after=700", -1,
     "operator: SIGKILL sent"},
    {"products-term", "steps=all;then=close;at=dbg_Produto:1200;signal=SIGTERM", 128 + SIGTERM,
     "operator: SIGTERM sent"},
    {"products-kill", "steps=all;then=close;at=dbg_Produto:300;signal=SIGKILL;after=200", -1,
     "operator: SIGKILL sent"},
    {"sales-error", "steps=all;then=close", 0, "operator: box: ", "GEN_SAI_PK_SAIDA", 1000},
    {"sales-kill", "steps=all;then=close;at=dbg_Venda:2500;signal=SIGKILL", -1, "operator: SIGKILL sent"},
    {"items-term", "steps=all;then=close;at=dbg_ItemVenda:9000;signal=SIGTERM", 128 + SIGTERM,
     "operator: SIGTERM sent"},
    {"items-error", "steps=all;then=close", 0, "operator: box: ", "GEN_ISA_PK_ITEMSAIDA", 3000},
    {"receivables-kill", "steps=all;then=close;at=dbg_ContaCorrente:200;signal=SIGKILL;after=300", -1,
     "operator: SIGKILL sent"},
    {"receivables-error", "steps=all;then=close", 0, "operator: box: ", "GEN_CRE_PK_CONTAARECEBER", 100},
    {"complete", "steps=all;then=close", 0, "operator: idle"},
};

constexpr int64_t kLastKey = 2'147'483'647;

class SegundaExecucaoTest : public RealProgramTest {};

TEST_F(SegundaExecucaoTest, ASecondRunAfterAnyFirstLeavesWhatOneCompleteRunLeaves) {
    const TDateTime since = Now();
    // Side by side, each on its own copy of the store: one complete run, and every first run.
    auto reference = Start("reference", "steps=all;then=close");
    std::vector<std::unique_ptr<Program>> firsts;
    for (const FirstRun& run : kFirstRuns) {
        if (!run.generator) {
            firsts.push_back(Start(run.name, run.script));
            continue;
        }
        CopyStore(Store(), Folder(run.name));
        Db(Folder(run.name) + "/KELMOR.FDB")
            .Exec(QString("SET GENERATOR %1 TO %2").arg(run.generator).arg(kLastKey - run.keysLeft));
        firsts.push_back(std::make_unique<Program>(Folder(run.name), run.script));
    }
    // Each second run starts as its first ends, on the same files, the cause of an error mended.
    std::vector<std::unique_ptr<Program>> seconds;
    for (size_t i = 0; i < firsts.size(); ++i) {
        const FirstRun& run = kFirstRuns[i];
        SCOPED_TRACE(run.name);
        EXPECT_EQ(firsts[i]->Finish(), run.exitCode) << firsts[i]->Output();
        EXPECT_TRUE(firsts[i]->Line(QString::fromUtf8(run.said))) << firsts[i]->Output();
        if (run.generator) {
            EXPECT_TRUE(firsts[i]->Lines("operator: box: ").join('\n').contains(run.generator))
                << firsts[i]->Output();
            Db(firsts[i]->Kelmor()).Exec(QString("SET GENERATOR %1 TO 0").arg(run.generator));
        }
        if (QString(run.name) == "complete") {
            EXPECT_TRUE(QFile::copy(firsts[i]->Kelmor(), Folder(run.name) + "/KELMOR-first.FDB"));
        }
        seconds.push_back(std::make_unique<Program>(firsts[i]->Dir(), "steps=all;then=close"));
    }
    ASSERT_EQ(reference->Finish(), 0) << reference->Output();
    for (size_t i = 0; i < seconds.size(); ++i)
        EXPECT_EQ(seconds[i]->Finish(), 0) << kFirstRuns[i].name << '\n' << seconds[i]->Output();
    // Every destination is read with the same minutes of the clock, once every run has ended.
    const Ran ran{since, Now()};
    const Content whole = Reading(reference->Kelmor(), ran).Natural();
    ASSERT_GT(whole.at("SCA_ITEMSAIDA").size(), 0u);

    for (size_t i = 0; i < seconds.size(); ++i) {
        const FirstRun& run = kFirstRuns[i];
        SCOPED_TRACE(run.name);
        const Program& second = *seconds[i];
        for (const auto& [table, text] : Differences(whole, Reading(second.Kelmor(), ran).Natural()))
            ADD_FAILURE() << text.toStdString();

        const QStringList reports = JobReports(second.Dir());
        if (reports.size() != 2) {
            ADD_FAILURE() << reports.size() << " reports in " << second.Dir().toStdString();
            continue;
        }
        Report first, report;
        EXPECT_NO_THROW(report = ReadReport(reports[1])) << ReportText(reports[1]).toStdString();
        EXPECT_EQ(report.end.value(0), QString::fromUtf8("concluída"))
            << ReportText(reports[1]).toStdString();
        for (const ReportStep& step : report.steps)
            EXPECT_TRUE(AddsUp(step)) << step.name.toStdString();
        if (QString(run.name) != "complete") continue;

        // After a complete run the second writes nothing, and finds there every row the first wrote.
        const Content before = Reading(Folder(run.name) + "/KELMOR-first.FDB", ran).Stored();
        const Content after = Reading(second.Kelmor(), ran).Stored();
        EXPECT_EQ(Counts(after), Counts(before));
        for (const auto& [table, text] : Differences(before, after))
            ADD_FAILURE() << "the second run wrote into " << text.toStdString();
        EXPECT_NO_THROW(first = ReadReport(reports[0])) << ReportText(reports[0]).toStdString();
        for (const ReportStep& step : first.steps) {
            SCOPED_TRACE(step.name.toStdString());
            const ReportStep& again = StepNamed(report, step.name);
            EXPECT_EQ(again.read, step.read);
            EXPECT_EQ(again.migrated, 0);
            EXPECT_EQ(again.alreadyThere, step.read - step.leftOut - step.refused - step.failed);
        }
    }
}

} // namespace

#endif

/*
 * Turns a job report's text into step lines, lines of rows that did not arrive and end lines, then
 * checks that those counts agree with each other and with the destination. ParseReport walks the
 * text with a small section state: an exact header opens the step or loss block, and a blank line
 * closes it. A line starting with the end marker collects every later non-blank line until a loss
 * header reopens that block. ReadReport decodes a file and hands it to ParseReport, whose Report
 * ReportFailures turns into one text per disagreement, empty when all agree.
 */
#include "Report.h"

#include "Errors.h"

#include <QFile>
#include <algorithm>

namespace {

// Compared with a whole untrimmed line, so the text and tabs must match exactly; the twelve names
// fix the field count Step reads.
const QString kStepHeader =
    QString::fromUtf8("etapa\ttabela de origem\tna tabela\tlidas\tmigradas\tjá no destino\trecusadas\t"
                      "com falha\tdeixadas de fora\tnão alcançadas\tsegundos\tsituação da etapa");
const QString kLossHeader =
    QString::fromUtf8("etapa\ttabela de origem\tchave na origem\tsituação\ttabela de destino\tmotivo");
// The text after this marker, trailing space included in the match, becomes the first end entry,
// which ReportFailures compares with "concluída".
const QString kEnd = "fim da tarefa: ";

// Exact situation texts of a loss line; all but the refused one are tallied against a step count
// in ReportFailures.
const QString kLeftOut = "deixada de fora";
const QString kFailed = "com falha";
const QString kRefused = "recusada";
const QString kAlreadyThere = QString::fromUtf8("já no destino");
// Lines that name a row without counting it apart from the kinds above: a repeat is left out, a
// text cut to fit or with a character replaced still arrived.
const QStringList kLeftOutKinds{kLeftOut, QString::fromUtf8("repetida na origem")};
const QStringList kUncounted{"texto cortado", "caractere trocado", QString::fromUtf8("não selecionada")};

// Any text that fails conversion raises with the report line, so a bad count stops the parse
// instead of reading as 0.
int64_t Number(const QString& text, int line) {
    bool ok = false;
    const int64_t n = text.toLongLong(&ok);
    if (!ok) throw Exception(QString("report line %1: \"%2\" is not a number").arg(line).arg(text));
    return n;
}

// Expects the 12 fields ParseReport has already checked, in kStepHeader's order.
ReportStep Step(const QStringList& f, int line) {
    ReportStep s;
    s.name = f[0];
    s.sourceTable = f[1];
    s.inTable = f[2] == "?" ? -1 : Number(f[2], line);
    // Fields 3 to 9 in header order: read, migrated, already there, refused, failed, left out, not
    // reached.
    int64_t* const counts[] = {&s.read,   &s.migrated, &s.alreadyThere, &s.refused,
                               &s.failed, &s.leftOut,  &s.notReached};
    for (int i = 0; i < 7; ++i)
        *counts[i] = Number(f[3 + i], line);
    bool ok = false;
    s.seconds = f[10].toDouble(&ok);
    if (!ok) throw Exception(QString("report line %1: \"%2\" is not seconds").arg(line).arg(f[10]));
    s.state = f[11];
    return s;
}

} // namespace

Report ParseReport(const QString& text) {
    Report report;
    enum class Section { None, Steps, Losses, End } section = Section::None;
    // Record that a header was seen, so a block with no rows still passes the checks below.
    bool steps = false, losses = false;
    const QStringList lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        // The room of the counts of a job at work is padded with blanks.
        const QString line = lines[i].trimmed().isEmpty() ? QString() : lines[i];
        const int number = i + 1;
        // Once the end marker is seen, every non-blank line is end text unless it is the loss
        // header, which reopens that block.
        if (section == Section::End && line != kLossHeader) {
            if (!line.isEmpty()) report.end << line;
        } else if (line == kStepHeader) {
            section = Section::Steps;
            steps = true;
        } else if (line == kLossHeader) {
            section = Section::Losses;
            losses = true;
        } else if (line.isEmpty()) {
            section = Section::None; // a blank line ends a block
        } else if (section == Section::Steps || section == Section::Losses) {
            const QStringList f = line.split('\t');
            // Column counts of kStepHeader and kLossHeader.
            const qsizetype want = section == Section::Steps ? 12 : 6;
            if (f.size() != want)
                throw Exception(QString("report line %1: %2 fields, not %3: %4")
                                    .arg(number)
                                    .arg(f.size())
                                    .arg(want)
                                    .arg(line));
            if (section == Section::Steps)
                report.steps.push_back(Step(f, number));
            else
                report.losses.push_back({f[0], f[1], f[2], f[3], f[4], f[5]});
        } else if (line.startsWith(kEnd)) {
            // The last block, while the job works too: the lines that follow say how it ended.
            report.end = {line.mid(kEnd.size())};
            section = Section::End;
        }
    }
    // Checked only after the whole text, so headers may appear in any order.
    if (!steps) throw Exception("report without its step lines' header");
    if (!losses) throw Exception("report without the header of the rows that did not arrive");
    if (report.end.isEmpty()) throw Exception("report without its end (\"" + kEnd.trimmed() + "\")");
    return report;
}

Report ReadReport(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QString("cannot read the report %1: %2").arg(path, file.errorString()));
    return ParseReport(QString::fromUtf8(file.readAll()));
}

QStringList ReportFailures(const Report& report, const std::map<QString, int64_t>& migrated) {
    QStringList out;
    // value(0) yields an empty string when end is empty, which counts as not finished.
    const bool finished = report.end.value(0) == QString::fromUtf8("concluída");
    if (!finished) out << "the job did not finish: " + report.end.join(" / ");
    for (const ReportStep& s : report.steps) {
        // For example read 10 = migrated 6 + already there 2 + refused 1 + left out 1, with
        // nothing failed or not reached, passes.
        const int64_t parts = s.migrated + s.alreadyThere + s.refused + s.failed + s.leftOut + s.notReached;
        // A line that does not add up is reported once for its sum, and its not-reached count is
        // then not judged separately.
        if (parts != s.read || s.migrated < 0 || s.refused < 0 || s.failed < 0 || s.leftOut < 0 ||
            s.notReached < 0)
            out << QString("%1: read %2 but migrated %3 + already there %4 + refused %5 + failed %6 + left "
                           "out %7 + not reached %8 = %9")
                       .arg(s.name)
                       .arg(s.read)
                       .arg(s.migrated)
                       .arg(s.alreadyThere)
                       .arg(s.refused)
                       .arg(s.failed)
                       .arg(s.leftOut)
                       .arg(s.notReached)
                       .arg(parts);
        else if (finished && s.notReached != 0)
            out << QString("%1: the job finished with %2 rows not reached").arg(s.name).arg(s.notReached);
        // Each bool adds 0 or 1, counting this step's loss lines per situation.
        int64_t leftOutLines = 0, failedLines = 0, alreadyThereLines = 0;
        for (const ReportLoss& l : report.losses) {
            if (l.step != s.name) continue;
            // A repeat at the source counts as a row left out.
            leftOutLines += kLeftOutKinds.contains(l.situation);
            failedLines += l.situation == kFailed;
            alreadyThereLines += l.situation == kAlreadyThere;
        }
        if (alreadyThereLines != s.alreadyThere)
            out << QString("%1: %2 rows already in the destination, %3 lines name one")
                       .arg(s.name)
                       .arg(s.alreadyThere)
                       .arg(alreadyThereLines);
        if (leftOutLines != s.leftOut)
            out << QString("%1: %2 rows left out, %3 lines name one")
                       .arg(s.name)
                       .arg(s.leftOut)
                       .arg(leftOutLines);
        if (failedLines != s.failed)
            out << QString("%1: %2 rows failed, %3 lines name one")
                       .arg(s.name)
                       .arg(s.failed)
                       .arg(failedLines);
        // A step absent from the map is a fault of its own, apart from a count that differs.
        const auto onDestination = migrated.find(s.name);
        if (onDestination == migrated.end())
            out << QString("%1: no destination table known for this step").arg(s.name);
        else if (onDestination->second != s.migrated)
            out << QString("%1: %2 rows migrated, the destination holds %3")
                       .arg(s.name)
                       .arg(s.migrated)
                       .arg(onDestination->second);
    }
    // A line naming no step of the report, or no situation it has: counted, the first one shown.
    int64_t strange = 0;
    for (const ReportLoss& l : report.losses) {
        const bool known = std::any_of(report.steps.begin(), report.steps.end(),
                                       [&](const ReportStep& s) { return s.name == l.step; });
        // Refused and uncounted situations are accepted here but never tallied against a count.
        if (known &&
            (kLeftOutKinds.contains(l.situation) || l.situation == kFailed || l.situation == kRefused ||
             l.situation == kAlreadyThere || kUncounted.contains(l.situation)))
            continue;
        // The post-increment shows only the first such line in full; with 3 of them the output
        // also ends with "2 more such lines".
        if (strange++ == 0)
            out << QString("a line of a row that did not arrive names step \"%1\", situation \"%2\" (key %3)")
                       .arg(l.step, l.situation, l.key);
    }
    if (strange > 1) out << QString("%1 more such lines").arg(strange - 1);
    return out;
}

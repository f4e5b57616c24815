// How a job ends other than by finishing: a connection lost under it, or a stop signal (Ctrl+C in
// the terminal, kill, a logout), which ends the program by itself.
#include "DataSet.h"
#include "StopSignals.h"
#include "Tarefa.h"

#include <QDir>

namespace {
// One line of an error's message (the client's own text may run over several).
QString OneLine(const std::exception& e) {
    return ExceptionMessage(e).split('\n', Qt::SkipEmptyParts).join("; ");
}
} // namespace

QString TTarefa::ConexaoPerdida(bool destino) {
    return destino ? "A conexão com o banco de destino (KELMOR.FDB) foi perdida: o que foi gravado desde o "
                     "último ponto de confirmação não está armazenado."
                   : "A conexão com o banco de origem (LOJA.GDB) foi perdida.";
}

std::optional<QString> TTarefa::ConexoesPerdidas(const std::exception& failure) {
    // The failure's own code may only name a handle the client declared invalid, and a guard may
    // have raised it again behind its prefix: the connections themselves tell which one is gone.
    QStringList lost;
    for (TIBDatabase* db : {&destino_, &origem_}) {
        if (!db->ConnectionLost()) continue;
        try {
            // Nothing is left on it to commit: its components and handles are let go, so that the
            // window's close later finds it closed and says nothing more.
            db->CloseRollingBack();
        } catch (const std::exception&) {
        }
        lost << ConexaoPerdida(db == &destino_);
    }
    if (lost.isEmpty()) return std::nullopt;
    return (lost << "(" + OneLine(failure) + ")").join('\n');
}

QString TTarefa::OndeParou() const {
    if (etapa_.isEmpty()) return "antes da primeira etapa";
    QString where = QString("na etapa \"%1\"").arg(etapa_);
    const TDataSet* source = fonte_;
    if (!source) return where;
    if (!source->Active()) return where + ", ao ler a origem";
    if (source->IsEmpty()) return where;
    if (source->Eof())
        return where + QString(", depois da última das %1 linhas da origem").arg(source->RecordCount());
    return where +
           QString(", na linha %1 de %2 da origem").arg(source->RecNo() + 1).arg(source->RecordCount());
}

void TTarefa::EncerrarPorSinal(int signal) {
    if (encerrando_) return; // a second signal does not start the ending again
    encerrando_ = true;
    const bool duringJob = trabalhando_;
    const bool committing = !duringJob && destino_.Connected();
    const QString where = duringJob ? OndeParou() : QString(); // before closing closes its source
    QStringList failures;
    for (TIBDatabase* db : {&destino_, &origem_}) {
        try {
            // During a job, what it wrote since its last commit point is not kept: the destination
            // holds what those commit points committed, as a killed process leaves it.
            if (duringJob)
                db->CloseRollingBack();
            else
                db->Close();
        } catch (const std::exception& e) {
            failures << QString("ao fechar %1: %2").arg(db->DatabaseName, OneLine(e));
        }
    }
    QString line = "Importacao: " + TStopSignals::Name(signal) + ": ";
    if (duringJob)
        line += "interrompido " + where +
                "; KELMOR.FDB guarda o que foi confirmado antes, o que foi gravado depois foi desfeito.";
    else
        line += committing && failures.isEmpty() ? "encerrado como ao fechar a janela; KELMOR.FDB confirmado."
                                                 : "encerrado como ao fechar a janela.";
    if (!failures.isEmpty()) line += " Falha " + failures.join("; ") + '.';
    // The job's report ends with the same line, its counts taken back to the last commit point.
    if (duringJob && Relatorio.Aberto()) {
        line += " Relatório: " + QDir::toNativeSeparators(Relatorio.Caminho()) + '.';
        try {
            Relatorio.Interromper(line);
        } catch (const std::exception& e) {
            line += " Falha ao concluir o relatório: " + OneLine(e) + '.';
        }
    }
    application_.Terminate(128 + signal, line);
}

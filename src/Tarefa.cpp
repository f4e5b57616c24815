#include "Tarefa.h"

#include "DataSet.h"
#include "Errors.h"

#include <QDir>
#include <QFileInfo>

TTarefa::TTarefa(TApplication& application, TIBDatabase& destino, TIBDatabase& origem,
                 TIBTransaction& trDestino, TRefusals& recusas)
    : application_(application), destino_(destino), origem_(origem), trDestino_(trDestino),
      recusas_(recusas) {}

void TTarefa::Executar(const TDescricao& descricao, const std::vector<TEtapa>& plano,
                       const std::function<void()>& trabalho) {
    if (trabalhando_ || encerrando_) return; // one run or command at a time
    // The job holds the window from its check on: a click while a box waits starts nothing.
    trabalhando_ = true;
    etapa_.clear();
    fonte_ = nullptr;
    if (OnTrabalhando) OnTrabalhando(true);
    // The job did not start: its box, then the window as it was (or the program's end, for a
    // stop signal that came meanwhile).
    auto naoIniciada = [this](const QString& texto) {
        application_.Show(texto, TMsgIcon::Error);
        Devolver();
    };
    const QFileInfo destino(destino_.DatabaseName);
    std::vector<TRelatorio::EtapaPlanejada> planejadas;
    TVerificacao verificacao;
    {
        // Both files are checked and every step the job means to run has its line, with the rows
        // its table holds: all before anything is written; a stop waits for them.
        TStopHold hold(application_.StopRequest());
        if (OnVerificar) {
            try {
                verificacao = OnVerificar(descricao);
            } catch (const std::exception& e) {
                verificacao.tarefa = descricao.legenda;
                verificacao.impeditivos << ExceptionMessage(e);
            }
        }
        for (const TEtapa& etapa : plano) {
            qint64 naTabela = -1;
            try {
                etapa.contagem->Close();
                etapa.contagem->SetSQL("SELECT COUNT(*) AS LINHAS FROM " + etapa.tabelaOrigem);
                etapa.contagem->Open();
                naTabela = etapa.contagem->FieldByName("LINHAS").AsLargeInt();
                etapa.contagem->Close();
            } catch (const std::exception&) {
                // the step itself will say what is wrong with its table
            }
            planejadas.push_back({etapa.nome, etapa.tabelaOrigem, etapa.tabelaDestino, naTabela});
        }
    }
    try {
        Relatorio.Abrir(destino.absolutePath(),
                        {descricao.nome, descricao.legenda, descricao.marcadas, application_.ExeName(),
                         QFileInfo(origem_.DatabaseName).absoluteFilePath(), destino.absoluteFilePath()},
                        planejadas, verificacao.avisos);
    } catch (const std::exception& e) {
        naoIniciada(ErrorBoxText(ExceptionMessage(e))); // nothing was written: the job does not start
        return;
    }
    if (verificacao.Impede()) {
        QString falhaDoRelatorio;
        try {
            Relatorio.NaoIniciada(verificacao.impeditivos);
        } catch (const std::exception& e) {
            falhaDoRelatorio = '\n' + ExceptionMessage(e);
        }
        naoIniciada(TextoDaCaixa(verificacao) + falhaDoRelatorio +
                    "\n\nRelatório: " + QDir::toNativeSeparators(Relatorio.Caminho()));
        return;
    }
    try {
        Relatorio.Sincronizar(destino_.Connected() && destino_.Attachment().ForcedWrites());
    } catch (const std::exception&) {
        Relatorio.Sincronizar(true); // unknown: the safe way
    }
    const QString relatorio = "Relatório: " + QDir::toNativeSeparators(Relatorio.Caminho());
    recusas_.Clear();
    application_.BeginJob(); // boxes silenced in the last job are shown again
    destino_.SetJournal(&Relatorio);
    // A box's wait for the operator is no step's own time.
    application_.OnBoxWaited = [this](double segundos) { Relatorio.Pausa(segundos); };
    std::optional<QString> erro;
    try {
        trabalho();
        ContarLidas();
    } catch (const EStopRequested&) {
        // the job stopped for a signal: the program ends below
    } catch (const std::exception& e) {
        // A lost connection is told as one, whatever code its failure carries.
        erro = ConexoesPerdidas(e).value_or(ExceptionMessage(e));
    }
    application_.OnBoxWaited = nullptr;
    destino_.SetJournal(nullptr);
    QString identidades;
    if (!application_.StopRequested()) {
        try {
            identidades = ReiniciarIdentidades();
        } catch (const std::exception& e) {
            erro = (erro ? *erro + '\n' : QString()) + ExceptionMessage(e);
        }
        // The report is whole before any box waits for the operator.
        QString falhaDoRelatorio;
        try {
            if (!identidades.isEmpty()) Relatorio.Nota(identidades);
            if (erro)
                Relatorio.Falhar(*erro);
            else
                Relatorio.Concluir();
        } catch (const std::exception& e) {
            falhaDoRelatorio = ExceptionMessage(e);
        }
        if (!falhaDoRelatorio.isEmpty()) {
            // A job whose only failure is its report says so all the same.
            erro = (erro ? *erro + '\n' : QString()) + falhaDoRelatorio;
            application_.Show(ErrorBoxText(*erro), TMsgIcon::Error);
        } else if (erro) {
            application_.Show(ErrorBoxText(*erro) + '\n' + relatorio, TMsgIcon::Error);
        }
        // Look-ups held in memory are let go: the next job reads what the destination holds then.
        destino_.ReleaseHeldRows();
    }
    if (!Devolver()) return;
    QStringList fim;
    if (!recusas_.IsEmpty()) fim << recusas_.Summary();
    // Rows that failed alone are told as refusals are: counted by legacy table, named in the report.
    if (const auto falhas = Relatorio.FalhasPorOrigem(); !falhas.empty()) {
        QStringList linhas;
        qint64 total = 0;
        for (const auto& [tabela, n] : falhas) {
            linhas << QString("  %1: %2").arg(tabela.isEmpty() ? QString("(origem)") : tabela).arg(n);
            total += n;
        }
        fim << QString("%1 linha(s) da origem falharam e não foram migradas (cada uma está no relatório):\n")
                       .arg(total) +
                   linhas.join('\n');
    }
    if (const QString silenciadas = application_.SilencedSummary(); !silenciadas.isEmpty())
        fim << silenciadas;
    if (!identidades.isEmpty()) fim << identidades;
    if (!fim.isEmpty()) application_.Show(fim.join("\n\n") + "\n\n" + relatorio, TMsgIcon::Information);
}

bool TTarefa::Devolver() {
    if (!application_.StopRequested() && OnDescartarEntrada) OnDescartarEntrada();
    // A stop signal that came while the job worked, or while a box waited, ends the program as one
    // that stopped the job does.
    if (const int signal = application_.StopRequested()) {
        EncerrarPorSinal(signal);
        return false;
    }
    trabalhando_ = false;
    if (OnTrabalhando) OnTrabalhando(false);
    return true;
}

void TTarefa::ContarLidas() {
    if (lidasDitas_ || !fonte_ || !fonte_->Active()) return;
    Relatorio.Lidas(fonte_->RecordCount());
    lidasDitas_ = true;
}

void TTarefa::IniciarEtapa(const QString& nome, const TDataSet& origem) {
    ContarLidas();
    etapa_ = nome;
    fonte_ = &origem;
    lidasDitas_ = false;
    Relatorio.Etapa(nome);
}

void TTarefa::EntreDuasLinhas() {
    if (TStopRequest* stop = application_.StopRequest()) stop->Check(); // the place a stop lands
    ContarLidas();
}

TTarefa::TLinha TTarefa::Linha(const QString& chave) {
    EntreDuasLinhas();
    Relatorio.InicioDaLinha(chave);
    return TLinha(this);
}

TTarefa::TLinha TTarefa::Linha(std::function<QString()> chave) {
    EntreDuasLinhas();
    Relatorio.InicioDaLinha(std::move(chave));
    return TLinha(this);
}

TTarefa::TLinha::TLinha(TTarefa* tarefa)
    : tarefa_(tarefa), hold_(tarefa->application_.StopRequest()), excecoes_(std::uncaught_exceptions()) {}

TTarefa::TLinha::TLinha(TLinha&& other) noexcept
    : tarefa_(other.tarefa_), hold_(std::move(other.hold_)), excecoes_(other.excecoes_) {
    other.tarefa_ = nullptr;
}

TTarefa::TLinha::~TLinha() {
    if (tarefa_) tarefa_->Relatorio.FimDaLinha(std::uncaught_exceptions() > excecoes_);
}

void TTarefa::TLinha::DeixadaDeFora(const QString& motivo, const QString& situacao) {
    tarefa_->Relatorio.DeixadaDeFora(motivo, situacao);
}

void TTarefa::TLinha::JaNoDestino(const QString& motivo) {
    tarefa_->Relatorio.JaNoDestino(motivo);
}

void TTarefa::TLinha::ComFalha(const QString& motivo) {
    tarefa_->Relatorio.ComFalha(motivo);
}

void TTarefa::TLinha::Migrada() {
    tarefa_->Relatorio.Migrada();
}

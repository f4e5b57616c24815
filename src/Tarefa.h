#pragma once
// The job: the run or a command, from its start to its report's end. It runs the job's work as the
// one job of the window, gives each legacy row its scope (where a stop lands, between two rows, and
// where the report learns that a row began and ended), tells the report of every step, ends the job
// as an error, a lost connection or a stop signal asks, and restarts the identity keys the job gave.
// The window keeps its widgets and its boxes; it is told when a job begins and ends.

#include "Application.h"
#include "IBDatabase.h"
#include "IBQuery.h"
#include "Refusals.h"
#include "Relatorio.h"
#include "Verificacao.h"

#include <functional>
#include <optional>
#include <vector>

class TDataSet;

class TTarefa {
public:
    // A step the job means to run: the table it reads, counted on `contagem`'s connection, and the
    // table of its own rows.
    struct TEtapa {
        QString nome;
        QString tabelaOrigem;
        TIBQuery* contagem;
        QString tabelaDestino;
    };
    // What the job is: its report's last word, the button's caption, the steps ticked.
    struct TDescricao {
        QString nome, legenda;
        QStringList marcadas;
    };

    TTarefa(TApplication& application, TIBDatabase& destino, TIBDatabase& origem, TIBTransaction& trDestino,
            TRefusals& recusas);

    // The window's part: told when a job begins (true) and when it has ended (false).
    std::function<void(bool trabalhando)> OnTrabalhando;
    // Drops the clicks, keys and close requests that waited while the job worked.
    std::function<void()> OnDescartarEntrada;
    // Checks what the job needs of both files before it writes anything.
    std::function<TVerificacao(const TDescricao&)> OnVerificar;

    bool Trabalhando() const { return trabalhando_; }
    bool Encerrando() const { return encerrando_; }

    // Runs `trabalho` as the one job: nothing when another works or the program is ending. The job
    // does not start when its report cannot be created, nor when the check of both files finds
    // what keeps it from working (one box lists it all, and so does the report). Refusals are counted and
    // named in the closing box, an error in its box, a stop signal ends the program.
    void Executar(const TDescricao& descricao, const std::vector<TEtapa>& plano,
                  const std::function<void()>& trabalho);
    // A step of the plan begins, walking the rows of `origem`.
    void IniciarEtapa(const QString& nome, const TDataSet& origem);

    // One legacy row under way, from its start to the end of its last write: a stop waits for it to
    // end, and what it leaves is counted when it ends. A row that writes its own destination row
    // (into the step's table) and is neither refused nor marked otherwise is migrated.
    class TLinha {
    public:
        TLinha(TLinha&& other) noexcept;
        TLinha(const TLinha&) = delete;
        TLinha& operator=(const TLinha&) = delete;
        TLinha& operator=(TLinha&&) = delete;
        ~TLinha();
        // The row is left out by the step's rule, said in words an operator understands; `situacao`
        // names a kind of its own ("repetida na origem"), counted as left out.
        void DeixadaDeFora(const QString& motivo, const QString& situacao = {});
        // An earlier job migrated it: nothing of it was written again.
        void JaNoDestino(const QString& motivo);
        // The row failed; the why is the error's message.
        void ComFalha(const QString& motivo);
        // The row arrived, also where nothing had to be written for it.
        void Migrada();

    private:
        friend class TTarefa;
        explicit TLinha(TTarefa* tarefa);
        TTarefa* tarefa_;
        TStopHold hold_;
        int excecoes_;
    };
    // Starts the row known in the legacy file by `chave`. A stop requested before lands here,
    // between two rows.
    TLinha Linha(const QString& chave);
    // The same, the key made only when the report names the row (most rows arrive unnamed). It
    // may be made after the step moved to its next row: it takes the values it needs with it.
    TLinha Linha(std::function<QString()> chave);

    // Ends the program for a stop signal: during a job what it wrote since its last commit point
    // is rolled back, at rest the destination is committed; both files are detached, one line
    // goes to stderr, and the exit code is 128 + the signal's number.
    void EncerrarPorSinal(int signal);

    // What the operator is told of a connection lost under the window.
    static QString ConexaoPerdida(bool destino);

    // The report of the job under way, or of the last one.
    TRelatorio Relatorio;

private:
    // The job is over: what the operator did meanwhile is dropped and the window is given back,
    // unless a stop signal that came meanwhile ends the program. Whether the window is back.
    bool Devolver();
    // Before a row begins: a stop requested lands here, and the step's rows read are told.
    void EntreDuasLinhas();
    // The rows the step's statement selected, told once it has them.
    void ContarLidas();
    // After a job's failure: when a connection under it is gone, the text that names each file
    // whose connection was lost, with the failure; those connections are let go.
    std::optional<QString> ConexoesPerdidas(const std::exception& failure);
    // What the destination refused to restart, with the statement that does it; empty when nothing
    // is left to do.
    QString ReiniciarIdentidades();
    // Where the job was: its step and its source row.
    QString OndeParou() const;

    TApplication& application_;
    TIBDatabase& destino_;
    TIBDatabase& origem_;
    TIBTransaction& trDestino_;
    TRefusals& recusas_;
    bool trabalhando_ = false;
    bool encerrando_ = false;
    // The step under way and the rows it walks.
    QString etapa_;
    const TDataSet* fonte_ = nullptr;
    bool lidasDitas_ = false;
};
